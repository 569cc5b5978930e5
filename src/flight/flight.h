// Flight session values read outside the flight.
#pragma once

// Full path of the mission copy that a flight saves on its first frame; empty before.
extern char PreviousMissionPath[260];
