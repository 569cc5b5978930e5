#include "app/token.h"

#include <cstring>
#include <string>

#include "app/mem.h"
#include "app/res.h"
#include "platform/files.h"

namespace {

const char kEmptyLine[] = "";

bool InSet(const char* set, char c) { return c != 0 && std::strchr(set, c) != nullptr; }

int AddToSet(char* set, char c) {
  size_t n = std::strlen(set);
  if (c == 0 || n + 1 >= kTokenSetSize) return 0;
  set[n] = c;
  set[n + 1] = 0;
  return 1;
}

void RemoveFromSet(char* set, char c) {
  if (c == 0) return;
  char* hit = std::strchr(set, c);
  if (!hit) return;
  size_t n = std::strlen(set);
  *hit = set[n - 1];
  set[n - 1] = 0;
}

// True when the tokenizer's line holds at least one non-empty token.
bool LineHasToken(Tokenizer* t) {
  char token[kTokenSize];
  int32_t r;
  do {
    r = TokenizerNext(t, token, sizeof token);
    if (token[0]) return true;
  } while (r >= 0);
  return false;
}

// A line that ends in CR LF ends in LF alone, as it would read on the original platform.
size_t FoldCrLf(char* line, size_t n) {
  if (n >= 2 && line[n - 1] == '\n' && line[n - 2] == '\r') {
    line[n - 2] = '\n';
    line[--n] = 0;
  }
  return n;
}

// Mended: a line longer than the 1000-byte buffer was cut there and its rest read as a line of
// its own, so the tail of a long comment came back as live tokens (a key file comment of
// 1000 characters bound its tail to a command). The buffer grows instead: a line is one line
// whatever its length (no longer than the file that holds it).
void GrowLineBuffer(TokenFile* f) {
  uint32_t size = f->lineBufferSize * 2;
  auto* bigger = static_cast<char*>(PoolAlloc(PoolFILM, size, 0));
  std::memcpy(bigger, f->lineBuffer, f->lineBufferSize);
  PoolFree(f->lineBuffer);
  f->lineBuffer = bigger;
  f->lineBufferSize = size;
}

// Copies the next line of the image into the line buffer: up to and including a line feed or a
// zero byte.
void CopyImageLine(TokenFile* f) {
  size_t n = 0;
  while (f->readPosition < f->imageEnd) {
    if (n + 1 >= f->lineBufferSize) GrowLineBuffer(f);
    char c = *f->readPosition++;
    f->lineBuffer[n++] = c;
    if (c == '\n' || c == 0) break;
  }
  f->lineBuffer[n] = 0;
  FoldCrLf(f->lineBuffer, n);
}

// The next line of the plain file with its line feed; false at the end of the file.
bool ReadPlainLine(TokenFile* f) {
  size_t n = 0;
  for (;;) {
    if (!std::fgets(f->lineBuffer + n, static_cast<int>(f->lineBufferSize - n), f->plainFile)) {
      f->lineBuffer[n] = 0;
      if (n == 0) return false;
      break;
    }
    n += std::strlen(f->lineBuffer + n);
    if (n + 1 < f->lineBufferSize || f->lineBuffer[n - 1] == '\n') break;
    GrowLineBuffer(f);
  }
  FoldCrLf(f->lineBuffer, n);
  return true;
}

}  // namespace

void TokenizerInit(Tokenizer* t) {
  t->line = kEmptyLine;
  t->position = -1;
  t->delimiters[0] = 0;
  std::strcpy(t->whitespace, " \t\n\r");
}

void TokenizerSetLine(Tokenizer* t, const char* text) {
  t->line = text ? text : kEmptyLine;
  t->position = 0;
}

int32_t TokenizerNext(Tokenizer* t, char* out, size_t size) {
  if (!out || size == 0) return t->position = -1;
  out[0] = 0;
  if (t->position < 0 || !t->line) return -1;
  const char* s = t->line;
  int32_t p = t->position;
  size_t n = 0;
  auto put = [&](char c) {
    if (n + 1 < size) out[n++] = c;
  };
  auto endOfLine = [&]() {
    out[n] = 0;
    return t->position = -1;
  };

  while (InSet(t->whitespace, s[p])) ++p;
  if (s[p] == 0) return endOfLine();
  if (s[p] == '/' && s[p + 1] == '/') return endOfLine();  // comment to the end of the line
  if (s[p] == '"') {
    ++p;
    const char* close = std::strchr(s + p, '"');
    if (!close) {
      // An unterminated string gives the text up to the end of the line, not its line feed.
      while (s[p] && s[p] != '\n') put(s[p++]);
      return endOfLine();
    }
    while (s + p < close) put(s[p++]);
    ++p;
  } else if (InSet(t->delimiters, s[p])) {
    put(s[p++]);
    out[n] = 0;
    return t->position = p;
  } else {
    while (s[p] && !InSet(t->whitespace, s[p]) && !InSet(t->delimiters, s[p])) put(s[p++]);
    if (s[p] == 0) return endOfLine();
  }
  out[n] = 0;
  while (InSet(t->whitespace, s[p])) ++p;
  if (s[p] != 0 || n > 0) return t->position = p;
  return t->position = -1;
}

int TokenizerAddDelimiter(Tokenizer* t, char c) { return AddToSet(t->delimiters, c); }
int TokenizerAddWhitespace(Tokenizer* t, char c) { return AddToSet(t->whitespace, c); }
void TokenizerRemoveDelimiter(Tokenizer* t, char c) { RemoveFromSet(t->delimiters, c); }
void TokenizerRemoveWhitespace(Tokenizer* t, char c) { RemoveFromSet(t->whitespace, c); }

const char* TextSkipLine(const char* text) {
  const char* lf = std::strchr(text, '\n');
  return lf ? lf + 1 : text + std::strlen(text);
}

void TokenFileInit(TokenFile* f, uint32_t plainMode) {
  std::memset(f, 0, sizeof *f);
  TokenizerInit(&f->tokenizer);
  f->lineBufferSize = kTokenLineSize;
  f->lineBuffer = static_cast<char*>(PoolAlloc(PoolFILM, kTokenLineSize, 1));
  f->plainMode = plainMode;
}

int TokenFileAdoptImage(TokenFile* f, void* image, uint32_t size) {
  TokenFileClose(f);
  if (!image) return 0;
  f->plainMode = 0;
  f->image = static_cast<char*>(image);
  f->fileSize = size;
  f->readPosition = f->image;
  f->imageEnd = f->image + size;
  return 1;
}

int TokenFileOpen(TokenFile* f, const char* name, uint32_t plainMode) {
  TokenFileClose(f);
  f->plainMode = plainMode;
  if (!name || !f->lineBuffer) return 0;
  if (plainMode) {
    // The name is a game path (backslashes, any case): found on the host as every other file.
    std::string host = FilesHostPath(name, true);
    f->plainFile = host.empty() ? nullptr : std::fopen(host.c_str(), "r");
    return f->plainFile ? 1 : 0;
  }
  uint32_t size = 0;
  void* image = ResLoadFile(name, &size, PoolFILM, 1);
  if (!TokenFileAdoptImage(f, image, size)) return 0;
  f->plainMode = 0;
  return 1;
}

int TokenFileReadLine(TokenFile* f) {
  f->linePending = 0;
  if (!f->lineBuffer) return -1;
  for (;;) {
    if (f->plainFile) {
      if (!ReadPlainLine(f)) return -1;
    } else {
      if (!f->image || f->readPosition >= f->imageEnd) return -1;
      CopyImageLine(f);
    }
    TokenizerSetLine(&f->tokenizer, f->lineBuffer);
    // A line counts when any of its tokens is non-empty: a leading empty string does not hide
    // the tokens after it.
    if (LineHasToken(&f->tokenizer)) break;
  }
  TokenizerSetLine(&f->tokenizer, f->lineBuffer);
  f->linePending = 1;
  return 1;
}

int TokenFileNextToken(TokenFile* f, char* out, size_t size) {
  if (!out || size == 0) return -1;
  out[0] = 0;
  while (f->linePending || TokenFileReadLine(f) == 1) {
    if (TokenizerNext(&f->tokenizer, out, size) >= 0) return 1;
    f->linePending = 0;
    if (out[0]) return 1;
  }
  out[0] = 0;
  return -1;
}

void TokenFileClose(TokenFile* f) {
  if (f->plainFile) std::fclose(f->plainFile);
  if (f->image) PoolFree(f->image);
  f->plainFile = nullptr;
  f->image = nullptr;
  f->readPosition = f->imageEnd = nullptr;
  f->fileSize = 0;
  f->linePending = 0;
  TokenizerSetLine(&f->tokenizer, nullptr);
  f->tokenizer.position = -1;
  if (f->lineBuffer) f->lineBuffer[0] = 0;
}

void TokenFileDestroy(TokenFile* f) {
  TokenFileClose(f);
  if (f->lineBuffer) PoolFree(f->lineBuffer);
  f->lineBuffer = nullptr;
}
