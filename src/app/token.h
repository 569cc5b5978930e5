// Token files: the reader behind every text data format of the game. A file is taken whole
// from the resource file system (or opened as a plain file), cut into lines (the 1000-byte line
// buffer grows for a longer one), and each line cut into tokens by a Tokenizer with configurable whitespace and
// delimiter sets, double-quoted strings and "//" comments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr size_t kTokenSize = 256;       // a token buffer: at most 255 characters and a zero
constexpr size_t kTokenSetSize = 355;    // a character set: at most 354 characters and a zero
constexpr uint32_t kTokenLineSize = 1000;  // the line buffer's first size (it grows for longer lines)

struct Tokenizer {
  const char* line;                 // the current line (zero-terminated)
  int32_t position;                 // index of the next character; -1 when the line is used up
  char delimiters[kTokenSetSize];   // each character is a token by itself; empty at start
  char whitespace[kTokenSetSize];   // separates tokens and is dropped; blank, tab, LF, CR at start
};

struct TokenFile {
  uint32_t linePending;      // 1 while the current line still holds unread tokens
  Tokenizer tokenizer;
  uint32_t lineBufferSize;   // kTokenLineSize, doubled as often as a longer line needs
  char* lineBuffer;          // the current line with its line feed ("FILM" pool)
  const char* readPosition;  // next unread byte of the file image
  char* image;               // the whole file (resource mode), owned by the token file
  const char* imageEnd;      // image + file size
  std::FILE* plainFile;      // the open file (plain mode)
  uint32_t plainMode;        // 1 when the file was opened from disk directly
  uint32_t fileSize;         // size of the file image
};

// Default sets, position -1, no line.
void TokenizerInit(Tokenizer* t);
void TokenizerSetLine(Tokenizer* t, const char* text);
// Next token of the line into out (size bytes, kTokenSize by default; a longer token is cut to
// size - 1 characters and the rest of it skipped). Answers the new position (>= 0) while the
// line goes on, -1 when it is used up (out may still hold a last token).
int32_t TokenizerNext(Tokenizer* t, char* out, size_t size = kTokenSize);
// 1, or 0 when the set is full (or c is the zero character).
int TokenizerAddDelimiter(Tokenizer* t, char c);
int TokenizerAddWhitespace(Tokenizer* t, char c);
// The set's last character takes the place of c.
void TokenizerRemoveDelimiter(Tokenizer* t, char c);
void TokenizerRemoveWhitespace(Tokenizer* t, char c);

// Pointer just past the next line feed (or at the terminating zero when there is none).
const char* TextSkipLine(const char* text);

// Tokenizer with default sets, line buffer taken and emptied, nothing open.
void TokenFileInit(TokenFile* f, uint32_t plainMode);
// 1 when open. Resource mode loads the whole file through the resource file system; plain mode
// opens the name as a path. 0 when it cannot be found or opened (nothing is open then).
int TokenFileOpen(TokenFile* f, const char* name, uint32_t plainMode);
// Resource mode over an image already in memory: the token file takes ownership of `image`
// (a pool block, freed with PoolFree on close).
int TokenFileAdoptImage(TokenFile* f, void* image, uint32_t size);
// 1 with the next line that holds a non-empty token loaded into the tokenizer (position 0),
// -1 at the end of the file. A line longer than the buffer grows it: a line is always read
// whole. CR LF line ends read as LF.
int TokenFileReadLine(TokenFile* f);
// 1 with the next token (lines read as needed), -1 at the end of the file (out then empty).
int TokenFileNextToken(TokenFile* f, char* out, size_t size = kTokenSize);
void TokenFileClose(TokenFile* f);    // closes the plain file or frees the image
void TokenFileDestroy(TokenFile* f);  // frees the line buffer and whatever is still open
