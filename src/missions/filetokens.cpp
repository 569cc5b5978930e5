#include "missions/filetokens.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "missions/missionfile.h"

namespace missionfile {

bool Next(TokenFile* f, char* out) {
  out[0] = 0;
  return TokenFileNextToken(f, out, kTokenSize) == 1;
}

bool Is(const char* token, const char* keyword) { return strcasecmp(token, keyword) == 0; }

int32_t ToInt(const char* t) {
  // Saturates where the C conversion would overflow (the files come from users).
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(t, &end, 10);
  if (end == t) return 0;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

float ToReal(const char* t) {
  char* end = nullptr;
  double v = std::strtod(t, &end);
  if (end == t || !std::isfinite(v)) return 0;  // non-finite values would poison the world
  if (v > 3.4e38) return 3.4e38f;
  if (v < -3.4e38) return -3.4e38f;
  return static_cast<float>(v);
}

uint32_t ToKey(const char* t) {
  bool negative = false;
  if (*t == '+' || *t == '-') negative = *t++ == '-';
  uint32_t v = 0;
  while (*t >= '0' && *t <= '9') v = v * 10u + static_cast<uint32_t>(*t++ - '0');
  return negative ? 0u - v : v;
}

int32_t NextInt(TokenFile* f) {
  char t[kTokenSize];
  Next(f, t);
  return ToInt(t);
}
float NextReal(TokenFile* f) {
  char t[kTokenSize];
  Next(f, t);
  // A number that is no finite one ("nan", "inf", "1e999") reads as 0 and is said, with the
  // file and the line that holds it, so that the file can be mended.
  char* end = nullptr;
  double v = std::strtod(t, &end);
  if (end != t && !std::isfinite(v)) {
    // The file's own text goes to the log in printable form only.
    char line[201], name[kMissionNameSize], token[kTokenSize];
    const char* from = f->lineBuffer ? f->lineBuffer : "";
    CopyCut(line, sizeof line, from);
    line[strcspn(line, "\r\n")] = 0;
    CopyCut(name, sizeof name, MissionFileName[0] ? MissionFileName : "(received)");
    CopyCut(token, sizeof token, t);
    Printable(line);
    Printable(name);
    Printable(token);
    std::fprintf(stderr, "mission %s: \"%s\" in \"%s\" is not a finite number; 0 is used\n", name, token, line);
  }
  return ToReal(t);
}
uint32_t NextKey(TokenFile* f) {
  char t[kTokenSize];
  Next(f, t);
  return ToKey(t);
}

void CopyCut(char* out, size_t size, const char* text) {
  if (!size) return;
  size_t n = std::strlen(text);
  if (n > size - 1) n = size - 1;
  std::memcpy(out, text, n);
  out[n] = 0;
}

void AppendCut(char* out, size_t size, const char* text, bool blank) {
  size_t have = std::strlen(out);
  if (blank && have + 1 < size) out[have++] = ' ', out[have] = 0;
  CopyCut(out + have, size - have, text);
}

void ReadWordList(TokenFile* f, const char* end, char* out, size_t size, bool firstBare) {
  char t[kTokenSize];
  bool first = true;
  while (Next(f, t) && !Is(t, end)) {
    AppendCut(out, size, t, !(firstBare && first));
    first = false;
  }
}

void SkipTo(TokenFile* f, const char* end) {
  char t[kTokenSize];
  while (Next(f, t) && !Is(t, end)) {
  }
}

namespace {
bool PrintableByte(char c) { return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F; }
}  // namespace

void Printable(char* text) {
  for (char* c = text; *c; c++)
    if (!PrintableByte(*c)) *c = '?';
}

bool IsPrintable(const char* text) {
  for (const char* c = text; *c; c++)
    if (!PrintableByte(*c)) return false;
  return true;
}

}  // namespace missionfile
