// Data kit: a script of input for the sample flight. One event a line:
//   T down|up|press [SHIFT] [CTRL] [ALT] KEY     a key by its key-file name
//   T joy axis N V                               axis N (0..3) to V (0..65535)
//   T joy button N down|up                       button N (1..10)
//   T joy hat centre|up|right|down|left|up-right|down-right|down-left|up-left
//   T mouse move DX DY
// T is the flight time in seconds at which the event is pushed as an SDL event. Blank lines
// and lines starting with "#" are skipped. A joy line makes the flight attach a virtual
// joystick of 4 axes, 10 buttons and a hat.
#pragma once

#include <string>
#include <vector>

#include "datakit/lib/datakit.h"

namespace datakit {

struct FlyInputEvent {
  double time = 0;
  int line = 0;
  std::string text;  // the line as written, for the report
  enum Kind { kKeyDown, kKeyUp, kKeyPress, kJoyAxis, kJoyButton, kJoyHat, kMouseMove } kind = kKeyDown;
  int scan = 0;
  bool shift = false, ctrl = false, alt = false;
  int index = 0;  // axis or button
  int value = 0;  // axis value, button down (1/0), hat bits, mouse dx
  int value2 = 0; // mouse dy
};

struct FlyInputScript {
  std::vector<FlyInputEvent> events;  // in time order
  bool joystick = false;
};

// Reads a script; false with "line N: why" in `error` for the first bad line.
bool ParseFlyInput(const std::string& text, FlyInputScript* script, std::string* error);
bool ReadFlyInput(const fs::path& path, FlyInputScript* script, std::string* error);

// Plays a script into SDL during a flight.
class FlyInputPlayer {
 public:
  explicit FlyInputPlayer(const FlyInputScript& script) : script_(script) {}
  ~FlyInputPlayer();
  // Attaches the virtual joystick when the script needs one, with the throttle axis at the
  // position that gives `throttle` (-256 .. 256); before the devices are detected.
  bool Start(int throttle, std::string* error);
  // Pushes every event due by flight time `now`; answers the lines delivered.
  std::vector<std::string> Deliver(double now);
  // Closes and detaches the virtual joystick (before SDL's joysticks stop).
  void Stop();

 private:
  FlyInputScript script_;
  size_t next_ = 0;
  int joystickIndex_ = -1;
  void* joystick_ = nullptr;
};

}  // namespace datakit
