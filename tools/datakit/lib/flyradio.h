// Data kit: radio messages in the flight: the --radio requests made at their flight times, and
// the messages the radio started, as report lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "datakit/lib/fly.h"

namespace datakit {

// Asks the radio (RadioSay) for every call whose time has come by `seconds` (the start of the
// frame); `next` is the first not made.
void FlyRadioFrame(const std::vector<FlyRadioCall>& calls, size_t* next, double seconds);
// Where the radio's log of heard messages stands now.
uint32_t FlyRadioMark();
// "radio T kind K speaker S waves N caption TEXT" for each message started since the mark.
std::vector<std::string> FlyRadioLines(uint32_t mark);

}  // namespace datakit
