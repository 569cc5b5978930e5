// The in-flight text overlay for the tests of the code that writes on it: an overlay made for
// the test when no flight made one, and what it holds read back as the status line, the log
// lines and the texts queued for the next draw.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/mem.h"
#include "sky/hudtext.h"

namespace hudtest {

namespace detail {
inline bool& OwnPool() {
  static bool own = false;
  return own;
}
inline bool& OwnOverlay() {
  static bool own = false;
  return own;
}
}  // namespace detail

// Makes the overlay (in a lite pool of its own when there is none) unless one exists. After
// MemInit; Close before MemShutdown.
inline void Open() {
  if (!PoolSimLiteUsage) {
    PoolSimLiteUsage = PoolCreate(PoolFlagSerialize);
    detail::OwnPool() = true;
  }
  if (!HudText) {
    HudTextCreate();
    detail::OwnOverlay() = true;
  }
}

// Takes down what Open made.
inline void Close() {
  if (detail::OwnOverlay()) HudTextDestroy();
  detail::OwnOverlay() = false;
  if (detail::OwnPool() && PoolSimLiteUsage) {
    PoolDestroy(PoolSimLiteUsage);
    PoolSimLiteUsage = nullptr;
  }
  detail::OwnPool() = false;
}

// The status line while it is shown, as "text seconds" ("Autopilot On 2.0"); "" when none.
inline std::string Status() {
  if (!HudText || !(HudText->statusLeft > 0)) return "";
  char line[80];
  std::snprintf(line, sizeof line, "%s %.1f", HudText->status, double(HudText->statusLeft));
  return line;
}

// The log entries the ring holds, oldest first, as "AARRGGBB text".
inline std::vector<std::string> LogLines() {
  std::vector<std::string> out;
  if (!HudText) return out;
  for (int i = 0; i < HudText->logCapacity; i++) {
    int e = (HudText->logHead + i) % HudText->logCapacity;
    const char* text = HudText->logText + static_cast<size_t>(e) * kHudLogChars;
    if (!text[0]) continue;
    char colour[16];
    std::snprintf(colour, sizeof colour, "%08X ", HudText->logColour[e]);
    out.push_back(colour + std::string(text));
  }
  return out;
}

// The texts queued for the next draw, in order, as "text|x y aarrggbb".
inline std::vector<std::string> Printed() {
  std::vector<std::string> out;
  if (!HudText) return out;
  for (int i = 0; i < HudText->positionedCount; i++) {
    const HudTextPositioned& p = HudText->positioned[i];
    char tail[48];
    std::snprintf(tail, sizeof tail, "|%d %d %08x", p.x, p.y, p.colour);
    out.push_back(HudText->positionedText[i] + std::string(tail));
  }
  return out;
}

// Forgets what was shown: the status line blank, the log and the queue empty.
inline void Forget() {
  HudTextOverlay* o = HudText;
  if (!o) return;
  std::strcpy(o->status, " ");
  o->statusLeft = 0;
  std::memset(o->logText, 0, static_cast<size_t>(o->logCapacity) * kHudLogChars);
  for (int i = 0; i < o->logCapacity; i++) o->logExpiry[i] = 0;
  o->logHead = 0;
  for (auto& t : o->positionedText) t[0] = 0;
  o->positionedCount = 0;
}

}  // namespace hudtest
