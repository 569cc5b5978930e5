// Path and file utilities with the game's path rules.
#pragma once

int PathDeleteFile(const char* path);
