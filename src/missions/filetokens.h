// Token helpers shared by the mission and trigger block readers: every read answers at the end
// of the file with an empty token, so a block cut short by the end of the file simply ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/token.h"

namespace missionfile {

// The next token into out (kTokenSize bytes); false at the end of the file (out empty).
bool Next(TokenFile* f, char* out);
bool Is(const char* token, const char* keyword);  // without regard to case
// Numbers of one token: integers saturate at the 32-bit limits, reals that are not finite or
// not numbers read 0, keys accumulate modulo 2^32 with an optional sign.
int32_t ToInt(const char* token);
float ToReal(const char* token);
uint32_t ToKey(const char* token);
int32_t NextInt(TokenFile* f);
float NextReal(TokenFile* f);
uint32_t NextKey(TokenFile* f);
// Copies at most size - 1 characters and a zero.
void CopyCut(char* out, size_t size, const char* text);
// Appends (a blank first when `blank`) as much as fits.
void AppendCut(char* out, size_t size, const char* text, bool blank);
// Tokens up to `end` (or the end of the file), each appended after one blank.
void ReadWordList(TokenFile* f, const char* end, char* out, size_t size, bool firstBare);
// Skips tokens up to and including `end`.
void SkipTo(TokenFile* f, const char* end);
// Text from a file, made fit for a message or a log: every byte that is no printable
// character (control codes, bytes past 0x7E) becomes '?'.
void Printable(char* text);
// Whether text holds only printable characters (blanks included), as every name written
// into a mission or campaign file does.
bool IsPrintable(const char* text);

}  // namespace missionfile
