// The input devices on SDL's events without a window: key, mouse and focus events pushed as
// SDL events, virtual joysticks attached, and a hand-set millisecond clock.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "app/config.h"
#include "app/mem.h"
#include "platform/heap.h"
#include "app/statestack.h"
#include "gui/gui.h"
#include "platform/input.h"
#include "views/input.h"
#include "views/keys.h"

namespace viewstest {

inline uint32_t TestNow = 1000;
inline uint32_t TestClock() { return TestNow; }

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MemInit(), 1);
    if (!PoolFILM) PoolFILM = PoolCreate(PoolFlagSerialize);
    ConfigSetDefaults();
    KeyBindingsDefaults();
    TestNow = 1000;
    InputSetClock(TestClock);
    ASSERT_EQ(KeyboardInit(nullptr, nullptr), 1);
    ASSERT_EQ(MouseInit(nullptr), 1);
    Flush();
  }
  void TearDown() override {
    KeyboardShutdown();
    MouseShutdown();
    JoystickForget();
    for (int index : virtuals_) SDL_JoystickDetachVirtual(index);
    virtuals_.clear();
    JoySubsystemStop();
    InputSetClock(nullptr);
    GuiFlushInputEvents();
    StateStackClear(&GameStates);
    PoolDestroy(PoolFILM);
    PoolFILM = nullptr;
    MemShutdown();
  }
  // Every SDL event pending taken and the queue emptied.
  static void Flush() {
    InputPump();
    KeyboardPoll();
    MousePoll();
    GuiFlushInputEvents();
  }
  static void Key(int scan, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(InputSdlFromScan(scan));
    SDL_PushEvent(&e);
  }
  static void Focus(bool gained) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
  }
  static std::vector<GuiInputEvent> Drain() {
    std::vector<GuiInputEvent> out;
    GuiInputEvent e;
    while (GuiPopInputEvent(&e)) out.push_back(e);
    return out;
  }
  // A virtual joystick; answers SDL's device index. Attached before JoystickDetect.
  int AttachStick(SDL_JoystickType type, int axes, int buttons, int hats) {
    EXPECT_TRUE(JoySubsystemStart());
    int index = SDL_JoystickAttachVirtual(type, axes, buttons, hats);
    EXPECT_GE(index, 0) << SDL_GetError();
    virtuals_.push_back(index);
    InputPump();
    return index;
  }
  std::vector<int> virtuals_;
};

}  // namespace viewstest
