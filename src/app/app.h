// Program start-up, the window thread, the game thread and the fatal exit.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/window.h"

// Process-wide values of the start-up (one of each).
extern void* AppInstance;
extern WindowHandle MainWindow;

int WinMain(void* instance, void* previousInstance, const char* commandLine, int showState);

// Fatal exit: formats the message, releases what the game holds, shows the "Fatal Error"
// box and ends the process with exit code -1. Callable from either thread.
[[noreturn]] void ErrorExit(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Default values of many callback and operation slots.
void NoOp();
int ReturnZero();
