// Data kit: scripted events of a sample flight (datakit fly --events FILE). One event a line,
// at simulated time T, with offsets ahead, right and up of the player at that time:
//   T flak A R U                   a flak shell bursts there
//   T explosion A R U SIZE FLAGS   an explosion there (flags 4 record, 2 fragments)
//   T impact STORE A R             the store meets the ground there (the world's impact event)
//   T damage bomber|tank AMOUNT    the sample bomber's or tank's damage becomes AMOUNT
// Blank lines and lines starting with '#' are skipped; any other line that does not parse is
// refused with its number.
#pragma once

#include <string>
#include <vector>

#include "datakit/lib/datakit.h"

class Aircraft;
class GroundVehicle;

namespace datakit {

struct FlyEvent {
  float time = 0;
  enum Kind { Flak, Explosion, Impact, Damage } kind = Flak;
  float offset[3] = {};  // ahead, right, up
  float size = 0;
  int flags = 0;
  unsigned storeSubtype = 0;  // impact
  bool tank = false;          // damage: the tank, else the bomber
  float amount = 0;
};

// Parses the text; false with the reason (and line number) in `error`.
bool ParseFlyEvents(const std::string& text, std::vector<FlyEvent>* out, std::string* error);
bool ReadFlyEvents(const fs::path& file, std::vector<FlyEvent>* out, std::string* error);

// Applies the event around the player (its position and heading now).
void ApplyFlyEvent(const FlyEvent& event, const Aircraft* player, Aircraft* bomber, GroundVehicle* tank);

// "effects: explosions E fragments F debris D bursts B puffs P sparks S fire R trails T muzzle M
// flak K craters C": the live effect records and live craters now.
std::string FlyEffectsLine();

}  // namespace datakit
