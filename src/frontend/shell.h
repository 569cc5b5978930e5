// The front end's shell: splash screens, shell entry and the shell frame.
#pragma once

#include <cstdint>

void ShellShowSplash(int closing);                   // 0: opening screens; 1: closing screen
// The shell posts window message 2025 (kMsgSplashClose: the start-up box closes) to the main
// window when it shows its first picture.
void ShellStateEnter(uint32_t stateId, uint32_t argument);  // handler of game state 2
void ShellEnter(int firstEntry);
void ShellFrame(uint32_t stateId, uint32_t argument);       // handler of game state 1
// Releases the shell's display surfaces and restores the display mode.
void ShellShutdownDisplay();
