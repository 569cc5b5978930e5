// The ground roll's shared state, reset between tests.
#pragma once

// Back to program start: a touchdown pending, no wheel contact.
void FlightGroundRollReset();
