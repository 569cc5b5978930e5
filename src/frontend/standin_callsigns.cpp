// NOT YET BUILT: the set-up screens own the call-sign bookings; until they land the table
// lives here.
#include "frontend/callsigns.h"

int32_t CallSignBookings[2][40];
int32_t DivisionNameBookings[2][35];
