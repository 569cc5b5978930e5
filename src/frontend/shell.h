// The front end's shell: splash screens, shell entry and the shell frame.
#pragma once

#include <cstdint>

void ShellShowSplash(int closing);                   // 0: opening screens; 1: closing screen
void ShellStateEnter(uint32_t stateId, uint32_t argument);  // handler of game state 2
void ShellEnter(int firstEntry);
void ShellFrame(uint32_t stateId, uint32_t argument);       // handler of game state 1
// Releases the shell's display surfaces and restores the display mode.
void ShellShutdownDisplay();
