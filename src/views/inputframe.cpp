// The in-flight input frame: devices polled, the pilot input filled, joystick buttons made
// into key commands, the keyboard flight controls run and the queued key events handed to the
// in-flight key handlers; and the command layer those handlers ask.
#include <cstring>

#include "ai/controllers.h"
#include "app/clock.h"
#include "app/statestack.h"
#include "flight/pilot.h"
#include "gui/gui.h"
#include "missions/mission.h"
#include "render/sceneview.h"
#include "sky/hudtext.h"
#include "views/devtools/devtools.h"
#include "views/dynedit.h"
#include "views/input.h"
#include "views/keys.h"
#include "views/view.h"
#include "world/classes.h"
#include "world/entity.h"
#include "world/events.h"
#include "world/netdriver.h"
#include "world/registry.h"

// Holds the pilot's input for the flight and decides who gets each key. A command can come from a
// key event, which latches its binding, or from a joystick button, which marks the binding as held
// by a button; both marks live in KeyBindings and keep one press from firing twice. Buttons are
// replayed through the same handlers as keys, so a handler asks the command layer without knowing
// the source. The polls must run first in a frame, since KeyState and the button word feed all
// that follows.
int32_t ShellLastKey = 0;
uint32_t MouseClickBits = 0, MouseHeldBits = 0;
int32_t JoystickButtonState[11] = {};
ChatLineRecord ChatLine = {0, 0, "", 0, -1};

namespace {

// The pilot input starts centred with the throttle closed.
FlightInput PilotInput = {0, 0, 256, 0, 0, 0};

constexpr uint32_t kEventTypeChat = 0x2000E;

bool ValidCommand(int id) { return id >= 0 && id < kKeyCommandCount; }

bool PlayerPilotActive() {
  return PlayerAircraft && AIPilotIsActive(static_cast<const AIPilot*>(PlayerAircraft->ai));
}

// While one of these holds, joystick buttons give no pilot commands.
bool ChatOrEditOrCinema() { return ChatLine.open || DynEditActive || TriggerCinemaFlag; }

// The key test of KeyCommandHeld: one of the keys down with exactly its modifiers.
bool KeysHeld(const KeyBinding& b) {
  // Left and right modifier keys count alike, so a binding can't tell them apart.
  bool shift = KeyState[42] || KeyState[54];
  bool ctrl = KeyState[29] || KeyState[157];
  bool alt = KeyState[56] || KeyState[184];
  uint32_t count = b.count > 4 ? 4 : b.count;
  for (uint32_t i = 0; i < count; ++i) {
    const KeyBindingKey& k = b.keys[i];
    // Scan 0 marks an empty key slot, and codes above 255 would index past KeyState.
    if (k.scan == 0 || k.scan > 255 || !KeyState[k.scan]) continue;
    // Modifiers must match both ways: a binding of a plain key isn't held while Shift is down.
    if ((k.shift != 0) == shift && (k.ctrl != 0) == ctrl && (k.alt != 0) == alt) return true;
  }
  return false;
}

// Takes one key event for the chat line; scan 0 is a release. Trigger cinemas route their keys
// here too, which keeps them from the flight handlers.
void ChatKey(int scan, uint32_t modifiers) {
  if (!NetDriver.ListPlayers) {
    ChatLine.open = 0;
    return;
  }
  if (ChatLine.stage == 0) {
    NetPlayerList list{};
    NetDriver.ListPlayers(&list);
    uint32_t connected = list.remoteMask & 0xFF;
    if (scan == 28) {
      ChatLine.stage = 1;
    } else if (scan == 208) {
      // Steps to the next connected slot, or back to all players after the last. With slots 0 and
      // 2 connected (mask 5) the recipient goes -1, 0, 2, -1. From -2, or a slot that has left, it
      // goes straight to -1.
      int next = -1;
      if (ChatLine.recipient == -1 || ((ChatLine.recipient >= 0 && ChatLine.recipient < 8) &&
                                       ((connected >> ChatLine.recipient) & 1))) {
        for (int s = ChatLine.recipient + 1; s < 8; ++s)
          if ((connected >> s) & 1) { next = s; break; }
      }
      ChatLine.recipient = next;
    } else if (scan == 200) {
      ChatLine.recipient = 1;
    }
    return;
  }
  if (scan == 0) return;
  bool send = false;
  if (scan == 28) {
    ChatLine.cursor = 0;
    send = true;
  } else if (scan == 14) {
    if (ChatLine.cursor > 0) --ChatLine.cursor;
    ChatLine.text[ChatLine.cursor] = 0;
  } else if (ChatLine.cursor < 49) {
    // The limit of 49 leaves room for the terminator: the last character goes to text[48] and the
    // zero to text[49].
    ChatLine.text[ChatLine.cursor++] = static_cast<char>(KeyboardScanToChar(scan, modifiers));
    ChatLine.text[ChatLine.cursor] = 0;
  }
  if (!send) return;
  ChatLine.stage = 0;
  ChatLine.open = 0;
  if (ChatLine.text[0] && PlayerAircraft) {
    // Four bytes of sender id, then the 50 of text; the last two of the 56 stay zero.
    uint8_t payload[56] = {};
    uint32_t id = PlayerAircraft->id;
    std::memcpy(payload, &id, 4);
    std::memcpy(payload + 4, ChatLine.text, sizeof ChatLine.text);
    EventPost(sizeof payload, kEventTypeChat, payload, ChatLine.recipient == -1 ? kEventAll : ChatLine.recipient);
  }
  // Cleared only now, because the payload above copies the text.
  ChatLine.text[0] = 0;
}

void Print(int x, int y, uint32_t colour, const char* text) { HudTextPrintAt(HudText, text, x, y, colour); }

void ChatOverlay() {
  if (!ChatLine.open || !NetDriver.ListPlayers || !HudText) return;
  char line[64];
  if (ChatLine.stage == 0) {
    NetPlayerList list{};
    NetDriver.ListPlayers(&list);
    std::snprintf(line, sizeof line, "Connected Set is %d", static_cast<int>(list.remoteMask));
    Print(5, 20, 0xFFFFFFFFu, line);
    Print(5, 32, 0xFFFFFFFFu, "Send message to: ");
    Print(5, 44, ChatLine.recipient == -1 ? 0xFFFF0000u : 0xFFFFFFFFu, "All Players");
    Print(5, 56, ChatLine.recipient == -2 ? 0xFFFF0000u : 0xFFFFFFFFu, "Friendly Players");
    int y = 68;
    for (int s = 0; s < 8; ++s) {
      if (!((list.remoteMask >> s) & 1)) continue;
      // One byte longer than the 30 copied and zeroed, so a call sign that fills its field still
      // ends.
      char sign[31] = {};
      std::memcpy(sign, list.callSigns[s], 30);
      Print(5, y, ChatLine.recipient == s ? 0xFFFF0000u : 0xFFFFFFFFu, sign);
      y += 12;
    }
    // Runs on each frame drawn in the choosing stage, so typing starts from an empty text.
    ChatLine.text[0] = 0;
  } else {
    std::snprintf(line, sizeof line, "Message: %s", ChatLine.text);
    Print(5, 20, 0xFFFFFFFFu, line);
  }
}

}  // namespace

// Hands out the live record, so writes through the pointer change the pilot input itself;
// FlightInputGet gives a copy.
FlightInput* FlightInputVector() { return &PilotInput; }
void FlightInputGet(FlightInput* out) {
  if (out) *out = PilotInput;
}

// All five get every event, releases (scan 0) included, because KeyCommandPressed drops a latch
// only on a release.
void InFlightKeyHandlers(int scan, int shift, int ctrl, int alt) {
  DeviceInfoKey(scan, shift, ctrl, alt);
  DevToolsKey(scan, shift, ctrl, alt);
  ViewHandleKeys(scan, shift, ctrl, alt);
  PilotHandleKey(scan, shift, ctrl, alt);
  SceneKeyHandler(scan, shift, ctrl, alt);
}

// ---- The command layer ----

int KeyCommandPressed(int command, int scan, int shift, int ctrl, int alt) {
  if (!ValidCommand(command)) return 0;  // no binding record outside 0 .. 132
  KeyBinding& b = KeyBindings[command];
  // A latched command ignores further key-downs, so auto-repeat fires it once. A release event
  // frees it only when KeyState shows its own keys up; letting go of some other key leaves it
  // latched.
  if (b.latched) {
    if (scan != 0) return 0;
    if (!KeysHeld(b)) b.latched = 0;
    return 0;
  }
  if (scan == 0) return 0;
  uint32_t count = b.count > 4 ? 4 : b.count;
  for (uint32_t i = 0; i < count; ++i) {
    const KeyBindingKey& k = b.keys[i];
    // The event's modifiers arrive as mask bits such as 0x100 and are reduced to 0 or 1 to compare
    // with the binding.
    if (k.scan != 0 && k.scan == static_cast<uint32_t>(scan) && k.shift == (shift > 0 ? 1u : 0u) &&
        k.ctrl == (ctrl > 0 ? 1u : 0u) && k.alt == (alt > 0 ? 1u : 0u)) {
      b.latched = 1;
      return 1;
    }
  }
  return 0;
}

// Not a pure query: when neither key nor button holds the command, it also drops the latch, so the
// next key-down can fire.
int KeyCommandHeld(int command) {
  if (!ValidCommand(command)) return 0;
  KeyBinding& b = KeyBindings[command];
  if (KeysHeld(b)) return 1;
  if (b.heldByButton == 1) return 1;
  b.latched = 0;
  return 0;
}

void KeyCommandInject(int command) {
  if (!ValidCommand(command)) return;
  KeyBinding& b = KeyBindings[command];
  // SimInputFrame calls this in every frame the button is down; the mark lets only the first
  // through. When chat, edit mode or a cinema blocks it the mark stays clear, so a button still
  // held afterwards fires then.
  if (b.heldByButton || ChatOrEditOrCinema()) return;
  const KeyBindingKey& k = b.keys[0];
  int scan = b.count ? static_cast<int>(k.scan) : 0;
  InFlightKeyHandlers(scan, static_cast<int>(k.shift), static_cast<int>(k.ctrl), static_cast<int>(k.alt));
  b.heldByButton = 1;
  // The made-up release unlatches the command, which the press may have latched, so the button's
  // next press counts.
  InFlightKeyHandlers(0, static_cast<int>(k.shift), static_cast<int>(k.ctrl), static_cast<int>(k.alt));
}

// Runs the flight controls once with KeyState faked to show the command's first key and modifiers
// down. The real values are saved before and put back after, so later readers see the true
// keyboard.
void KeyCommandHoldFlight(int command) {
  if (!ValidCommand(command)) return;
  KeyBinding& b = KeyBindings[command];
  b.heldByButton = 1;
  const KeyBindingKey& k = b.keys[0];
  uint32_t scan = b.count && k.scan < 256 ? k.scan : 0;
  uint8_t saved[4] = {KeyState[scan], KeyState[42], KeyState[29], KeyState[56]};
  KeyState[scan] = 0x80;
  KeyState[42] = k.shift ? 0x80 : 0;
  KeyState[29] = k.ctrl ? 0x80 : 0;
  KeyState[56] = k.alt ? 0x80 : 0;
  if (!ChatOrEditOrCinema()) FlightKeysFrame();
  KeyState[56] = saved[3];
  KeyState[29] = saved[2];
  KeyState[42] = saved[1];
  KeyState[scan] = saved[0];
}

int KeyCommandForButton(int button) {
  // Button 10 acts as a shift, giving the other buttons a second set of commands. Its state must
  // be decoded before this is called. The lowest command id wins when several match.
  uint32_t shift = JoystickButtonState[10] ? 1 : 0;
  for (int id = 0; id < kKeyCommandCount; ++id)
    if (KeyBindings[id].joyButton == static_cast<uint32_t>(button) && KeyBindings[id].joyShift == shift) return id;
  return 0;
}

// ---- Joystick buttons ----

void JoystickButtonsDecode(const FlightInput* copy) {
  uint32_t word = copy ? static_cast<uint32_t>(copy->buttons) : 0;
  JoystickButtonState[1] = static_cast<int32_t>(word & 1);
  JoystickButtonState[2] = static_cast<int32_t>(word & 2);
  // These count 1 on the first decode that finds the button down and 2 on later ones.
  // JoystickButtonDown decodes again on each call, so 1 can become 2 within a frame; test for
  // non-zero only.
  for (int n : {3, 4, 5, 6, 7, 8, 10}) {
    if (!((word >> (n - 1)) & 1)) JoystickButtonState[n] = 0;
    else JoystickButtonState[n] = JoystickButtonState[n] ? 2 : 1;
  }
}

int JoystickButtonDown(int button) {
  if (!JoystickPresentMask || button < 1 || button > 8) return 0;
  FlightInput copy = PilotInput;
  JoystickButtonsDecode(&copy);
  return JoystickButtonState[button] ? 1 : 0;
}

void JoystickButtonsClear() { JoystickButtonState[1] = JoystickButtonState[2] = 0; }

// ---- One input frame ----

void SimInputFrame() {
  KeyboardPoll();
  MousePoll();
  if (JoystickPresentMask) {
    JoystickPollAll();
    JoystickReadButtons();
    JoystickReadAxes(&PilotInput.roll, &PilotInput.pitch, &PilotInput.throttle, &PilotInput.rudder);
    PilotInput.hat = JoystickHatKey();
    PilotInput.buttons = static_cast<int32_t>(JoystickButtonWord);
  }
  if (StateStackTop(&GameStates) == kStateFlight) {
    FlightInput copy = PilotInput;
    // Brings button 10 up to date before the loops below look up commands by it.
    JoystickButtonsDecode(&copy);
    for (int n : {1, 2}) {
      // Buttons 1 and 2 act for as long as they are held, with a flight controls pass each frame;
      // buttons 3 to 8 give one key press per push.
      if (JoystickPresentMask && JoystickButtonDown(n)) KeyCommandHoldFlight(KeyCommandForButton(n));
      else KeyBindings[KeyCommandForButton(n)].heldByButton = 0;
    }
    for (int n = 3; n <= 8; ++n) {
      if (JoystickButtonDown(n)) KeyCommandInject(KeyCommandForButton(n));
      else KeyBindings[KeyCommandForButton(n)].heldByButton = 0;
    }
    PilotShowWeaponStatus();
  }
  ShellLastKey = 0;
  MouseClickBits = 0;
  // Leaves before the queue is read, so a GUI screen's events stay in it.
  if (StateStackTop(&GameStates) == kStateGuiScreen) return;
  if (ChatLine.open) ChatOverlay();
  // Without a joystick nothing else here resets these axes, so they are centred before the flight
  // keys run. The throttle is left out and keeps its setting.
  if (!JoystickPresentMask && PlayerPilotActive()) PilotInput.roll = PilotInput.pitch = PilotInput.rudder = 0;
  if (PlayerAircraft && !TriggerCinemaFlag) FlightKeysFrame();
  GuiInputEvent e;
  while (GuiPopInputEvent(&e)) {
    if (e.kind & 1) {
      uint32_t v = static_cast<uint32_t>(e.a);
      // Bit 0x4000 marks a key-down and the low byte is its scan code: 0x411C is scan 28 with left
      // Shift. A release becomes scan 0.
      int scan = (v & 0x4000) ? static_cast<int>(v & 0xFF) : 0;
      int shift = static_cast<int>(v & 0x300), ctrl = static_cast<int>(v & 0xC00), alt = static_cast<int>(v & 0x3000);
      uint32_t modifiers = v & 0x3F00;
      // Read anew for each event, since handling an earlier one may have changed the state.
      uint32_t state = StateStackTop(&GameStates);
      if (state == kStateShell) {
        // Mended: a key's release set the key word back to 0, so a press and release read in
        // the same pass were lost to the shell; a release now leaves the press standing.
        if (scan) ShellLastKey = scan;
      } else if (state != kStateGuiScreen) {
        if (DynEditActive) {
          // The edit mode's handler alone takes the keys (the view, device and developer keys
          // and its way out among them).
          DynEditOnKey(scan, shift, ctrl, alt);
          continue;
        }
        if (TriggerCinemaFlag && TriggerCinemaExitAllowed() && (scan == 57 || scan == 28) &&
            SimClock.simTime - TriggerCinemaStartTime() >= 3.0f) {
          TriggerCinemaEnd();
          TriggerCinemaSkipEnd();
        }
        if (ChatLine.open || TriggerCinemaFlag) ChatKey(scan, modifiers);
        else if (PlayerAircraft) InFlightKeyHandlers(scan, shift, ctrl, alt);
      }
    }
    if (e.kind & 2) {
      // Mended: a release cleared the button's bit of the frame, so a press and release read in
      // the same pass (a quick click) were lost; the bit now says the button went down in this
      // frame, and a release clears only the held bit.
      switch (e.a) {
        case 1: MouseClickBits |= 1, MouseHeldBits |= 1; break;
        case 2: MouseHeldBits &= ~1u; break;
        case 3: MouseClickBits |= 2, MouseHeldBits |= 2; break;
        case 4: MouseHeldBits &= ~2u; break;
        // Codes 5 and 7 set only a click bit, with no held bit to clear later.
        case 5: MouseClickBits |= 4; break;
        case 6: break;
        case 7: MouseClickBits |= 8; break;
        case 8: break;
        default: break;
      }
    }
  }
}
