// Path and file utilities with the game's path rules.
#pragma once

#include <cstddef>

int PathDeleteFile(const char* path);
// Drive and folder of the running program file, ending with a separator; 0 when it does not fit.
int PathGetExeFolder(char* out, size_t size);
