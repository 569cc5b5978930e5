// Rule fragments that several types share.
#pragma once

#include "flight/damage/rules.h"

// The tail values of the P-51 from 5 on: fin, rudder, stabilisers and elevators.
#define DMG_P51_TAIL_FROM_5(SRC)                                                                         \
  {5, 6, {Add(FIN, 2, SRC), If(FIN, kAbove, 80, 1), Set(RUD)}},                                          \
      {7, 7, {Surface(RUD, 3, true, 11, SRC), If(FIN, kAtMost, 95, 1), Add(FIN, 1, SRC)}},               \
      {8, 9, {Add(LSTAB, 1.5f, SRC)}}, {10, 11, {Add(RSTAB, 1.5f, SRC)}},                                \
      {12, 12, {Surface(LELEV, 3, true, 9, SRC), If(LSTAB, kAtMost, 95, 1), Add(LSTAB, 1, SRC)}},       \
      {13, 13, {Surface(RELEV, 3, true, 10, SRC), If(RSTAB, kAtMost, 95, 1), Add(RSTAB, 1, SRC)}}

// After every tail slice: a stabiliser past 95 takes its elevator with it.
#define DMG_ELEVATOR_RULE If(LSTAB, kAbove, 95, 1), Set(LELEV), If(RSTAB, kAbove, 95, 1), Set(RELEV)

// The P-51's canopy value: the sound on the first hit, the rest R, half the time the pilot.
#define DMG_CANOPY_WITH_PILOT(PILOT_ACTION) \
  If(CAN, kZero, 0, 1), Sound(kHitCanopy), Part(CAN, 1, kCan, kRest), Chance(10, 5, 1), PILOT_ACTION
#define DMG_CANOPY_SILENT(PILOT_ACTION) Part(CAN, 1, kCan, kRest), Chance(10, 5, 1), PILOT_ACTION
