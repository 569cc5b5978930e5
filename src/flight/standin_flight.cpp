// NOT YET BUILT: stand-in for the flight session until it lands.
#include "flight/flight.h"

char PreviousMissionPath[260] = "";
