// The platform joysticks: sixteen slots over SDL's joystick and game-controller interfaces.
#include <SDL.h>

#include <cstring>
#include <mutex>
#include <string>

#include "platform/input.h"
#include "platform/window_internal.h"

namespace {

// Keeps a snapshot of each attached joystick or game controller in a fixed slot, so that the
// position calls only copy stored values. JoySubsystemStart opens the devices already present, on
// the window thread when there is one. After that HandleJoystickEvent opens, closes and updates
// slots from SDL events, and the JoyGet calls read them by slot number. One JoyState holds
// everything behind one mutex, and each entry point takes that lock before it touches a slot. The
// helpers that receive a slot or the state expect the lock to be held already.
constexpr int kAxes = 6;  // X Y Z R U V
constexpr int kButtons = 32;

struct JoySlot {
  // Empty means the slot was never used since the start. CloseSlot leaves it in place, which is
  // how a device plugged in again finds its old number.
  std::string key;        // GUID and name: the device that owns the slot
  bool attached = false;  // the device is plugged in now
  SDL_JoystickID instance = -1;
  SDL_Joystick* joystick = nullptr;
  // When this is set it owns the device, and `joystick` is only borrowed from it; otherwise
  // `joystick` is the owner. CloseSlot depends on this to close the device exactly once.
  SDL_GameController* controller = nullptr;
  JoyCapabilities caps{};
  uint32_t axis[kAxes] = {};  // 0 .. 65535
  // Button 1 is bit 0, so buttons 1 and 3 held together read as 5.
  uint32_t buttons = 0;
  uint32_t pov = kJoyPovCentred;
};

struct JoyState {
  // Not recursive: no function that takes it may be called while it is held.
  std::mutex lock;
  bool started = false;
  JoySlot slots[kJoySlots];
};

JoyState& Joys() {
  static JoyState state;
  return state;
}

// Shifts SDL's signed range to an unsigned one: -32768 becomes 0, 0 becomes 32768 and 32767
// becomes 65535. Widening to 32 bits first keeps the sum from overflowing.
uint32_t AxisValue(int16_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v) + 32768); }

// Hundredths of a degree, clockwise from up. Combinations that name no direction, such as up and
// down together on a D-pad, fall to the default and read as centred.
uint32_t PovFromHat(uint8_t hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kJoyPovCentred;
  }
}

// The game-controller buttons in the order of buttons 1..10.
constexpr SDL_GameControllerButton kPadButtons[10] = {
    SDL_CONTROLLER_BUTTON_A,    SDL_CONTROLLER_BUTTON_B,         SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,    SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START,     SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK};

// Our axis index (0 X, 1 Y, 3 R, 4 U) of a controller axis; -1 for the others.
int PadAxis(int sdlAxis) {
  // The triggers give -1 and are dropped, so Z and V of a controller stay at the centre value that
  // ReadAll stores.
  switch (sdlAxis) {
    case SDL_CONTROLLER_AXIS_LEFTX: return 0;
    case SDL_CONTROLLER_AXIS_LEFTY: return 1;
    case SDL_CONTROLLER_AXIS_RIGHTX: return 3;
    case SDL_CONTROLLER_AXIS_RIGHTY: return 4;
    default: return -1;
  }
}

// Builds an SDL hat value from the four D-pad buttons, since a controller reports its D-pad as
// buttons. Up and right held give SDL_HAT_RIGHTUP, hence 4500. All four are read again each time
// because one button event alone doesn't tell a diagonal.
void PadHat(JoySlot& slot) {
  uint8_t hat = SDL_HAT_CENTERED;
  if (SDL_GameControllerGetButton(slot.controller, SDL_CONTROLLER_BUTTON_DPAD_UP)) hat |= SDL_HAT_UP;
  if (SDL_GameControllerGetButton(slot.controller, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) hat |= SDL_HAT_DOWN;
  if (SDL_GameControllerGetButton(slot.controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) hat |= SDL_HAT_LEFT;
  if (SDL_GameControllerGetButton(slot.controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) hat |= SDL_HAT_RIGHT;
  slot.pov = PovFromHat(hat);
}

// Reads the whole present state of an open device into its slot.
void ReadAll(JoySlot& slot) {
  // Axes the device lacks keep this centre value, so a caller who reads them sees a stick at rest
  // and not one pushed to its low end.
  for (auto& a : slot.axis) a = 32768;
  slot.buttons = 0;
  slot.pov = kJoyPovCentred;
  if (slot.controller) {
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
      int i = PadAxis(a);
      if (i >= 0) slot.axis[i] = AxisValue(SDL_GameControllerGetAxis(slot.controller, SDL_GameControllerAxis(a)));
    }
    for (int b = 0; b < 10; ++b)
      if (SDL_GameControllerGetButton(slot.controller, kPadButtons[b])) slot.buttons |= 1u << b;
    PadHat(slot);
    return;
  }
  // The loop bounds cut a device with more axes or buttons down to what the slot can hold; a
  // negative count, SDL's error answer, makes the loop run zero times.
  int axes = SDL_JoystickNumAxes(slot.joystick);
  for (int a = 0; a < axes && a < kAxes; ++a) slot.axis[a] = AxisValue(SDL_JoystickGetAxis(slot.joystick, a));
  int buttons = SDL_JoystickNumButtons(slot.joystick);
  for (int b = 0; b < buttons && b < kButtons; ++b)
    if (SDL_JoystickGetButton(slot.joystick, b)) slot.buttons |= 1u << b;
  // Only the first hat counts, as in the hat events below.
  if (SDL_JoystickNumHats(slot.joystick) > 0) slot.pov = PovFromHat(SDL_JoystickGetHat(slot.joystick, 0));
}

// Needs the device open, with `controller` already set or null, because that choice decides
// between the fixed controller layout and the counts SDL reports.
void FillCaps(JoySlot& slot) {
  JoyCapabilities& c = slot.caps;
  c = {};
  c.xMax = c.yMax = c.zMax = c.rMax = c.uMax = c.vMax = 65535;
  const char* name = nullptr;
  if (slot.controller) {
    c.numAxes = 4;
    c.numButtons = 10;
    // Z and V are left out because PadAxis maps nothing to them.
    c.caps = kJoyCapsHasR | kJoyCapsHasU | kJoyCapsHasPov;
    name = SDL_GameControllerName(slot.controller);
  } else {
    int axes = SDL_JoystickNumAxes(slot.joystick);
    int buttons = SDL_JoystickNumButtons(slot.joystick);
    // Negative error answers become 0 and larger counts are cut: a stick with 8 axes reports 6,
    // the same limit ReadAll uses.
    c.numAxes = static_cast<uint32_t>(axes < 0 ? 0 : axes > kAxes ? kAxes : axes);
    c.numButtons = static_cast<uint32_t>(buttons < 0 ? 0 : buttons > kButtons ? kButtons : buttons);
    if (c.numAxes >= 3) c.caps |= kJoyCapsHasZ;
    if (c.numAxes >= 4) c.caps |= kJoyCapsHasR;
    if (c.numAxes >= 5) c.caps |= kJoyCapsHasU;
    if (c.numAxes >= 6) c.caps |= kJoyCapsHasV;
    if (SDL_JoystickNumHats(slot.joystick) > 0) c.caps |= kJoyCapsHasPov;
    // A device without an X axis has an empty X range.
    if (c.numAxes < 1) c.xMax = 0;
    name = SDL_JoystickName(slot.joystick);
  }
  // Cuts a long name to the field and still terminates it.
  std::snprintf(c.name, sizeof c.name, "%s", name ? name : "");
}

// Two devices of the same model can share this key. OpenDevice copes because it matches only slots
// that are not attached, so the second one takes another slot.
std::string DeviceKey(int index) {
  char guid[64] = {};
  SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
  const char* name = SDL_JoystickNameForIndex(index);
  return std::string(guid) + "|" + (name ? name : "");
}

// Opens the device at SDL's device index into its slot: the slot it had before, else the first
// never used one. Called on the thread that runs SDL's joysticks.
void OpenDevice(JoyState& s, int index) {
  // A device can be announced twice: the start opens those it finds, and SDL also queues an added
  // event for them. The instance check makes the second call do nothing.
  SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
  for (auto& slot : s.slots)
    if (slot.attached && slot.instance == instance) return;
  std::string key = DeviceKey(index);
  JoySlot* target = nullptr;
  for (auto& slot : s.slots)
    if (!slot.attached && slot.key == key) { target = &slot; break; }
  if (!target)
    for (auto& slot : s.slots)
      if (slot.key.empty()) { target = &slot; break; }
  if (!target) return;  // sixteen devices already had slots
  SDL_GameController* pad = SDL_IsGameController(index) ? SDL_GameControllerOpen(index) : nullptr;
  // A controller brings its own joystick handle. Opening the joystick separately would add a
  // reference that CloseSlot doesn't release.
  SDL_Joystick* stick = pad ? SDL_GameControllerGetJoystick(pad) : SDL_JoystickOpen(index);
  if (!stick) return;
  // The slot is changed only after the device has opened, so a failed open leaves a free slot free
  // and a remembered one remembered.
  target->key = key;
  target->attached = true;
  target->instance = SDL_JoystickInstanceID(stick);
  target->joystick = stick;
  target->controller = pad;
  FillCaps(*target);
  ReadAll(*target);
}

// Skips detached slots, so late events of a device that is already closed find nothing and are
// dropped.
JoySlot* SlotOf(JoyState& s, SDL_JoystickID instance) {
  for (auto& slot : s.slots)
    if (slot.attached && slot.instance == instance) return &slot;
  return nullptr;
}

// Keeps `key`, the capabilities and the last readings; the attached flag is what hides them from
// the JoyGet calls.
void CloseSlot(JoySlot& slot) {
  if (slot.controller) SDL_GameControllerClose(slot.controller);
  else if (slot.joystick) SDL_JoystickClose(slot.joystick);
  slot.controller = nullptr;
  slot.joystick = nullptr;
  slot.attached = false;
  slot.instance = -1;
}

void StartOnThisThread(void* result) {
  JoyState& s = Joys();
  // Set before the subsystem starts, so that joystick events keep coming while the window has no
  // focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  bool ok = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
  if (ok) {
    std::lock_guard<std::mutex> guard(s.lock);
    s.started = true;
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) OpenDevice(s, i);
  }
  *static_cast<bool*>(result) = ok;
}

// Runs where the joysticks were started. The early return when nothing was started keeps
// SDL_QuitSubSystem paired with a successful init.
void StopOnThisThread(void*) {
  JoyState& s = Joys();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.started) return;
    for (auto& slot : s.slots) {
      CloseSlot(slot);
      // Unlike an unplugged device, a stopped one loses its key too: the next start hands out
      // slots afresh in SDL's device order.
      slot = JoySlot{};
    }
    s.started = false;
  }
  // Comes after the loop because the device handles must be closed while the subsystem still
  // exists.
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

}  // namespace

namespace inputlayer {

// Returns true for the joystick events it handles, even when no slot matches, and false for
// everything else so that the caller can pass those on.
bool HandleJoystickEvent(const SDL_Event* event) {
  JoyState& s = Joys();
  switch (event->type) {
    case SDL_JOYDEVICEADDED: {
      std::lock_guard<std::mutex> guard(s.lock);
      // In an added event `which` is a device index, as OpenDevice needs; in a removed event it is
      // an instance id, as SlotOf needs.
      if (s.started) OpenDevice(s, event->jdevice.which);
      return true;
    }
    case SDL_JOYDEVICEREMOVED: {
      std::lock_guard<std::mutex> guard(s.lock);
      if (JoySlot* slot = SlotOf(s, event->jdevice.which)) CloseSlot(*slot);
      return true;
    }
    case SDL_JOYAXISMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_JOYHATMOTION:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      std::lock_guard<std::mutex> guard(s.lock);
      JoySlot* slot = SlotOf(s, event->jaxis.which);  // `which` sits at the same place in each
      if (!slot) return true;
      // SDL sends both joystick and controller events for an open controller. Each branch below
      // accepts only the kind that fits the slot, or raw button numbers would mix with the
      // controller's order.
      bool pad = slot->controller != nullptr;
      if (event->type == SDL_JOYAXISMOTION && !pad) {
        if (event->jaxis.axis < kAxes) slot->axis[event->jaxis.axis] = AxisValue(event->jaxis.value);
      } else if ((event->type == SDL_JOYBUTTONDOWN || event->type == SDL_JOYBUTTONUP) && !pad) {
        if (event->jbutton.button < kButtons) {
          // The range check above also keeps the shift below 32, the width of the mask.
          uint32_t bit = 1u << event->jbutton.button;
          slot->buttons = event->jbutton.state ? slot->buttons | bit : slot->buttons & ~bit;
        }
      } else if (event->type == SDL_JOYHATMOTION && !pad) {
        if (event->jhat.hat == 0) slot->pov = PovFromHat(event->jhat.value);
      } else if (event->type == SDL_CONTROLLERAXISMOTION && pad) {
        int i = PadAxis(event->caxis.axis);
        if (i >= 0) slot->axis[i] = AxisValue(event->caxis.value);
      } else if ((event->type == SDL_CONTROLLERBUTTONDOWN || event->type == SDL_CONTROLLERBUTTONUP) && pad) {
        for (int b = 0; b < 10; ++b)
          if (kPadButtons[b] == event->cbutton.button) {
            uint32_t bit = 1u << b;
            slot->buttons = event->cbutton.state ? slot->buttons | bit : slot->buttons & ~bit;
          }
        // D-pad buttons match none of the ten above and only show up here, as a new hat direction.
        PadHat(*slot);
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace inputlayer

bool JoySubsystemStart() {
  {
    JoyState& s = Joys();
    std::lock_guard<std::mutex> guard(s.lock);
    // The lock is dropped after this check because StartOnThisThread takes it again, possibly on
    // another thread.
    if (s.started) return true;
  }
  // Lives on this stack while the other thread writes to it, so RunOnVideoThread has to return
  // only after the callback has finished.
  bool ok = false;
  // SDL's joysticks live on the window thread; without one, on the calling thread.
  if (!windowlayer::RunOnVideoThread(StartOnThisThread, &ok)) StartOnThisThread(&ok);
  return ok;
}

void JoySubsystemStop() {
  if (!windowlayer::RunOnVideoThread(StopOnThisThread, nullptr)) StopOnThisThread(nullptr);
}

// Counts slots, not devices: callers walk all the numbers and learn from kJoyErrUnplugged which
// are empty.
uint32_t JoyGetNumDevs() {
  JoyState& s = Joys();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.started ? kJoySlots : 0;
}

int JoyGetDevCaps(uint32_t id, JoyCapabilities* caps) {
  JoyState& s = Joys();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.started || id >= kJoySlots || !caps) return kJoyErrParam;
  if (!s.slots[id].attached) return kJoyErrUnplugged;
  *caps = s.slots[id].caps;
  return kJoyOk;
}

int JoyGetPos(uint32_t id, JoyPosition* pos) {
  JoyState& s = Joys();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.started || id >= kJoySlots || !pos) return kJoyErrParam;
  const JoySlot& slot = s.slots[id];
  if (!slot.attached) return kJoyErrUnplugged;
  pos->x = slot.axis[0];
  pos->y = slot.axis[1];
  pos->z = slot.axis[2];
  pos->buttons = slot.buttons & 0xF;  // the basic record knows four buttons
  return kJoyOk;
}

// The caller must set `size` to 52 before the call, or it gets kJoyErrParam and an untouched
// record.
int JoyGetPosEx(uint32_t id, JoyPositionEx* pos) {
  JoyState& s = Joys();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.started || id >= kJoySlots || !pos || pos->size != 52) return kJoyErrParam;
  const JoySlot& slot = s.slots[id];
  if (!slot.attached) return kJoyErrUnplugged;
  pos->x = slot.axis[0];
  pos->y = slot.axis[1];
  pos->z = slot.axis[2];
  pos->r = slot.axis[3];
  pos->u = slot.axis[4];
  pos->v = slot.axis[5];
  pos->buttons = slot.buttons;
  // Counts the buttons held: a mask of 5 (binary 101) gives 2.
  pos->buttonNumber = 0;
  for (uint32_t b = slot.buttons; b; b >>= 1) pos->buttonNumber += b & 1;
  pos->pov = slot.pov;
  return kJoyOk;
}
