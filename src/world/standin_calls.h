// NOT YET BUILT: while the sound, effects, missions and AI modules are stand-ins, their
// stand-ins note each call here as one line ("RadioSay 9 1"), so that tests of
// the event dispatch can see what it asked of them. Goes with the last stand-in.
#pragma once

#include <string>
#include <vector>

std::vector<std::string>& StandinCalls();
void StandinCall(const char* format, ...) __attribute__((format(printf, 1, 2)));
