// The platform keyboard and mouse: SDL events into buffered device events.
#include "platform/input.h"

#include <SDL.h>

#include <deque>
#include <mutex>

#include "platform/window_internal.h"

namespace inputlayer {
bool HandleJoystickEvent(const SDL_Event* event);  // input_joystick.cpp
}

namespace {

// One device's buffered events, its acquisition and the focus of the window.
template <typename Event>
struct DeviceQueue {
  bool exists = false;
  bool acquired = false;
  bool lost = false;      // the focus went since the last acquire
  bool overflow = false;  // events were dropped since the last read
  std::deque<Event> events;

  // False when the event was dropped (no device, or the buffer full).
  bool Push(const Event& e) {
    if (!exists) return false;
    if (events.size() >= kInputBufferSize) {
      overflow = true;
      return false;
    }
    events.push_back(e);
    return true;
  }
  int Read(Event* out, int max, int* count) {
    *count = 0;
    if (!exists) return kInputNoDevice;
    if (lost) return kInputLost;
    if (!acquired) return kInputNotAcquired;
    int n = 0;
    while (!events.empty() && (max < 0 || n < max)) {
      if (out) out[n] = events.front();
      events.pop_front();
      ++n;
    }
    *count = n;
    int result = overflow ? kInputBufferOverflow : kInputOk;
    overflow = false;
    return result;
  }
};

struct InputState {
  std::mutex lock;
  bool focused = true;  // the window has the focus (a window that never reports it has it)
  bool eventsStarted = false;  // this layer started SDL's events itself
  DeviceQueue<KeyDeviceEvent> keyboard;
  uint8_t keys[256] = {};
  DeviceQueue<MouseDeviceEvent> mouse;
  bool relative = false;           // the mouse is in relative mode (asked by the game)
  int pointerX = 0, pointerY = 0;  // with the pointer free: where the counts so far lead
  // The number of InputInject's last event, and of the last of them the pump took. Events go
  // through SDL's queue in order: the two are equal once all have arrived (an event something
  // else took from the queue is made good by the next that arrives).
  uint32_t lastInjected = 0, lastInjectedTaken = 0;
};

// The program's own events carry their number in the window id, marked by its top bit (SDL's
// window ids are small numbers).
constexpr uint32_t kInjectedMark = 0x80000000u;

// The window id field of the keyboard and mouse events; null for other events.
template <typename Event>
auto WindowIdOf(Event* event) -> decltype(&event->key.windowID) {
  switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: return &event->key.windowID;
    case SDL_MOUSEMOTION: return &event->motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return &event->button.windowID;
    case SDL_MOUSEWHEEL: return &event->wheel.windowID;
    default: return nullptr;
  }
}

InputState& State() {
  static InputState state;
  return state;
}

void FocusLost(InputState& s) {
  s.focused = false;
  if (s.keyboard.acquired) s.keyboard.lost = true;
  if (s.mouse.acquired) s.mouse.lost = true;
  s.keyboard.acquired = s.mouse.acquired = false;
  // Keys held when the focus goes are released at once, so that no key (a modifier above
  // all) stays down in the game while the window cannot see its release.
  for (int k = 0; k < 256; ++k) {
    if (!s.keys[k]) continue;
    s.keys[k] = 0;
    s.keyboard.Push(KeyDeviceEvent{static_cast<uint8_t>(k), 0});
  }
}

bool StartEvents() {
  if (SDL_WasInit(SDL_INIT_EVENTS)) return true;
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return false;
  State().eventsStarted = true;
  return true;
}

void SetRelativeMouse(void* on) {
  SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
  // The menu screens draw their own pointer: the desktop's stays hidden over the window.
  if (!on) SDL_ShowCursor(SDL_DISABLE);
}

}  // namespace

namespace {

bool HandleEvent(const SDL_Event* event) {
  InputState& s = State();
  switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (event->key.repeat) return true;  // the game makes its own repeats
      int scan = InputScanFromSdl(event->key.keysym.scancode);
      if (!scan) return true;
      std::lock_guard<std::mutex> guard(s.lock);
      uint8_t down = event->type == SDL_KEYDOWN ? 1 : 0;
      if (s.keys[scan] == down) return true;
      s.keys[scan] = down;
      s.keyboard.Push(KeyDeviceEvent{static_cast<uint8_t>(scan), down});
      return true;
    }
    case SDL_MOUSEMOTION: {
      std::lock_guard<std::mutex> guard(s.lock);
      if (s.relative) {
        if (event->motion.xrel) s.mouse.Push(MouseDeviceEvent{0, event->motion.xrel});
        if (event->motion.yrel) s.mouse.Push(MouseDeviceEvent{1, event->motion.yrel});
        return true;
      }
      // The pointer is free: the counts lead from where the game's pointer was to where the
      // desktop pointer is now, so the two stay on the same spot.
      // Mended: the spot the counts start from moved on with every motion, also one the full
      // buffer dropped (the window without the focus while the game halts, or a busy game, and
      // the pointer moved across it), so the game's pointer stayed that far off the desktop
      // pointer for good. It now moves on only with the counts that were kept; the next motion
      // that is kept carries the rest.
      const int dx = event->motion.x - s.pointerX, dy = event->motion.y - s.pointerY;
      if (dx && s.mouse.Push(MouseDeviceEvent{0, dx})) s.pointerX = event->motion.x;
      if (dy && s.mouse.Push(MouseDeviceEvent{1, dy})) s.pointerY = event->motion.y;
      return true;
    }
    case SDL_MOUSEWHEEL: {
      std::lock_guard<std::mutex> guard(s.lock);
      int notches = event->wheel.y;
      if (event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      if (notches) s.mouse.Push(MouseDeviceEvent{2, notches * 120});
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int button = -1;
      switch (event->button.button) {
        case SDL_BUTTON_LEFT: button = 0; break;
        case SDL_BUTTON_RIGHT: button = 1; break;
        case SDL_BUTTON_MIDDLE: button = 2; break;
        case SDL_BUTTON_X1: button = 3; break;
        default: break;
      }
      if (button < 0) return true;
      std::lock_guard<std::mutex> guard(s.lock);
      s.mouse.Push(MouseDeviceEvent{static_cast<uint8_t>(3 + button), event->type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0});
      return true;
    }
    case SDL_WINDOWEVENT: {
      std::lock_guard<std::mutex> guard(s.lock);
      if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST) FocusLost(s);
      if (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) s.focused = true;
      return false;  // the window layer sees the focus too
    }
    default:
      return inputlayer::HandleJoystickEvent(event);
  }
}

}  // namespace

bool InputHandleSdlEvent(const SDL_Event* event) {
  bool taken = HandleEvent(event);
  // The program's own event counts as taken once it is in its buffer (or dropped): until then
  // it is still on its way.
  if (const uint32_t* id = WindowIdOf(event); id && (*id & kInjectedMark)) {
    InputState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.lastInjectedTaken = *id & ~kInjectedMark;
  }
  return taken;
}

void InputPump() {
  if (windowlayer::IsVideoThread()) {
    windowlayer::PumpVideoEvents();
    return;
  }
  if (windowlayer::VideoThread() != 0 || !SDL_WasInit(SDL_INIT_EVENTS)) return;
  // No window thread: this thread owns SDL's events.
  SDL_Event event;
  while (SDL_PollEvent(&event)) InputHandleSdlEvent(&event);
}

bool InputInject(SDL_Event* event) {
  InputState& s = State();
  uint32_t* id = WindowIdOf(event);
  if (!id) return SDL_PushEvent(event) == 1;
  // One thread injects (the script's); the number is counted before the event can arrive.
  std::lock_guard<std::mutex> guard(s.lock);
  uint32_t number = s.lastInjected % ~kInjectedMark + 1;  // 1 .. 2^31 - 1, round and round
  *id = kInjectedMark | number;
  if (SDL_PushEvent(event) != 1) return false;
  s.lastInjected = number;
  return true;
}

bool InputInjectedPending() {
  InputState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.lastInjectedTaken != s.lastInjected || !s.keyboard.events.empty() || !s.mouse.events.empty();
}

// ---- Keyboard ----

bool KeyDeviceCreate() {
  if (!StartEvents()) return false;
  InputState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.keyboard = {};
  s.keyboard.exists = true;
  for (auto& k : s.keys) k = 0;
  // A new keyboard waits for none of the program's own events that another user of SDL's queue
  // took from it.
  s.lastInjectedTaken = s.lastInjected;
  return true;
}

void KeyDeviceRelease() {
  InputState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.keyboard = {};
}

bool KeyDeviceExists() {
  InputState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.keyboard.exists;
}

int KeyDeviceAcquire() {
  InputState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.keyboard.exists || !s.focused) return 0;
  s.keyboard.acquired = true;
  s.keyboard.lost = false;
  return 1;
}

void KeyDeviceUnacquire() {
  InputState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.keyboard.acquired = false;
}

int KeyDeviceGetState(uint8_t state[256]) {
  InputState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.keyboard.exists) return kInputNoDevice;
  if (s.keyboard.lost) return kInputLost;
  if (!s.keyboard.acquired) return kInputNotAcquired;
  for (int k = 0; k < 256; ++k) state[k] = s.keys[k] ? 0x80 : 0;
  return kInputOk;
}

int KeyDeviceGetEvents(KeyDeviceEvent* out, int max, int* count) {
  InputState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.keyboard.Read(out, max < 0 ? 0 : max, count);
}

// ---- Mouse ----

bool MouseDeviceCreate() {
  if (!StartEvents()) return false;
  {
    InputState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.mouse = {};
    s.mouse.exists = true;
    s.relative = false;
  }
  // Mended: relative mode was held from the creation on, the menu screens too; it reads raw
  // device motion only, so a desktop pointer moved to a spot (a tablet, a remote desktop, a
  // synthetic move) never moved the game's pointer there. The pointer is now free until the
  // flight asks for relative mode.
  return true;
}

void MouseDeviceSetRelative(bool on) {
  {
    InputState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.mouse.exists || s.relative == on) return;
    s.relative = on;
  }
  if (windowlayer::VideoThread() != 0)
    windowlayer::RunOnVideoThread(SetRelativeMouse, on ? reinterpret_cast<void*>(1) : nullptr);
}

void MouseDeviceSetPosition(int x, int y) {
  InputState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  // Motion not yet read was counted from the old spot: the next move counts from the new one.
  if (!s.relative)
    std::erase_if(s.mouse.events, [](const MouseDeviceEvent& e) { return e.kind == 0 || e.kind == 1; });
  s.pointerX = x;
  s.pointerY = y;
}

void MouseDeviceRelease() {
  bool had = false;
  {
    InputState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    had = s.mouse.exists && s.relative;
    s.mouse = {};
    s.relative = false;
  }
  if (had && windowlayer::VideoThread() != 0) windowlayer::RunOnVideoThread(SetRelativeMouse, nullptr);
}

bool MouseDeviceExists() {
  InputState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.mouse.exists;
}

int MouseDeviceAcquire() {
  InputState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.mouse.exists || !s.focused) return 0;
  s.mouse.acquired = true;
  s.mouse.lost = false;
  return 1;
}

void MouseDeviceUnacquire() {
  InputState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.mouse.acquired = false;
}

int MouseDeviceGetState() {
  InputState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.mouse.exists) return kInputNoDevice;
  if (s.mouse.lost) return kInputLost;
  return s.mouse.acquired ? kInputOk : kInputNotAcquired;
}

int MouseDeviceGetEvents(MouseDeviceEvent* out, int max, int* count) {
  InputState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.mouse.Read(out, max, count);
}
