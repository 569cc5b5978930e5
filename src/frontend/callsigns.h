// Call-sign bookings of both sides: 10 call signs x 4 flights each, Allied then Axis.
#pragma once

#include <cstdint>

extern int32_t CallSignBookings[2][40];
// Division-name bookings of both sides: 33 Allied names, 28 Axis (35 words each).
extern int32_t DivisionNameBookings[2][35];
