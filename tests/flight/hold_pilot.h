// A pilot for performance measures: it flies an aircraft through the player's stick words
// (the manual law) at a fixed throttle word, the slip centred with the rudder, in one of two
// ways: wings level with the stick holding the speed (a climb or a descent by what the engine
// has or lacks), or in a level turn with the stick holding a load and the bank the height, the
// speed left to settle where the engine holds it.
#pragma once

#include <algorithm>
#include <cmath>

#include "flight/flightrecords.h"
#include "views/input.h"
#include "world/classes.h"

class HoldPilot {
 public:
  enum class Mode { HoldSpeed, LevelTurn };

  // Speed in m/s, altitude in m, the frame's step in seconds; the load in g of a level turn
  // (to the right).
  HoldPilot(Mode mode, float speed, float altitude, float step, int32_t throttle = -256, float load = 1)
      : mode_(mode), speed_(speed), altitude_(altitude), load_(std::fmax(load, 1.05f)), step_(step), throttle_(throttle) {}

  // The stick words for the next frame, from the aircraft's state after the last one.
  FlightInput Step(const Aircraft* a) {
    const FlightState* st = a->flightState;
    float bank = a->attitude[2], speed = a->airspeed, climb = a->velocity[1];
    float wantedBank = 0, load = 1;
    if (mode_ == Mode::HoldSpeed) {
      // Too fast: a steeper path; too slow: a flatter one.
      float error = speed - speed_;
      float path = std::asin(std::clamp(climb / std::fmax(speed, 1.0f), -1.0f, 1.0f));
      path_ = std::clamp(path_ + 0.01f * error * step_, -0.5f, 1.0f);
      float wanted = path_ + 0.03f * error;
      load = std::cos(path) + speed / kG * 1.5f * (wanted - path);
    } else {
      // The stick holds the load (no more than the bank needs while rolling in); the bank holds
      // the height: below it or sinking, less bank.
      float vertical = 0.04f * (altitude_ - a->position[1]) - 0.5f * climb;  // m/s^2 wanted
      load = std::fmin(load_, (1 + vertical / kG) / std::fmax(std::cos(bank), 0.15f));
      float level = std::acos(1 / load_);
      wantedBank = std::clamp(level - vertical / (kG * load_ * std::sin(level)), 0.0f, 85 / kDeg);
    }
    // The load through the elevator: its share held in the integral, the rest in proportion.
    float loadError = load - a->loads[2];
    pitch_ = std::clamp(pitch_ + 80 * loadError * step_, -257.0f, 257.0f);
    float pitch = pitch_ + 40 * loadError;
    float bankError = (wantedBank - bank) * kDeg;
    if (std::fabs(bankError) < 10) roll_ = std::clamp(roll_ + 0.5f * bankError * step_, -60.0f, 60.0f);
    float roll = roll_ + 3 * bankError - 1.0f * st->p * kDeg;
    float rudder = 3 * st->beta;
    return FlightInput{Word(roll), Word(pitch), throttle_, Word(rudder), 0, 0};
  }

  // The word whose shaped value (the control laws' stick shaping) is about `shaped`.
  static int32_t Word(float shaped) {
    float n = std::fabs(shaped);
    if (n < 0.5f) return 0;
    float word = n <= 45 ? 25 + n / 0.3f : 175 + (n - 45) / 2.625f;
    int32_t w = static_cast<int32_t>(std::ceil(std::fmin(word, 256.0f)));
    return shaped < 0 ? -w : w;
  }

  // Height plus the height that the speed would climb: its rate is what the engine has to
  // spare, whether it goes into height or speed.
  static float EnergyHeight(const Aircraft* a) { return a->position[1] + a->airspeed * a->airspeed / (2 * kG); }

 private:
  static constexpr float kG = 9.81f, kDeg = 57.29578f;
  Mode mode_;
  float speed_, altitude_, load_, step_;
  int32_t throttle_;
  float path_ = 0, pitch_ = 0, roll_ = 0;
};
