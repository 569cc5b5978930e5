// Data kit: the input script of the sample flight.
#include "datakit/lib/flyinput.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <strings.h>

#include "platform/input.h"
#include "views/keys.h"

namespace datakit {

namespace {

bool Fail(std::string* error, int line, const std::string& why) {
  if (error) *error = "line " + std::to_string(line) + ": " + why;
  return false;
}

bool ParseNumber(const std::string& word, double* out) {
  if (word.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(word.c_str(), &end);
  if (!end || *end || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool ParseInt(const std::string& word, long lo, long hi, int* out) {
  if (word.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(word.c_str(), &end, 10);
  if (!end || *end || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

int HatBits(const std::string& w) {
  struct Dir { const char* name; int bits; };
  static const Dir dirs[] = {{"centre", SDL_HAT_CENTERED},     {"center", SDL_HAT_CENTERED}, {"up", SDL_HAT_UP},
                             {"right", SDL_HAT_RIGHT},          {"down", SDL_HAT_DOWN},       {"left", SDL_HAT_LEFT},
                             {"up-right", SDL_HAT_RIGHTUP},     {"down-right", SDL_HAT_RIGHTDOWN},
                             {"down-left", SDL_HAT_LEFTDOWN},   {"up-left", SDL_HAT_LEFTUP}};
  for (const Dir& d : dirs)
    if (strcasecmp(d.name, w.c_str()) == 0) return d.bits;
  return -1;
}

void PushKey(int scan, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(InputSdlFromScan(scan));
  SDL_PushEvent(&e);
}

}  // namespace

bool ParseFlyInput(const std::string& text, FlyInputScript* script, std::string* error) {
  FlyInputScript s;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::istringstream words(raw);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty() || w[0][0] == '#') continue;
    FlyInputEvent e;
    e.line = lineNo;
    e.text = raw;
    if (!ParseNumber(w[0], &e.time) || e.time < 0 || e.time > 3600)
      return Fail(error, lineNo, "the time \"" + w[0] + "\" is not a number of seconds from 0 to 3600");
    if (w.size() < 2) return Fail(error, lineNo, "no event after the time");
    const std::string& verb = w[1];
    if (verb == "down" || verb == "up" || verb == "press") {
      e.kind = verb == "down" ? FlyInputEvent::kKeyDown : verb == "up" ? FlyInputEvent::kKeyUp : FlyInputEvent::kKeyPress;
      size_t i = 2;
      if (i < w.size() && w[i] == "SHIFT") e.shift = true, ++i;
      if (i < w.size() && w[i] == "CTRL") e.ctrl = true, ++i;
      if (i < w.size() && w[i] == "ALT") e.alt = true, ++i;
      if (i + 1 != w.size()) return Fail(error, lineNo, "expected [SHIFT] [CTRL] [ALT] and one key name");
      e.scan = KeyScanByName(w[i].c_str());
      if (!e.scan || !InputSdlFromScan(e.scan)) return Fail(error, lineNo, "unknown key name \"" + w[i] + "\"");
    } else if (verb == "joy") {
      s.joystick = true;
      if (w.size() == 5 && w[2] == "axis") {
        e.kind = FlyInputEvent::kJoyAxis;
        if (!ParseInt(w[3], 0, 3, &e.index)) return Fail(error, lineNo, "axis number must be 0 to 3");
        if (!ParseInt(w[4], 0, 65535, &e.value)) return Fail(error, lineNo, "axis value must be 0 to 65535");
      } else if (w.size() == 5 && w[2] == "button") {
        e.kind = FlyInputEvent::kJoyButton;
        if (!ParseInt(w[3], 1, 10, &e.index)) return Fail(error, lineNo, "button number must be 1 to 10");
        if (w[4] != "down" && w[4] != "up") return Fail(error, lineNo, "a button goes down or up");
        e.value = w[4] == "down";
      } else if (w.size() == 4 && w[2] == "hat") {
        e.kind = FlyInputEvent::kJoyHat;
        e.value = HatBits(w[3]);
        if (e.value < 0) return Fail(error, lineNo, "unknown hat direction \"" + w[3] + "\"");
      } else {
        return Fail(error, lineNo, "expected joy axis N V, joy button N down|up or joy hat DIR");
      }
    } else if (verb == "mouse") {
      e.kind = FlyInputEvent::kMouseMove;
      if (w.size() != 5 || w[2] != "move" || !ParseInt(w[3], -32768, 32767, &e.value) ||
          !ParseInt(w[4], -32768, 32767, &e.value2))
        return Fail(error, lineNo, "expected mouse move DX DY");
    } else {
      return Fail(error, lineNo, "unknown event \"" + verb + "\"");
    }
    s.events.push_back(e);
  }
  std::stable_sort(s.events.begin(), s.events.end(),
                   [](const FlyInputEvent& a, const FlyInputEvent& b) { return a.time < b.time; });
  *script = std::move(s);
  return true;
}

bool ReadFlyInput(const fs::path& path, FlyInputScript* script, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path.string();
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string why;
  if (!ParseFlyInput(text.str(), script, &why)) {
    if (error) *error = path.string() + ": " + why;
    return false;
  }
  return true;
}

FlyInputPlayer::~FlyInputPlayer() { Stop(); }

void FlyInputPlayer::Stop() {
  if (joystick_) SDL_JoystickClose(static_cast<SDL_Joystick*>(joystick_));
  if (joystickIndex_ >= 0) SDL_JoystickDetachVirtual(joystickIndex_);
  joystick_ = nullptr;
  joystickIndex_ = -1;
}

bool FlyInputPlayer::Start(int throttle, std::string* error) {
  if (!script_.joystick) return true;
  if (!JoySubsystemStart()) {
    if (error) *error = std::string("joysticks cannot start: ") + SDL_GetError();
    return false;
  }
  joystickIndex_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 4, 10, 1);
  if (joystickIndex_ < 0) {
    if (error) *error = std::string("no virtual joystick: ") + SDL_GetError();
    return false;
  }
  joystick_ = SDL_JoystickOpen(joystickIndex_);
  if (!joystick_) {
    if (error) *error = std::string("cannot open the virtual joystick: ") + SDL_GetError();
    return false;
  }
  // The throttle lever stands where the flight's throttle is, the stick and rudder centred.
  double p = (throttle + 256) * 65535.0 / 512.0;
  SDL_JoystickSetVirtualAxis(static_cast<SDL_Joystick*>(joystick_), 2, static_cast<Sint16>(std::lround(p) - 32768));
  SDL_JoystickUpdate();
  InputPump();  // the device's arrival reaches its slot
  return true;
}

std::vector<std::string> FlyInputPlayer::Deliver(double now) {
  std::vector<std::string> done;
  auto* stick = static_cast<SDL_Joystick*>(joystick_);
  while (next_ < script_.events.size() && script_.events[next_].time <= now + 1e-9) {
    const FlyInputEvent& e = script_.events[next_++];
    switch (e.kind) {
      case FlyInputEvent::kKeyDown:
      case FlyInputEvent::kKeyPress:
        if (e.shift) PushKey(42, true);
        if (e.ctrl) PushKey(29, true);
        if (e.alt) PushKey(56, true);
        PushKey(e.scan, true);
        if (e.kind == FlyInputEvent::kKeyDown) break;
        [[fallthrough]];
      case FlyInputEvent::kKeyUp:
        PushKey(e.scan, false);
        if (e.alt) PushKey(56, false);
        if (e.ctrl) PushKey(29, false);
        if (e.shift) PushKey(42, false);
        break;
      case FlyInputEvent::kJoyAxis:
        if (stick) SDL_JoystickSetVirtualAxis(stick, e.index, static_cast<Sint16>(e.value - 32768));
        break;
      case FlyInputEvent::kJoyButton:
        if (stick) SDL_JoystickSetVirtualButton(stick, e.index - 1, static_cast<Uint8>(e.value));
        break;
      case FlyInputEvent::kJoyHat:
        if (stick) SDL_JoystickSetVirtualHat(stick, 0, static_cast<Uint8>(e.value));
        break;
      case FlyInputEvent::kMouseMove: {
        SDL_Event m{};
        m.type = SDL_MOUSEMOTION;
        m.motion.xrel = e.value;
        m.motion.yrel = e.value2;
        SDL_PushEvent(&m);
        break;
      }
    }
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.3f s: ", now);
    done.push_back(stamp + e.text);
  }
  if (stick && !done.empty()) SDL_JoystickUpdate();
  return done;
}

}  // namespace datakit
