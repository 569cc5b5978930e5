// Data kit: radio messages in the flight.
#include "datakit/lib/flyradio.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "sound/radio.h"
#include "sound/radio/radiostate.h"

namespace datakit {

// Splits at the colons, then checks each field; *out is written only when all are good.
// "12.5:3:7:100" gives time 12.5, kind 3, speaker 7 and one argument, 100.
bool ParseFlyRadio(const std::string& text, FlyRadioCall* out, std::string* error) {
  FlyRadioCall call;
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    size_t colon = text.find(':', at);
    // Empty fields are kept, so "1::2" is refused below instead of its fields moving up one place.
    parts.push_back(text.substr(at, colon == std::string::npos ? std::string::npos : colon - at));
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  auto fail = [&](const std::string& why) {
    if (error) *error = "radio call \"" + text + "\": " + why;
    return false;
  };
  if (parts.size() < 3) return fail("not T:KIND:SPEAKER[:ARG...]");
  // Twenty is the number of argument slots FlyRadioFrame passes to RadioSay.
  if (parts.size() > 3 + 20) return fail("more than 20 arguments");
  char* end = nullptr;
  double t = std::strtod(parts[0].c_str(), &end);
  // *end catches trailing characters, and the negated range test also refuses NaN.
  if (parts[0].empty() || *end || !(t >= 0 && t <= 3600)) return fail("time out of range (0 to 3600 s)");
  call.time = float(t);
  std::vector<long> values;
  for (size_t i = 1; i < parts.size(); i++) {
    long v = std::strtol(parts[i].c_str(), &end, 10);
    // The values are stored in 32 bits, so a long outside that range is refused, not cut short.
    if (parts[i].empty() || *end || v < -2147483647L - 1 || v > 2147483647L) return fail("\"" + parts[i] + "\" is not a whole number");
    values.push_back(v);
  }
  call.kind = int(values[0]);
  call.speaker = int(values[1]);
  for (size_t i = 2; i < values.size(); i++) call.args.push_back(int32_t(values[i]));
  *out = call;
  return true;
}

// Stops at the first call not yet due, so the calls must be in order of time. *next lives on
// between frames, which keeps a call from being made twice. Without the slack, a call at 0.1 s
// would miss the third frame's 0.099999 s and come a frame late.
void FlyRadioFrame(const std::vector<FlyRadioCall>& calls, size_t* next, double seconds) {
  // Half a millisecond of slack: the flight clock counts whole microseconds of 1/30 s frames.
  for (; *next < calls.size() && calls[*next].time <= seconds + 0.0005; ++*next) {
    const FlyRadioCall& c = calls[*next];
    int32_t a[20] = {};
    for (size_t i = 0; i < c.args.size() && i < 20; i++) a[i] = c.args[i];
    // All twenty slots are passed, the unused ones as zero; the count tells how many were given.
    RadioSay(c.kind, c.speaker, int(c.args.size()), a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10],
             a[11], a[12], a[13], a[14], a[15], a[16], a[17], a[18], a[19]);
  }
}

uint32_t FlyRadioMark() { return Radio.heardCount; }

std::vector<std::string> FlyRadioLines(uint32_t mark) {
  std::vector<std::string> lines;
  // Unsigned subtraction stays right even if the counter wraps past zero after the mark.
  uint32_t count = Radio.heardCount - mark;
  // Counts back from the oldest message since the mark to the latest: with three new ones n runs
  // 2, 1, 0, and with none the loop does not start.
  for (uint32_t n = count; n-- > 0;) {
    const RadioHeard* h = RadioLatestHeard(n);
    if (!h || !h->started) continue;
    char line[400];
    std::snprintf(line, sizeof line, "radio %.2f kind %d speaker %d waves %u caption %s", h->atMs / 1000.0, h->kind,
                  h->speaker, h->waves, h->caption);
    lines.emplace_back(line);
  }
  return lines;
}

}  // namespace datakit
