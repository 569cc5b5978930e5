// Calls that went nowhere, each noted as one line ("SfxPlayEffect 91 0"): the sound notes the
// effects asked of it while it is closed, so that tests of the event dispatch and the flight can
// see what was asked without a sound device.
#pragma once

#include <string>
#include <vector>

std::vector<std::string>& CallNotes();
void CallNote(const char* format, ...) __attribute__((format(printf, 1, 2)));
