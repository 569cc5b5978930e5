// The rules of the bombers and the transport: the twin-engine He 111, B-26, C-47, Ar 234 and
// Ju 88 (also the flying bomb's), and the four-engine B-24 and B-17. None reports lost guns.
#include "flight/damage/rules.h"
#include "flight/damage/rules_common.h"
#include "flight/weapons.h"

namespace dmg {

namespace {

// The twin-engine wing losses: the wing (piece 0, or 2 after the tip) with its engine.
#define TWIN_LEFT_LOST(piece) {Piece(piece), Set(LAIL), Set(LFLAP), Set(LGEAR), Kill(0)}
// Mirrors the left list with engine 1. Callers pass piece 3 when the wing was below 75 before the
// slice and piece 5 when its tip had already gone: with a share of 1, a slice of 30 on a wing at
// 70 throws piece 3, and a slice of 20 on a wing at 80 throws piece 5. The Set actions write 100
// straight into the fields, so the aileron goes with the wing and throws no piece of its own. Once
// the wing is past 95 its gate turns later slices away, which keeps the list from running again.
#define TWIN_RIGHT_LOST(piece) {Piece(piece), Set(RAIL), Set(RFLAP), Set(RGEAR), Kill(1)}

// The B-26's tail values 1 to 7, which the C-47 and Ju 88 share.
#define B26_TAIL_1_TO_7                                                                       \
  {1, 2, {Add(LSTAB, 1.5f)}}, {3, 4, {Add(RSTAB, 1.5f)}},                                    \
      {5, 6, {Add(FIN, 1), If(FIN, kAbove, 80, 1), Set(RUD)}},                              \
      {7, 7, {Surface(RUD, 3, true, 11), If(FIN, kAtMost, 95, 1), Add(FIN, 0.5f)}}
// The number in the name is not the draw value here: the B-26, C-47 and Ju 88 put this list on
// tail value 8. The elevator takes three times the slice and drops piece 9 as it passes 95; the
// stabiliser takes the slice once, whether or not the elevator is already gone. With a slice of 6,
// an elevator at 80 reaches 98 and breaks off, while a stabiliser at 94 reaches 100 and is then
// closed to this list. The count of 1 in the If covers just the Add, so an action put between them
// needs a higher count.
#define P51_TAIL_12 {Surface(LELEV, 3, true, 9), If(LSTAB, kAtMost, 95, 1), Add(LSTAB, 1)}
// The right-hand twin of the list above, with piece 10, on tail value 9 for the B-26, C-47, Ar 234
// and Ju 88. The elevator's triple share does not reach the overall percentage, because the kEight
// sum reads the stabilisers and the tail but no elevator. On a B-26 a slice of 6 adds 6 to the
// tail, 18 to the elevator and 6 to the stabiliser, and these add (6 + 6) x 0.5 = 6 to the
// percentage. Once both surfaces are above 95, this value leaves them alone and the slice counts
// for the tail alone.
#define P51_TAIL_13 {Surface(RELEV, 3, true, 10), If(RSTAB, kAtMost, 95, 1), Add(RSTAB, 1)}

}  // namespace

// ---- He 111 -------------------------------------------------------------------------------------
const Profile He111 = {
    4, false, false, false, kEight, kBelowOne,
    {
        {LW, true, 1, 1, 36,
         {{1, 6, {Add(FUEL1, 1)}}, {7, 12, {Part(LGEAR, 2, kGear)}}, {13, 18, {Part(LFLAP, 5, kFlap)}},
          {19, 21, {Add(EngDmg(0), 1)}}, {22, 22, {Add(EngProp(0), 1)}}, {23, 23, {Add(EngSec(0), 2)}},
          {24, 25, {Part(EngCool(0), 1, kCool)}}},
         TWIN_LEFT_LOST(0), TWIN_LEFT_LOST(2), {Piece(1), Set(LAIL)}},
        {LW, true, 1, 1, 30,
         {{1, 3, {Part(LFLAP, 5, kFlap)}}, {4, 9, {Part(LAIL, 5, kAil, kSlice, 7)}}},
         TWIN_LEFT_LOST(0), {}, {Piece(1), Set(LAIL), WingTip(LW)}},
        {RW, true, 1, 1, 36,
         {{1, 6, {Add(FUEL1, 1)}}, {7, 12, {Part(RGEAR, 2, kGear)}}, {13, 18, {Part(RFLAP, 5, kFlap)}},
          {19, 21, {Add(EngDmg(1), 1)}}, {22, 22, {Add(EngProp(1), 1)}}, {23, 23, {Add(EngSec(1), 2)}},
          {24, 25, {Part(EngCool(1), 1, kCool)}}},
         TWIN_RIGHT_LOST(3), TWIN_RIGHT_LOST(5), {Piece(4), Set(RAIL)}},
        {RW, true, 1, 1, 30,
         {{1, 3, {Part(RFLAP, 5, kFlap)}}, {4, 9, {Part(RAIL, 5, kAil, kSlice, 8)}}},
         TWIN_RIGHT_LOST(3), {}, {Piece(4), Set(RAIL), WingTip(RW)}},
    },
    {FUS, 120, false, 1, {}, 120, {Lose(1), Lose(3), Lose(4), Lose(2), Lose(5), Lose(0)}, 8,
     {{1, 1, {Part(PILOT, 2, kPilot)}}, {2, 2, {Gun(1)}}, {3, 3, {Gun(3)}}, {4, 4, {Gun(4)}}, {5, 5, {Gun(2)}},
      {6, 6, {Gun(5)}}, {7, 7, {Gun(0)}}, {8, 8, {DMG_CANOPY_SILENT(Part(PILOT, 2, kPilot))}}},
     {}},
    {TAIL, 0, false, 1, {}, 0, {}, 16, {{1, 4, {Part(EngCool(0), 1, kCool)}}, DMG_P51_TAIL_FROM_5(kSlice)}, {DMG_ELEVATOR_RULE}},
};

// ---- B-26 ---------------------------------------------------------------------------------------
const Profile B26 = {
    4, false, false, false, kEight, kBelowOne,
    {
        {LW, true, 1, 1, 24,
         {{1, 2, {Add(EngSec(0), 1)}}, {3, 4, {Add(EngProp(0), 1)}}, {5, 8, {Add(EngDmg(0), 1)}},
          {9, 12, {Part(LGEAR, 2, kGear)}}, {13, 18, {Part(LFLAP, 5, kFlap)}}},
         TWIN_LEFT_LOST(0), TWIN_LEFT_LOST(2), {Piece(1), Set(LAIL), FlapBump(LFLAP)}},
        {LW, true, 1, 1, 16,
         {{1, 3, {Part(LFLAP, 5, kFlap)}}, {4, 9, {Part(LAIL, 5, kAil, kSlice, 7)}}},
         TWIN_LEFT_LOST(0), {}, {Piece(1), Set(LAIL), WingTip(LW), FlapBump(LFLAP)}},
        {RW, true, 1, 1, 36,
         {{1, 2, {Add(EngSec(1), 1)}}, {3, 4, {Add(EngProp(1), 1)}}, {5, 8, {Add(EngDmg(1), 1)}},
          {9, 12, {Part(RGEAR, 2, kGear)}}, {13, 24, {Part(RFLAP, 5, kFlap)}}},
         TWIN_RIGHT_LOST(3), TWIN_RIGHT_LOST(5), {Piece(4), Set(RAIL), FlapBump(RFLAP)}},
        {RW, true, 1, 1, 16,
         {{1, 3, {Part(RFLAP, 5, kFlap)}}, {4, 9, {Part(RAIL, 5, kAil, kSlice, 8)}}},
         TWIN_RIGHT_LOST(3), {}, {Piece(4), Set(RAIL), WingTip(RW), FlapBump(RFLAP)}},
    },
    {FUS, 120, false, 1, {}, 120,
     {Lose(0), Lose(7), Lose(8), Lose(5), Lose(6), Lose(4), Lose(3), Lose(10), Lose(9), Lose(2), Lose(1), Set(NGEAR)}, 20,
     {{1, 1, {Gun(0)}}, {2, 2, {Gun(7)}}, {3, 3, {Gun(8)}}, {4, 4, {Gun(5)}}, {5, 5, {Gun(6)}},
      {6, 7, {DMG_CANOPY_SILENT(Part(PILOT, 2, kPilot))}}, {8, 8, {Part(PILOT, 2, kPilot)}}, {9, 10, {Add(NGEAR, 1)}}},
     {}},
    {TAIL, 0, false, 1, {}, 0, {}, 16,
     {B26_TAIL_1_TO_7, {8, 8, P51_TAIL_12}, {9, 9, P51_TAIL_13}, {10, 10, {Gun(4)}}, {11, 11, {Gun(10)}},
      {12, 12, {Gun(9)}}, {13, 13, {Gun(2)}}},
     {If(TAIL, kAbove, 95, 6), Lose(4), Lose(3), Lose(10), Lose(9), Lose(2), Lose(1), DMG_ELEVATOR_RULE}},
};

// ---- C-47: unarmed; flaps, gear and ailerons take their damage directly -----------------------------
const Profile C47 = {
    4, false, false, false, kEight, kBelowOne,
    {
        {LW, true, 1, 1, 36,
         {{1, 2, {Add(EngSec(0), 1)}}, {3, 4, {Add(EngProp(0), 1)}}, {5, 8, {Add(EngDmg(0), 1)}},
          {9, 12, {Add(LGEAR, 2)}}, {13, 24, {Add(LFLAP, 5)}}},
         TWIN_LEFT_LOST(0), TWIN_LEFT_LOST(2), {Piece(1), Set(LAIL), FlapBump(LFLAP)}},
        {LW, true, 1, 1, 16,
         {{1, 3, {Add(LFLAP, 5)}}, {4, 9, {If(LAIL, kBelow, 100, 3), Add(LAIL, 5), If(LAIL, kAtLeast, 100, 1), Piece(7)}}},
         TWIN_LEFT_LOST(0), {}, {Piece(1), Set(LAIL), WingTip(LW), FlapBump(LFLAP)}},
        {RW, true, 1, 1, 36,
         {{1, 2, {Add(EngSec(1), 1)}}, {3, 4, {Add(EngProp(1), 1)}}, {5, 8, {Add(EngDmg(1), 1)}},
          {9, 12, {Add(RGEAR, 2)}}, {13, 24, {Add(RFLAP, 5)}}},
         TWIN_RIGHT_LOST(3), TWIN_RIGHT_LOST(5), {Piece(4), Set(RAIL), FlapBump(RFLAP)}},
        {RW, true, 1, 1, 16,
         {{1, 3, {Add(RFLAP, 5)}}, {4, 9, {If(RAIL, kBelow, 100, 3), Add(RAIL, 5), If(RAIL, kAtLeast, 100, 1), Piece(8)}}},
         TWIN_RIGHT_LOST(3), {}, {Piece(4), Set(RAIL), WingTip(RW), FlapBump(RFLAP)}},
    },
    {FUS, 120, false, 1, {}, 0, {}, 8,
     {{6, 7, {DMG_CANOPY_SILENT(Add(PILOT, 2))}}, {8, 8, {Add(PILOT, 2)}}},
     {}},
    {TAIL, 0, false, 1, {}, 0, {}, 16,
     {B26_TAIL_1_TO_7, {8, 8, P51_TAIL_12}, {9, 9, P51_TAIL_13}, {10, 10, {Add(NGEAR, 1)}}},
     {If(TAIL, kAbove, 100, 1), Set(NGEAR), DMG_ELEVATOR_RULE}},
};

// ---- Ar 234 -------------------------------------------------------------------------------------
const Profile Ar234 = {
    4, false, false, false, kEight, kBelowOne,
    {
        {LW, true, 1, 1, 36,
         {{1, 2, {Add(EngSec(0), 1)}}, {3, 8, {Add(EngDmg(0), 1)}}, {9, 12, {Part(LGEAR, 2, kGear)}},
          {13, 24, {Part(LFLAP, 5, kFlap)}}},
         TWIN_LEFT_LOST(0), TWIN_LEFT_LOST(2), {Piece(1), Set(LAIL)}},
        {LW, true, 1, 1, 10, {{1, 3, {Part(LAIL, 5, kAil, kSlice, 7)}}},
         TWIN_LEFT_LOST(0), {}, {Piece(1), Set(LAIL), WingTip(LW)}},
        {RW, true, 1, 1, 36,
         {{1, 2, {Add(EngSec(1), 1)}}, {3, 8, {Add(EngDmg(1), 1)}}, {9, 12, {Part(RGEAR, 2, kGear)}},
          {13, 24, {Part(RFLAP, 5, kFlap)}}},
         TWIN_RIGHT_LOST(3), TWIN_RIGHT_LOST(5), {Piece(4), Set(RAIL)}},
        {RW, true, 1, 1, 10, {{1, 3, {Part(RAIL, 5, kAil, kSlice, 8)}}},
         TWIN_RIGHT_LOST(3), {}, {Piece(4), Set(RAIL), WingTip(RW)}},
    },
    {FUS, 120, false, 1, {}, 120, {Lose(0)}, 16,
     {{1, 2, {DMG_CANOPY_SILENT(Part(PILOT, 2, kPilot))}}, {3, 3, {Part(PILOT, 2, kPilot)}}, {4, 8, {Add(FUEL1, 1)}},
      {9, 10, {Part(LGEAR, 1, kGear)}}, {11, 12, {Part(RGEAR, 1, kGear)}}, {13, 14, {Part(NGEAR, 1, kGear)}}},
     {}},
    {TAIL, 0, false, 1, {If(TAIL, kAbove, 75, 1), Lose(0)}, 0, {}, 18,
     {{1, 2, {Add(LSTAB, 1.5f)}}, {3, 4, {Add(RSTAB, 1.5f)}},
      {5, 6, {Add(FIN, 1), If(FIN, kAbove, 95, 3), Set(RUD), Set(LSTAB), Set(RSTAB)}},
      {7, 7, {Surface(RUD, 3, true, 11), If(FIN, kAtMost, 95, 5), Surface(FIN, 0.5f, false), IfCrossed(3), Piece(11), Set(LSTAB), Set(RSTAB)}},
      {8, 8, {Surface(LELEV, 3, true, 9), If(LSTAB, kAtMost, 95, 3), Surface(LSTAB, 1, false), IfCrossed(1), Piece(9)}},
      {9, 9, P51_TAIL_13}, {10, 14, {Add(FUEL1, 1)}}, {15, 15, {Gun(0)}}},
     {DMG_ELEVATOR_RULE}},
};

// ---- Ju 88 (and the flying bomb): smoke points on engines and tanks ------------------------------
#define JU88_ENGINE(field, mult, engine, part) {Add(field, mult), SmokeEngine(part, engine)}
// The factor is 2 where the other twins here have 4, and the airframe takes less than a full
// slice: a slice of 10 adds 6.375 to the wing from an inner hit, 4.25 from an outer one and 8.5 to
// the fuselage, while an engine value still takes 20. Engine smoke is attached after the damage is
// added and so shows this slice; tank smoke comes before the Add, so a tank at 20 smokes at 20
// even as the slice takes it to 30. In the loss lists Piece stands ahead of the Move actions,
// which act on the fragment it leaves.
const Profile Ju88 = {
    2, false, false, false, kEight, kBelowOne,
    {
        {LW, true, 0.6375f, 1, 36,
         {{1, 2, JU88_ENGINE(EngSec(0), 2, 0, 0x20154)}, {3, 4, JU88_ENGINE(EngProp(0), 2, 0, 0x20154)},
          {5, 13, JU88_ENGINE(EngDmg(0), 2, 0, 0x20154)}, {14, 18, {Part(LGEAR, 2, kGear)}},
          {19, 23, {Part(LFLAP, 5, kFlap)}}, {24, 29, {Smoke(0x20152, 1, 999, FUEL2), Add(FUEL2, 1)}},
          {30, 34, {Smoke(0x20153, 1, 999, FUEL1), Add(FUEL1, 1)}}},
         {Piece(0), Move(0x20154), Move(0x20153), Move(0x20152), Set(LAIL), Set(LFLAP), Set(LGEAR), Kill(0)},
         {Piece(2), Move(0x20154), Move(0x20153), Move(0x20152), Set(LAIL), Set(LFLAP), Set(LGEAR), Kill(0)},
         {Piece(1), Set(LAIL)}},
        {LW, true, 0.425f, 1, 10, {{1, 3, {Part(LAIL, 5, kAil, kSlice, 7)}}},
         {Piece(0), Move(0x20154), Set(LAIL), Set(LFLAP), Set(LGEAR), Kill(0)}, {}, {Piece(1), Set(LAIL), WingTip(LW)}},
        {RW, true, 0.6375f, 1, 36,
         {{1, 2, JU88_ENGINE(EngSec(1), 2, 1, 0x2015C)}, {3, 4, JU88_ENGINE(EngProp(1), 2, 1, 0x2015C)},
          {5, 13, JU88_ENGINE(EngDmg(1), 2, 1, 0x2015C)}, {14, 18, {Part(RGEAR, 2, kGear)}},
          {19, 23, {Part(RFLAP, 5, kFlap)}}, {24, 29, {Smoke(0x20158, 1, 999, FUEL3), Add(FUEL3, 1)}},
          {30, 34, {Smoke(0x20159, 1, 999, FUEL4), Add(FUEL4, 1)}}},
         {Piece(3), Move(0x2015C), Move(0x20159), Move(0x20158), Set(RAIL), Set(RFLAP), Set(RGEAR), Kill(1)},
         {Piece(5), Move(0x2015C), Move(0x20159), Move(0x20158), Set(RAIL), Set(RFLAP), Set(RGEAR), Kill(1)},
         {Piece(4), Set(RAIL)}},
        {RW, true, 0.425f, 1, 10, {{1, 3, {Part(RAIL, 5, kAil, kSlice, 8)}}},
         TWIN_RIGHT_LOST(3), {}, {Piece(4), Set(RAIL), WingTip(RW)}},
    },
    {FUS, 120, false, 0.85f, {}, 120, {Lose(0)}, 12,
     {{1, 2, {Part(CAN, 1, kCan, kRest), Chance(10, 8, 1), Part(PILOT, 4, kPilot)}}, {3, 3, {Part(PILOT, 4, kPilot)}},
      {11, 11, {Gun(0, 2)}}},
     {}},
    {TAIL, 0, false, 0.85f, {}, 0, {}, 16,
     {B26_TAIL_1_TO_7, {8, 8, P51_TAIL_12}, {9, 9, P51_TAIL_13}, {10, 10, {Add(NGEAR, 1)}}},
     {DMG_ELEVATOR_RULE}},
};

// ---- B-24: no scaling; the outer wing's rest grows -------------------------------------------------
#define FOUR_LEFT_LOST_WHOLE {Piece(0), Set(LAIL), Set(LFLAP), Set(LGEAR), Kill(0), Kill(1)}
// Kills engine 1 alone because the tip loss that came first has already killed engine 0. On a B-24
// a left wing at 70 that takes a slice of 10 reaches 80 and runs the tip list with piece 1 and
// Kill(0); a further slice of 20 takes it to 100 and runs this one. Had a single slice of 30 done
// it, the whole-wing list would have thrown piece 0 and killed both engines. Setting the aileron
// again changes nothing, but the flap and the gear leg may have been only partly damaged until
// now.
#define FOUR_LEFT_LOST_AFTER_TIP {Piece(2), Set(LAIL), Set(LFLAP), Set(LGEAR), Kill(1)}
// The B-24's wing bands show the engine order: 0 and 1 are the outer and inner on the left, 2 and
// 3 the inner and outer on the right, so this list kills 3 and 2. Inner and outer hits both come
// here when one slice takes the wing from below 75 to above 95. A fuselage passing 120 is another
// way in: Self(3) runs the routine with 100 at location 3, in ten slices, and if these wreck the
// wing in steps, the tip list and then the next list run instead of this one.
#define FOUR_RIGHT_LOST_WHOLE {Piece(3), Set(RAIL), Set(RFLAP), Set(RGEAR), Kill(3), Kill(2)}
// Belongs to the inner rule at location 3, since ApplyWing reads the after-tip list for inner hits
// alone; the outer rules leave theirs empty. The tip loss has already killed engine 3, so engine 2
// is the one left to stop. A right wing at 90 with a slice of 8 reaches 98 on a B-24, and 96 on a
// B-17 with its share of 0.75, and both run this list. A slice of 4 leaves the wing at 94 or 93
// and runs no loss list. Exactly 95 is not a loss either, and the gate still lets the next slice
// in.
#define FOUR_RIGHT_LOST_AFTER_TIP {Piece(5), Set(RAIL), Set(RFLAP), Set(RGEAR), Kill(2)}
// Both arguments must name the same side, as nothing here ties them together. No piece is given,
// so an elevator passing 95 is lost without a fragment, unlike in the twins' lists. With a slice
// of 12, an elevator at 60 goes to 96 and a stabiliser at 90 to 102, and from then on this list
// changes neither. The B-24 uses it for tail values 12 and 13, the B-17 for 13 and 14. On the B-17
// a tail above 100 ends the hit before the draw, so its stabilisers take no more from tail hits
// after that.
#define FOUR_TAIL_STAB(elev, stab) {Surface(elev, 3, true), If(stab, kAtMost, 95, 1), Add(stab, 1)}

// Held to the routine's own entry test (a fuselage at most 120): otherwise every hit on a
// fuselage past 120 would call the routine on itself for both wings, whose spread comes back
// to the fuselage and calls it again, without end. The wings now go once, on the slice that
// takes the fuselage past 120.
const Profile B24 = {
    1, false, false, false, kEight, kBelowOne,
    {
        {LW, true, 1, 1, 36,
         {{1, 6, {Add(FUEL1, 1)}}, {7, 12, {Part(LGEAR, 2, kGear)}}, {13, 18, {Part(LFLAP, 5, kFlap)}},
          {19, 21, {Add(EngDmg(1), 1)}}, {22, 22, {Add(EngProp(1), 1)}}, {23, 23, {Add(EngSec(1), 2)}}},
         FOUR_LEFT_LOST_WHOLE, FOUR_LEFT_LOST_AFTER_TIP, {Piece(1), Set(LAIL), Kill(0)}},
        {LW, true, 1, 1.6f, 30,
         {{1, 3, {Part(LFLAP, 5, kFlap)}}, {4, 9, {Part(LAIL, 5, kAil, kSlice, 7)}}, {10, 12, {Add(EngDmg(0), 1)}},
          {13, 13, {Add(EngProp(0), 1)}}, {14, 14, {Add(EngSec(0), 2)}}},
         FOUR_LEFT_LOST_WHOLE, {}, {Piece(1), Set(LAIL), WingTip(LW), Kill(0)}},
        {RW, true, 1, 1, 36,
         {{1, 6, {Add(FUEL1, 1)}}, {7, 12, {Part(RGEAR, 2, kGear)}}, {13, 18, {Part(RFLAP, 5, kFlap)}},
          {19, 21, {Add(EngDmg(2), 1)}}, {22, 22, {Add(EngProp(2), 1)}}, {23, 23, {Add(EngSec(2), 2)}}},
         FOUR_RIGHT_LOST_WHOLE, FOUR_RIGHT_LOST_AFTER_TIP, {Piece(4), Set(RAIL), Kill(3)}},
        {RW, true, 1, 1.6f, 30,
         {{1, 3, {Part(RFLAP, 5, kFlap)}}, {4, 9, {Part(RAIL, 5, kAil, kSlice, 8)}}, {10, 12, {Add(EngDmg(3), 1)}},
          {13, 13, {Add(EngProp(3), 1)}}, {14, 14, {Add(EngSec(3), 2)}}},
         FOUR_RIGHT_LOST_WHOLE, {}, {Piece(4), Set(RAIL), WingTip(RW), Kill(3)}},
    },
    {FUS, 120, false, 1, {If(FUS, kAbove, 120, 2), Self(1), Self(3)}, 120,
     {Lose(kGunNose), Lose(kGunTop), Lose(kGunTail), Lose(kGunBall), Lose(kGunLeftWaist), Lose(kGunRightWaist)},
     8,
     {{1, 1, {Part(PILOT, 2, kPilot)}}, {2, 3, {Gun(kGunNose)}}, {4, 5, {Gun(kGunTop)}},
      {6, 6, {DMG_CANOPY_SILENT(Part(PILOT, 2, kPilot))}}},
     {}},
    {TAIL, 0, false, 1, {}, 0, {}, 16,
     {{1, 1, {Gun(kGunTail)}}, {2, 2, {Gun(kGunBall)}}, {3, 3, {Gun(kGunLeftWaist)}},
      {4, 4, {Gun(kGunRightWaist)}},
      {5, 6, {Add(FIN, 2), If(FIN, kAbove, 80, 1), Set(RUD)}},
      {7, 7, {Surface(RUD, 3, true, 11), If(FIN, kAtMost, 95, 1), Add(FIN, 1)}},
      {8, 9, {Add(LSTAB, 1.5f)}}, {10, 11, {Add(RSTAB, 1.5f)}},
      {12, 12, FOUR_TAIL_STAB(LELEV, LSTAB)}, {13, 13, FOUR_TAIL_STAB(RELEV, RSTAB)}},
     {If(TAIL, kAbove, 95, 4), Lose(kGunTail), Lose(kGunBall), Lose(kGunLeftWaist), Lose(kGunRightWaist),
      DMG_ELEVATOR_RULE}},
};

// ---- B-17: no scaling; the gunner stations ------------------------------------------------------------
// Gunner station k is the crew of gun k (CREW0 the top turret's, CREW4 the tail gunner's).
// The fuselage holds to the same entry test as the B-24's.
const Profile B17 = {
    1, false, false, false, kB17, kExactlyZero,
    {
        {LW, true, 0.75f, 1, 36,
         {{1, 6, {Add(FUEL1, 1)}}, {7, 12, {Part(LGEAR, 2, kGear)}}, {13, 18, {Part(LFLAP, 5, kFlap)}},
          {19, 21, {Add(EngDmg(1), 1)}}, {22, 22, {Add(EngProp(1), 1)}}, {23, 23, {Add(EngSec(1), 2)}},
          {24, 26, {Add(EngDmg(0), 1)}}, {27, 27, {Add(EngProp(0), 1)}}, {28, 28, {Add(EngSec(0), 2)}}},
         FOUR_LEFT_LOST_WHOLE, FOUR_LEFT_LOST_AFTER_TIP, {Piece(1), Set(LAIL), Kill(0)}},
        {LW, true, 0.75f, 1, 30,
         {{1, 3, {Part(LFLAP, 5, kFlap)}}, {4, 9, {Part(LAIL, 5, kAil, kSlice, 7)}}},
         FOUR_LEFT_LOST_WHOLE, {}, {Piece(1), Set(LAIL), WingTip(LW), Kill(0)}},
        {RW, true, 0.75f, 1, 36,
         {{1, 6, {Add(FUEL1, 1)}}, {7, 12, {Part(RGEAR, 2, kGear)}}, {13, 18, {Part(RFLAP, 5, kFlap)}},
          {19, 21, {Add(EngDmg(2), 1)}}, {22, 22, {Add(EngProp(2), 1)}}, {23, 23, {Add(EngSec(2), 2)}},
          {24, 26, {Add(EngDmg(3), 1)}}, {27, 27, {Add(EngProp(3), 1)}}, {28, 28, {Add(EngSec(3), 2)}}},
         FOUR_RIGHT_LOST_WHOLE, FOUR_RIGHT_LOST_AFTER_TIP, {Piece(4), Set(RAIL), Kill(3)}},
        {RW, true, 0.75f, 1, 30,
         {{1, 3, {Part(RFLAP, 5, kFlap)}}, {4, 9, {Part(RAIL, 5, kAil, kSlice, 8)}}},
         FOUR_RIGHT_LOST_WHOLE, {}, {Piece(4), Set(RAIL), WingTip(RW), Kill(3)}},
    },
    {FUS, 120, false, 1, {If(FUS, kAbove, 120, 2), Self(1), Self(3)}, 120,
     {Lose(kGunTop), Lose(kGunBall), Lose(kGunNose), Lose(kGunChin), Lose(kGunTail), Lose(kGunLeftWaist),
      Lose(kGunRightWaist)},
     20,
     {{1, 1, {DMG_CANOPY_SILENT(Add(PILOT, 2))}}, {2, 2, {Add(PILOT, 2)}}, {3, 3, {Gun(kGunTop)}},
      {4, 4, {Add(CREW0, 2)}}, {5, 5, {Gun(kGunBall)}}, {6, 6, {Add(CREW1, 2)}}, {7, 7, {Gun(kGunNose)}},
      {8, 8, {Add(CREW5, 2)}}, {9, 9, {Gun(kGunChin)}},
      {10, 10, {Add(CREW6, 2)}}},
     {}},
    {TAIL, 100, false, 1, {}, 0, {}, 20,
     {{1, 4, {Add(FIN, 2), If(FIN, kAbove, 80, 1), Set(RUD)}},
      {5, 6, {Surface(RUD, 3, true, 11), If(FIN, kAtMost, 95, 1), Add(FIN, 1)}},
      {7, 9, {Add(LSTAB, 1.5f)}}, {10, 12, {Add(RSTAB, 1.5f)}},
      {13, 13, FOUR_TAIL_STAB(LELEV, LSTAB)}, {14, 14, FOUR_TAIL_STAB(RELEV, RSTAB)},
      {15, 15, {Add(CREW4, 2)}}, {16, 16, {Add(CREW2, 2)}}, {17, 17, {Add(CREW3, 2)}},
      {18, 18, {PickGun(kGunRightWaist, kGunLeftWaist, kGunTail)}}},
     {If(TAIL, kAbove, 100, 3), Lose(kGunTail), Lose(kGunLeftWaist), Lose(kGunRightWaist), DMG_ELEVATOR_RULE}},
};

}  // namespace dmg
