// The radio's own log of the requests it was given, as the tests of its callers read it: one
// line "KIND SPEAKER COUNT ARG..." per request, oldest first (RadioClearLogs() forgets them),
// and a flight of the player's made of given aircraft (the speakers' places).
#pragma once

#include <string>
#include <vector>

#include "sound/radio/radiostate.h"
#include "world/classes.h"
#include "world/types.h"

namespace radiolog {

inline std::vector<std::string> Requests() {
  std::vector<std::string> lines;
  for (uint32_t n = Radio.requestCount < kRadioLogSize ? Radio.requestCount : kRadioLogSize; n-- > 0;) {
    const RadioRequest* r = RadioLatestRequest(n);
    std::string line = std::to_string(r->kind) + " " + std::to_string(r->speaker) + " " + std::to_string(r->count);
    for (int i = 0; i < r->count && i < kVoiceScriptMaxArgs; i++) line += " " + std::to_string(r->args[i]);
    lines.push_back(line);
  }
  return lines;
}

inline int Count(const std::string& prefix) {
  int n = 0;
  for (const std::string& line : Requests()) n += line.rfind(prefix, 0) == 0;
  return n;
}

inline bool Asked(const std::string& prefix) { return Count(prefix) > 0; }

// Makes the aggregate (with its member array) the flight of the aircraft, in this order.
inline void MakeFlight(Aggregate* flight, const std::vector<Entity*>& members, Entity** storage, int capacity) {
  static const EntityType flightType = [] {
    EntityType t{};
    t.classWord = kClassAggregate;
    t.subtype = 0x6000;
    return t;
  }();
  if (!flight->type) flight->type = &flightType;
  flight->members = storage;
  flight->capacity = capacity;
  flight->count = int(members.size());
  for (int i = 0; i < capacity; i++) storage[i] = i < int(members.size()) ? members[i] : nullptr;
  for (Entity* m : members)
    if (m) m->parent = flight;
}

}  // namespace radiolog
