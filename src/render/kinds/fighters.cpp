// The fighter kinds: the P-51's tables in full, and for every other fighter only the parts in
// which it differs (a part its table does not name is answered by the P-51's table; a part it
// names with None is not handled: a filter answers 0, the animation hands it to the cockpit).
#include "render/kinds/aircraftkinds.h"
#include "render/kinds/aircraftrows.h"
#include "sky/cockpit.h"

namespace aircraftrules {

namespace {

using namespace rows;

// ---- P-51 ------------------------------------------------------------------------------------

// Rows of the P-51 that the opaque and the damage pass share.
const Rule kP51Both[] = {
    Test("CanopyFrameMov", Eq(F::Canopy, 999), 1, 0),
    Answer("CanopyFrameMovRfl", 1),
    Answer("CanopyFrameFntRfl", 1),
    Std("Cockpit"),
    Std("GearMainBayLft"),
    Std("GearMainBayRgt"),
    Std("GearTailBay"),
    Std("GearTailStrut_Grp"),
    Test("GearMainLftWheel", Gt(F::GearLeft, 93), 1, kStd),
    Test("GearMainRgtWheel", Gt(F::GearRight, 93), 1, kStd),
    Test("GearTail_Grp", Ge(F::GearNose, 100), 1, 0),
    Test("Pilot_Grp", Eq(F::Pilot, 0), 1, kStd),
    Band("AileronL", F::LeftAileron, 40, 100),
    Band("AileronR", F::RightAileron, 40, 100),
    Band("Vstab_Grp", F::Fin, 40, 100),
    Band("HstabLft_Grp", F::LeftStab, 40, 100),
    Band("HstabRgt_Grp", F::RightStab, 40, 100),
    Band("FuseFnt_Grp", F::Fuselage, 40, 120),
    Band("WingLft_Grp", F::LeftWing, 40, 95),
    Band("WingRgt_Grp", F::RightWing, 40, 95),
    Band("WingTipLft_Grp", F::LeftWing, 40, 75),
    Band("WingTipRgt_Grp", F::RightWing, 40, 75),
    Answer("PropEffect_Grp", 1),
    Answer("PropGlare_Grp", 1),
    Answer("Oil_Grp", 1),
    Answer("Target", 1),
    Answer("Canopy_Grp", 1),
    Answer("Blood_L_Grp", 1),
    Answer("Blood_R_Grp", 1),
    Answer("Crack_Front_Grp", 1),
    Answer("Crack_L_Grp", 1),
    Answer("Crack_R_Grp", 1),
    UnitMarks("mark_US%02d_Lft_Grp"),
    UnitMarks("mark_US%02d_Rgt_Grp"),
    KillMarks("Kill%02dLft_Grp"),
    KillMarks("Kill%02dRgt_Grp"),
};

// The opaque and damage passes split FuseFntTop by fuselage damage so that they never both answer
// 3. At 20 this row answers 3 and the damage row 1, at 35 this one answers 1 and the damage row 3,
// and at 60 both answer 1. Moving the limit of 30 here means moving it in kP51Damage too, or the
// two ranges overlap or leave a gap.
const Rule kP51Opaque[] = {
    Store("HpvtLft"),
    Store("HpvtRgt"),
    Numbered(Store("RpvtLft%02d"), 3),
    Numbered(Store("RpvtRgt%02d"), 3),
    Band("ElevatorLft", F::LeftElevator, 40, 100),
    Band("ElevatorRgt", F::RightElevator, 40, 100),
    Band("Rudder_Grp", F::RudderDamage, 40, 100),
    Band("FuseAft_Grp", F::Tail, 40, 100),
    Test("FuseFntTop", Lt(F::Fuselage, 30), 3, 1),
    TestEither("GearMainLft_Grp", Eq(F::GearLeft, 100), Ge(F::LeftLeg, 100), 1, 0),
    TestEither("GearMainRgt_Grp", Eq(F::GearRight, 100), Ge(F::RightLeg, 100), 1, 0),
    PropStatic("Props_Grp", 0),
    Test("Prop3D_Grp", Lt(F::Prop0, 100), 3, 2),
    Answer("DirectionAlfa", 1),
    Answer("EngineFntNsp", 1),
    Answer("EngineBackNsp", 1),
};

// The parts named here are also named in kP51Opaque, with different numbers: the elevators and
// rudder end their band at 95 instead of 100, and Prop3D_Grp answers 2 and 3 where the opaque pass
// answers 3 and 2. The main gear rows also ask that GearCommand is not 1, so a gear value of 100
// alone is not enough for a 1 in this pass.
const Rule kP51Damage[] = {
    Band("ElevatorLft", F::LeftElevator, 40, 95),
    Band("ElevatorRgt", F::RightElevator, 40, 95),
    Band("Rudder_Grp", F::RudderDamage, 40, 95),
    Test("FuseAft_Grp", Lt(F::Tail, 40), 2, 3),
    TestBoth("FuseFntTop", Ge(F::Fuselage, 30), Lt(F::Fuselage, 50), 3, 1),
    TestBoth("GearMainLft_Grp", Ne(F::GearCommand, 1), Eq(F::GearLeft, 100), 1, 0),
    TestBoth("GearMainRgt_Grp", Ne(F::GearCommand, 1), Eq(F::GearRight, 100), 1, 0),
    Test("Prop3D_Grp", Lt(F::Prop0, 100), 2, 3),
    Std("EngineFntNsp"),
    Std("EngineBackNsp"),
};

// Glass, blood, cracks, oil and the gunsight get a constant 1 from kP51Both in the other two
// passes and have their working rows here. The gun number in a GunBlast row must agree with the
// light lists further down: the left wing is 2, 1, 0 and the right wing 5, 4, 3, the same order as
// kP51Left and kP51Right. The two ById rows carry no name, because they match on the part id.
const Rule kP51Translucent[] = {
    ById(kPartRoot, Answer(nullptr, 2)),
    ById(kPartAnglesOnly, Answer(nullptr, 2)),
    UnlessEither(Glass("CanopyFrameMovRfl"), Eq(F::Canopy, 999), Ge(F::Fuselage, 100)),
    UnlessEither(Glass("CanopyFrameFntRfl"), Eq(F::Canopy, 999), Ge(F::Fuselage, 100)),
    Unless(Glare("Canopy_Grp"), Ge(F::Fuselage, 80)),
    Overlay("Blood_L_Grp"),
    Overlay("Blood_R_Grp"),
    Overlay("Crack_Front_Grp"),
    Overlay("Crack_L_Grp"),
    Overlay("Crack_R_Grp"),
    Overlay("Oil_Grp"),
    Gunsight("Target"),
    Unless(PropDisc("PropEffect", 4, 1), Ge(F::Prop0, 100)),
    Unless(PropFade("Prop3D_Grp", 0), Ge(F::Prop0, 100)),
    GunBlast("WingLftGunExst01", 2, 1.0f),
    GunBlast("WingLftGunExst02", 1, 1.0f),
    GunBlast("WingLftGunExst03", 0, 1.0f),
    GunBlast("WingRgtGunExst01", 5, 1.0f),
    GunBlast("WingRgtGunExst02", 4, 1.0f),
    GunBlast("WingRgtGunExst03", 3, 1.0f),
};

// The first number of Door, Strut, Shock and Wheel selects the gear leg, and left is 1 while right
// is 0; the tail leg is 3. Ailerons take opposite signs because they move against each other,
// while both elevators share one sign. The canopy slide is held back at 999, which the filters
// test as a special state and not as travel: scaled like a normal value it would move the frame by
// about -13.3.
const Rule kP51Animate[] = {
    RotX("AileronL", F::Aileron, Deg(1.8f)),
    RotX("AileronR", F::Aileron, -Deg(1.8f)),
    RotX("ElevatorLft", F::Elevator, -Deg(2.2f)),
    RotX("ElevatorRgt", F::Elevator, -Deg(2.2f)),
    RotY("Rudder_Grp", F::Rudder, Deg(1.8f)),
    RotX("FlapL", F::Flap, -Deg(1.0f)),
    RotX("FlapR", F::Flap, -Deg(1.0f)),
    Unless(Slide("CanopyFrameMov", F::Canopy, 0, 0, -0.013333334f), Eq(F::Canopy, 999)),
    Door("GearMainDoorLft01", 1, 1, 14, 70, 1),
    Door("GearMainDoorRgt01", 0, 0, 14, 70, 1),
    Door("GearTailDoorLft", 3, 0, 10, 80, 1),
    Door("GearTailDoorRgt", 3, 1, 10, 80, 1),
    Strut("GearMainLftStrut_Grp", 1, 0, 102),
    Strut("GearMainRgtStrut_Grp", 0, 1, 102),
    Strut("GearTailStrut_Grp", 3, 3, 90),
    Shock("GearMainShockLft_Grp", 1),
    Shock("GearMainShockRgt_Grp", 0),
    Wheel("GearMainLftWheel", 1, 0, 1.0f),
    Wheel("GearMainRgtWheel", 0, -20, 1.0f),
    Head("PilotHead"),
    Blades("Prop3D_Grp", 0, 0),
    Disc("PropEffect_Grp", 0, 0),
    Deflect("HstabLft_Grp", F::LeftStab, 50, 0.087f, 0.045f),
    Deflect("HstabRgt_Grp", F::RightStab, 50, 0.087f, 0.045f),
    Deflect("Vstab_Grp", F::Fin, 50, 0.017f, 0.045f),
    NoseDroop("FuseFnt_Grp", 0.008726004f, 0.0034904014f),
    TailDroop("FuseAft_Grp", 0.0034904014f),
};

// Despite its name this row serves the P-38, Me 262, Fw 190 and Spitfire as well, so a change to
// its limits reaches all of them. The P-47 and the Bf 109 do not use it.
const EffectRow kP51Fuselage[] = {{"FuseCtr_Grp", Effect::Fire, F::Fuselage, 60, 1000}};

// This table ends the chain for the opaque pass, since its base is null: a part that neither row
// set names has nowhere further to go. The P-51 tables are not const because Over takes its base
// as a plain Table pointer.
Table kP51Opaque0{{RowsOf(kP51Opaque), RowsOf(kP51Both)}, nullptr, 0, DamFlag::SkipBelow3, true, true, nullptr};
// The look number is 1 here and 0 in the opaque table, and the flag is Standard in place of
// SkipBelow3. The shared rows are the same array, so an edit to kP51Both changes both passes at
// once, and through the base pointers the other fighters too.
Table kP51Damage1{{RowsOf(kP51Damage), RowsOf(kP51Both)}, nullptr, 1, DamFlag::Standard, true, true, nullptr};
// kP51Both is left out on purpose of the pass: its constant answers for the glass, overlay and
// gunsight parts would compete with the rows that handle those parts here.
Table kP51Translucent2{{RowsOf(kP51Translucent)}, nullptr, 0, DamFlag::None, false, false, nullptr};
Table kP51Animation{{RowsOf(kP51Animate)}, nullptr, 0, DamFlag::None, false, false, nullptr};

// A fighter's tables over the P-51's: the opaque pass, the damage pass, the translucent pass
// and the animation, each with the rows it shares with the other pass.
constexpr Table Over(Rules own, Rules shared, Table* base, int look, bool nspNlt) {
  // Look 0 yields SkipBelow3 and any other look yields Standard, so a caller chooses the flag
  // through the look number and cannot set the two separately.
  DamFlag dam = look == 0 ? DamFlag::SkipBelow3 : DamFlag::Standard;
  // One bool fills two neighbouring fields, and there is room for just two row sets. A kind that
  // needs a third set, such as the German marks, writes its Table out in full instead. The base is
  // stored as an address and not read here, so the order in which the tables are initialised does
  // not matter.
  return Table{{own, shared}, base, static_cast<uint8_t>(look), dam, nspNlt, nspNlt, nullptr};
}

// Rows that the kinds without these parts or rules name in both passes.
const Rule kNotFuseTopNorEngineNsp[] = {None("FuseFntTop"), None("EngineFntNsp"), None("EngineBackNsp"), None("Target")};
// Adding the German marks is not enough by itself. The P-51's shared rows also answer for the US
// marks, so those ten names per side are declined here to keep a lookup from falling through to
// them.
const Rule kGermanMarks[] = {
    UnitMarks("mark_GE%02d_Lft_Grp"),
    UnitMarks("mark_GE%02d_Rgt_Grp"),
    Numbered(None("mark_US%02d_Lft_Grp"), 10),
    Numbered(None("mark_US%02d_Rgt_Grp"), 10),
};

// ---- P-47 ------------------------------------------------------------------------------------

const Rule kP47Both[] = {
    Std("Seat"),
    Test("GearMainLft_Grp", Ge(F::GearLeft, 100), 1, 0),
    Test("GearMainRgt_Grp", Ge(F::GearRight, 100), 1, 0),
    Numbered(Answer("Kill%02dLft_Grp", 1), 20),
    Numbered(Answer("Kill%02dRgt_Grp", 1), 20),
    None("FuseFntTop"),
    None("EngineFntNsp"),
    None("EngineBackNsp"),
};
// The P-51's opaque rows already cover three numbered stores on each side, so the fourth and fifth
// are all that has to be added.
const Rule kP47Opaque[] = {
    Store("RpvtLft04"), Store("RpvtLft05"), Store("RpvtRgt04"), Store("RpvtRgt05"),
};
// The numbering runs opposite to the P-51's: guns 0 to 3 are on the right and 4 to 7 on the left.
// The names 01 to 03 therefore have to be repeated, since the P-51's row for WingLftGunExst01
// would follow gun 2, which is a right-hand gun on this kind. kP47Left and kP47Right list the same
// numbers in the same order.
const Rule kP47Translucent[] = {
    GunBlast("WingLftGunExst01", 5, 1.0f),     GunBlast("WingLftGunExst02", 6, 1.0f),
    GunBlast("WingLftGunExst03", 4, 1.0f),     GunBlast("WingRootLftGunExst04", 7, 1.0f),
    GunBlast("WingRgtGunExst01", 2, 1.0f),     GunBlast("WingRgtGunExst02", 1, 1.0f),
    GunBlast("WingRgtGunExst03", 3, 1.0f),     GunBlast("WingRootRgtGunExst04", 0, 1.0f),
};
// Ailerons, elevators, rudder, flaps, wheels and propeller are absent because the P-51's rows
// serve them unchanged. The tail surfaces start to deflect from a different limit, 75 in place of
// 50, with the same two factors.
const Rule kP47Animate[] = {
    Door("GearMainDoorLft01", 1, 1, 18, 90, 1),
    Door("GearMainDoorRgt01", 0, 0, 18, 90, 1),
    Door("GearTailDoorLft", 3, 0, 7, 110, 1),
    Door("GearTailDoorRgt", 3, 1, 7, 110, 1),
    Strut("GearMainLftStrut_Grp", 1, 0, 97),
    Strut("GearMainRgtStrut_Grp", 0, 1, 97),
    Strut("GearTailStrut_Grp", 3, 2, 70),
    Deflect("HstabLft_Grp", F::LeftStab, 75, 0.087f, 0.045f),
    Deflect("HstabRgt_Grp", F::RightStab, 75, 0.087f, 0.045f),
    Deflect("Vstab_Grp", F::Fin, 75, 0.017f, 0.045f),
    None("CanopyFrameMov"),
};
// A lookup here goes through three steps. RpvtLft04 is found in the kind's own rows, Seat in the
// rows shared with the damage pass, and HpvtLft in neither, so the P-51's opaque table answers it.
Table kP47Opaque0 = Over(RowsOf(kP47Opaque), RowsOf(kP47Both), &kP51Opaque0, 0, true);
// The own set is empty because this pass has no rows of its own. The shared gear rows still take
// the place of the P-51's damage rows, so GearMainLft_Grp depends on GearLeft reaching 100 and no
// longer on GearCommand.
Table kP47Damage1 = Over({}, RowsOf(kP47Both), &kP51Damage1, 1, true);
Table kP47Translucent2 = Over(RowsOf(kP47Translucent), {}, &kP51Translucent2, 0, false);
Table kP47Animation = Over(RowsOf(kP47Animate), {}, &kP51Animation, 0, false);

// ---- P-38 ------------------------------------------------------------------------------------

const Rule kP38Both[] = {
    Answer("CanopyMovingCtrRfl", 1),
    Answer("CanopyMovingLftRfl", 1),
    Answer("CanopyMovingRgtRfl", 1),
    None("CanopyFrameMov"),
    None("CanopyFrameFntRfl"),
    Std("Seat"),
    Std("FlapBayLft01"),
    Std("FlapBayLft02"),
    Std("FlapBayRgt01"),
    Std("FlapBayRgt02"),
    Test("GearNose_Grp", Ge(F::GearNose, 100), 1, 0),
    Test("GearMainLft_Grp", Ge(F::GearLeft, 100), 1, 0),
    Test("GearMainRgt_Grp", Ge(F::GearRight, 100), 1, 0),
    None("GearTail_Grp"),
    None("GearTailBay"),
    None("GearTailStrut_Grp"),
    UnlessBoth(Band("HstbCtr_Grp", F::StabSum, 40, 200), Ge(F::LeftWing, 100), Ge(F::RightWing, 100)),
    PropStatic("PropsLft_Grp", 0),
    PropStatic("PropsRgt_Grp", 1),
    Answer("PropEffectL_Grp", 1),
    Answer("PropEffectR_Grp", 1),
    Answer("PropGlareLft01_Grp", 1),
    Answer("PropGlareRgt01_Grp", 1),
    Std("GearMainLftWheel"),
    Std("GearMainRgtWheel"),
    UnitMarks("Lftmark_US%02d_Lft_Grp"),
    UnitMarks("Lftmark_US%02d_Rgt_Grp"),
    UnitMarks("Rgtmark_US%02d_Lft_Grp"),
    UnitMarks("Rgtmark_US%02d_Rgt_Grp"),
    Numbered(None("mark_US%02d_Lft_Grp"), 10),
    Numbered(None("mark_US%02d_Rgt_Grp"), 10),
};
// Flaps answer 1 in both passes while retracted; once Flap is above 0 this pass answers 3 and the
// damage pass 2. The left propeller reads Prop0 and the right Prop1, so losing one leaves the
// other as it was. The numbered HpvtLft and HpvtRgt stores replace the P-51's plain names, which
// are declined so that they do not fall through.
const Rule kP38Opaque[] = {
    Test("GearMainDoorLft", Lt(F::GearLeft, 100), 1, 0),
    Test("GearMainDoorRgt", Lt(F::GearRight, 100), 1, 0),
    Test("FlapLft_Grp", Le(F::Flap, 0), 1, 3),
    Test("FlapLft02_Grp", Le(F::Flap, 0), 1, 3),
    Test("FlapRgt_Grp", Le(F::Flap, 0), 1, 3),
    Test("FlapRgt02_Grp", Le(F::Flap, 0), 1, 3),
    Test("Prop3DLft_Grp", Lt(F::Prop0, 100), 3, 1),
    Test("Prop3DRgt_Grp", Lt(F::Prop1, 100), 3, 1),
    Numbered(Store("RpvtLft%02d"), 5),
    Numbered(Store("RpvtRgt%02d"), 5),
    Store("HpvtLft02"), Store("HpvtLft04"), Store("HpvtRgt02"), Store("HpvtRgt04"),
    None("HpvtLft"), None("HpvtRgt"),
    None("FuseFntTop"), None("Target"), None("EngineFntNsp"), None("EngineBackNsp"),
};
// The propeller rows complement the opaque ones. With Prop0 at 99 the left one answers 3 in the
// opaque pass and 1 here; at 100 the opaque pass answers 1 and this one 3. Changing one limit
// without the other would let both passes give 3, or neither.
const Rule kP38Damage[] = {
    Test("FlapLft_Grp", Le(F::Flap, 0), 1, 2),
    Test("FlapLft02_Grp", Le(F::Flap, 0), 1, 2),
    Test("FlapRgt_Grp", Le(F::Flap, 0), 1, 2),
    Test("FlapRgt02_Grp", Le(F::Flap, 0), 1, 2),
    Test("Prop3DLft_Grp", Lt(F::Prop0, 100), 1, 3),
    Test("Prop3DRgt_Grp", Lt(F::Prop1, 100), 1, 3),
    None("FuseFntTop"), None("Target"), None("EngineFntNsp"), None("EngineBackNsp"),
};
// Each disc and each fade is guarded by the damage of its own propeller, as in the filters. Gun 0
// in the centre has its blast here but stands in neither kP38Left nor kP38Right, so no light row
// lists it; guns 1 to 4 appear in both places.
const Rule kP38Translucent[] = {
    UnlessEither(Glass("CanopyMovingCtrRfl"), Eq(F::Canopy, 999), Ge(F::Fuselage, 100)),
    UnlessEither(Glass("CanopyMovingLftRfl"), Eq(F::Canopy, 999), Ge(F::Fuselage, 100)),
    UnlessEither(Glass("CanopyMovingRgtRfl"), Eq(F::Canopy, 999), Ge(F::Fuselage, 100)),
    Unless(PropDisc("PropEffectL", 3, 1), Ge(F::Prop0, 100)),
    Unless(PropDisc("PropEffectR", 3, 1), Ge(F::Prop1, 100)),
    Unless(PropFade("PropsLft_Grp", 0), Ge(F::Prop0, 100)),
    Unless(PropFade("PropsRgt_Grp", 1), Ge(F::Prop1, 100)),
    Test("WingLft_Grp", Ge(F::LeftWing, 80), 1, 0),
    Test("WingRgt_Grp", Ge(F::RightWing, 80), 1, 0),
    GunBlast("FuseCtrGunExst", 0, 1.7f),
    GunBlast("FuseCtrGunExstFntLft", 2, 1.0f),
    GunBlast("FuseCtrGunExstAftLft", 1, 1.0f),
    GunBlast("FuseCtrGunExstFntRgt", 3, 1.0f),
    GunBlast("FuseCtrGunExstAftRgt", 4, 1.0f),
    None("Target"),
};
// One elevator replaces the P-51's pair and two rudders replace its single one, so the old names
// are declined. Gear leg 2 is the nose leg, and the tail leg's rows are declined with it. In the
// Blades and Disc rows the first number is the propeller and the last differs between left and
// right. The flap slides scale with Flap: at 50 the inner pair has moved -1.0 and the outer pair
// -0.9.
const Rule kP38Animate[] = {
    RotX("Elevator", F::Elevator, -Deg(2.2f)),
    None("ElevatorLft"), None("ElevatorRgt"),
    RotX("FlapLft02", F::Flap, -Deg(1.0f)),
    RotX("FlapRgt02", F::Flap, -Deg(1.0f)),
    Slide("FlapMovingLft01_Grp", F::Flap, 0, 0, -0.02f),
    Slide("FlapMovingRgt01_Grp", F::Flap, 0, 0, -0.02f),
    Slide("FlapMovingLft02_Grp", F::Flap, 0, 0, -0.018f),
    Slide("FlapMovingRgt02_Grp", F::Flap, 0, 0, -0.018f),
    RotY("RudderLft", F::Rudder, Deg(1.8f)),
    RotY("RudderRgt", F::Rudder, Deg(1.8f)),
    None("Rudder_Grp"),
    Door("GearMainDoorLft01", 1, 0, 18, 90, 0),
    Door("GearMainDoorLft02", 1, 1, 18, 90, 0),
    Door("GearMainDoorRgt01", 0, 1, 18, 90, 0),
    Door("GearMainDoorRgt02", 0, 0, 18, 90, 0),
    Door("GearNoseDoor", 2, 0, 18, 90, 0),
    Strut("GearMainLftStrut_Grp", 1, 2, 140),
    Strut("GearMainRgtStrut_Grp", 0, 2, 140),
    Strut("GearNoseStrut_Grp", 2, 2, 125),
    Shock("GearNoseShock_Grp", 2),
    Wheel("GearMainLftWheel", 1, 0, 1.2f),
    Wheel("GearMainRgtWheel", 0, 10, 1.2f),
    Wheel("GearNoseWheel", 2, 20, 1.2f),
    Blades("Prop3D_Grp", 0, 1),
    Blades("Prop3DLft_Grp", 0, 1),
    Blades("Prop3DRgt_Grp", 1, 0),
    Disc("PropEffect", 0, 1),
    Disc("PropEffectL", 0, 1),
    Disc("PropEffectR", 1, 0),
    None("PropEffect_Grp"),
    None("GearTailDoorLft"), None("GearTailDoorRgt"), None("GearTailStrut_Grp"),
    None("CanopyFrameMov"), None("FuseFnt_Grp"), None("FuseAft_Grp"),
};
// The None rows in the shared set matter as much as the others: without them GearTail_Grp, for
// one, would reach the P-51's row and be judged by GearNose, which on this kind belongs to the
// nose leg.
Table kP38Opaque0 = Over(RowsOf(kP38Opaque), RowsOf(kP38Both), &kP51Opaque0, 0, true);
Table kP38Damage1 = Over(RowsOf(kP38Damage), RowsOf(kP38Both), &kP51Damage1, 1, true);
Table kP38Translucent2 = Over(RowsOf(kP38Translucent), {}, &kP51Translucent2, 0, false);
Table kP38Animation = Over(RowsOf(kP38Animate), {}, &kP51Animation, 0, false);

// ---- Spitfire --------------------------------------------------------------------------------

const Rule kSpitfireBoth[] = {
    Std("GearMainLftWheel"),
    Std("GearMainRgtWheel"),
    Test("GearMainLft_Grp", Ge(F::GearLeft, 100), 1, 0),
    Test("GearMainRgt_Grp", Ge(F::GearRight, 100), 1, 0),
    Band("GearTail_Grp", F::NoseLeg, 40, 100),
    Answer("SlatLft_Grp", 1),
    Answer("SlatRgt_Grp", 1),
};
// HpvtCtr is added, and the P-51's three numbered stores per side are declined. HpvtLft and
// HpvtRgt are not named, so the P-51's store rows still answer them.
const Rule kSpitfireOpaque[] = {
    Store("HpvtCtr"),
    Numbered(None("RpvtLft%02d"), 3),
    Numbered(None("RpvtRgt%02d"), 3),
};
const Rule kSpitfireDamage[] = {
    Test("GearNoseStrut_Grp", Ge(F::GearRight, 100), 1, 0),
};
// The propeller fade is tied to Props_Grp instead of Prop3D_Grp, and the latter is declined
// because the P-51's fade for it would otherwise still be found. Guns 4 and 5 carry the larger
// factor of 1.7. The numbers per wing, 4, 1, 0 and 5, 2, 3, have to stay in step with the
// Spitfire's light lists.
const Rule kSpitfireTranslucent[] = {
    Unless(PropDisc("PropEffect", 4, 0), Ge(F::Prop0, 100)),
    Unless(PropFade("Props_Grp", 0), Ge(F::Prop0, 100)),
    None("Prop3D_Grp"),
    GunBlast("WingLftGunExst01", 4, 1.7f),
    GunBlast("WingLftGunExst02", 1, 1.0f),
    GunBlast("WingLftGunExst03", 0, 1.0f),
    GunBlast("WingRgtGunExst01", 5, 1.7f),
    GunBlast("WingRgtGunExst02", 2, 1.0f),
    GunBlast("WingRgtGunExst03", 3, 1.0f),
    None("Target"),
};
// Each main strut has two rows, the Strut row and a turn about Y driven by the same gear value. At
// a gear value of 100 the turn is 9 degrees, negative on the left and positive on the right, so
// the legs stay mirror images. The main gear doors and shocks are declined, which keeps the P-51's
// rows from answering for them.
const Rule kSpitfireAnimate[] = {
    Strut("GearMainLftStrut_Grp", 1, 1, 115),
    RotY("GearMainLftStrut_Grp", F::GearLeft, -Deg(0.09f)),
    Strut("GearMainRgtStrut_Grp", 0, 0, 115),
    RotY("GearMainRgtStrut_Grp", F::GearRight, Deg(0.09f)),
    None("GearMainDoorLft01"), None("GearMainDoorRgt01"), None("GearTailDoorLft"), None("GearTailDoorRgt"),
    None("GearTailStrut_Grp"), None("GearMainShockLft_Grp"), None("GearMainShockRgt_Grp"),
    None("CanopyFrameMov"), None("FuseFnt_Grp"), None("FuseAft_Grp"),
};
// Written out because it joins three row sets. It also differs from the damage table in the two
// flags after the DamFlag, which are false here and true there, so the two tables cannot be filled
// from one common setting.
Table kSpitfireOpaque0{{RowsOf(kSpitfireOpaque), RowsOf(kSpitfireBoth), RowsOf(kNotFuseTopNorEngineNsp)},
                       &kP51Opaque0, 0, DamFlag::SkipBelow3, false, false, nullptr};
Table kSpitfireDamage1{{RowsOf(kSpitfireDamage), RowsOf(kSpitfireBoth), RowsOf(kNotFuseTopNorEngineNsp)},
                       &kP51Damage1, 1, DamFlag::Standard, true, true, nullptr};
Table kSpitfireTranslucent2 = Over(RowsOf(kSpitfireTranslucent), {}, &kP51Translucent2, 0, false);
Table kSpitfireAnimation = Over(RowsOf(kSpitfireAnimate), {}, &kP51Animation, 0, false);

// ---- Bf 109 ----------------------------------------------------------------------------------

const Rule kBf109Both[] = {
    Test("GearMainLftWheel", Ge(F::GearLeft, 88), 1, kStd),
    Test("GearMainRgtWheel", Ge(F::GearRight, 88), 1, kStd),
    None("GearTail_Grp"),
    Answer("Me109_Swastika_Lft_Grp", 1),
    Answer("Me109_Swastika_Rgt_Grp", 1),
    Answer("SlatLft_Grp", 1),
    Answer("SlatRgt_Grp", 1),
    None("FuseFntTop"), None("EngineFntNsp"), None("EngineBackNsp"), None("Target"),
};
// The store under the centre replaces the P-51's wing stores, all of which are declined. The gear
// rows test for exactly 100 while the damage rows test for 100 or more, so the two passes agree up
// to 100 and part above it.
const Rule kBf109Opaque[] = {
    Store("HpvtCtr"),
    None("HpvtLft"), None("HpvtRgt"),
    Numbered(None("RpvtLft%02d"), 3),
    Numbered(None("RpvtRgt%02d"), 3),
    Test("GearMainLft_Grp", Eq(F::GearLeft, 100), 1, 0),
    Test("GearMainRgt_Grp", Eq(F::GearRight, 100), 1, 0),
};
// Declining Crack_Front_Grp here turns its answer into 0 in this pass alone; the opaque pass still
// gets the P-51's constant 1.
const Rule kBf109Damage[] = {
    Test("GearMainLft_Grp", Ge(F::GearLeft, 100), 1, 0),
    Test("GearMainRgt_Grp", Ge(F::GearRight, 100), 1, 0),
    None("Crack_Front_Grp"),
};
// Gun 0 fires through the centre, 1 and 3 on the left, 2 and 4 on the right. This is the one
// division besides the Fw 190's that fills the centre light row. The disc and blasts replace P-51
// rows where names coincide, as with WingLftGunExst02, which would otherwise follow gun 1.
const Rule kBf109Translucent[] = {
    Unless(PropDisc("PropEffect", 3, 0), Ge(F::Prop0, 100)),
    GunBlast("FuseCtrGunExst", 0, 2.2f),
    GunBlast("FuseFntGunExstLft", 1, 1.4f),
    GunBlast("FuseFntGunExstRgt", 2, 1.4f),
    GunBlast("WingLftGunExst02", 3, 1.7f),
    GunBlast("WingRgtGunExst02", 4, 1.7f),
    None("Target"),
};
// The inner flap is split, and its top half turns a little less than its bottom half: at a Flap
// value of 40 the bottom is at 40 degrees and the top at 36. The tail strut has no travel value of
// its own and slides with GearRight, reaching 0.5 and 0.3 at 100. Nose and tail droop use the
// P-51's amounts with the sign turned round, and the fin has FinDeflect instead of Deflect.
const Rule kBf109Animate[] = {
    RotX("FlapLft02", F::Flap, -Deg(1.0f)),
    RotX("FlapLft01Bot", F::Flap, -Deg(1.0f)),
    RotX("FlapRgt02", F::Flap, -Deg(1.0f)),
    RotX("FlapRgt01Bot", F::Flap, -Deg(1.0f)),
    RotX("FlapLft01Top", F::Flap, -Deg(0.9f)),
    RotX("FlapRgt01Top", F::Flap, -Deg(0.9f)),
    None("FlapL"), None("FlapR"),
    Slats("SlatLft"),
    Slats("SlatRgt"),
    Wheel("GearMainLftWheel", 1, 30, 1.0f),
    Wheel("GearMainRgtWheel", 0, 0, 1.0f),
    Strut("GearMainLftStrut_Grp", 1, 1, 88),
    Strut("GearMainRgtStrut_Grp", 0, 0, 90),
    Slide("GearTailStrut_Grp", F::GearRight, 0, 0.005f, 0.003f),
    None("GearMainDoorLft01"), None("GearMainDoorRgt01"), None("GearTailDoorLft"), None("GearTailDoorRgt"),
    FinDeflect("Vstab_Grp", 75, Deg(0.5f)),
    NoseDroop("FuseFnt_Grp", -0.008726004f, -0.0034904014f),
    TailDroop("FuseAft_Grp", -0.0034904014f),
    None("CanopyFrameMov"),
};
// The shared set replaces the P-51's wheel rows with an earlier limit. At a GearLeft of 90 the
// wheel answers 1 here, where the P-51's test for more than 93 would still have given kStd.
Table kBf109Opaque0{{RowsOf(kBf109Opaque), RowsOf(kBf109Both), RowsOf(kGermanMarks)},
                    &kP51Opaque0, 0, DamFlag::SkipBelow3, true, true, nullptr};
Table kBf109Damage1{{RowsOf(kBf109Damage), RowsOf(kBf109Both), RowsOf(kGermanMarks)},
                    &kP51Damage1, 1, DamFlag::Standard, true, true, nullptr};
Table kBf109Translucent2 = Over(RowsOf(kBf109Translucent), {}, &kP51Translucent2, 0, false);
Table kBf109Animation = Over(RowsOf(kBf109Animate), {}, &kP51Animation, 0, false);

// ---- Fw 190 ----------------------------------------------------------------------------------

const Rule kFw190Both[] = {
    Test("GearMainLftWheel", Ge(F::GearLeft, 100), 1, kStd),
    Test("GearMainRgtWheel", Ge(F::GearRight, 100), 1, kStd),
    Test("GearMainLft_Grp", Ge(F::GearLeft, 100), 1, 0),
    Test("GearMainRgt_Grp", Ge(F::GearRight, 100), 1, 0),
    StdDraw("GearTailBay"),
    StdDraw("GearTailStrut_Grp"),
    Answer("GearTail_Grp", 3),
    Test("GearMainDoorLft02", Ge(F::GearLeft, 100), 1, 0),
    Test("GearMainDoorRgt02", Ge(F::GearRight, 100), 1, 0),
    TestEither("50CalLft02", Eq(F::Loadout, 8), Eq(F::Loadout, 9), 1, 0),
    TestEither("50CalRgt02", Eq(F::Loadout, 8), Eq(F::Loadout, 9), 1, 0),
    Answer("Fw190_Swastika_Lft_Grp", 1),
    Answer("Fw190_Swastika_Rgt_Grp", 1),
    Numbered(Answer("Kill%02dLft_Grp", 1), 20),
    Numbered(Answer("Kill%02dRgt_Grp", 1), 20),
    None("FuseFntTop"), None("EngineFntNsp"), None("EngineBackNsp"), None("Target"),
};
// The front fuselage band ends at 100 in this pass. The damage pass has no such row and falls back
// to the P-51's shared band, which runs to 120, so at a value of 110 the two passes are on
// different sides of their upper limit.
const Rule kFw190Opaque[] = {
    Store("HpvtCtr"),
    Numbered(None("RpvtLft%02d"), 3),
    Numbered(None("RpvtRgt%02d"), 3),
    Band("FuseFnt_Grp", F::Fuselage, 40, 100),
};
// The gun numbers are not contiguous: 7 has no row, and the outermost right gun is 8. Do not
// renumber them to close the gap without changing kFw190Left, kFw190Centre and kFw190Right, which
// hold the same numbers.
const Rule kFw190Translucent[] = {
    Unless(PropDisc("PropEffect", 3, 0), Ge(F::Prop0, 100)),
    GunBlast("WingLftGunExst01", 3, 1.7f),
    GunBlast("WingLftGunExst02", 2, 1.7f),
    GunBlast("WingLftGunExst03", 6, 2.2f),
    GunBlast("WingRgtGunExst01", 1, 1.7f),
    GunBlast("WingRgtGunExst02", 0, 1.7f),
    GunBlast("WingRgtGunExst03", 8, 2.2f),
    GunBlast("FuseFntGunExstLft", 4, 1.4f),
    GunBlast("FuseFntGunExstRgt", 5, 1.4f),
    None("Target"),
};
// The flaps are turned as whole groups, so FlapL and FlapR are declined. The main wheels have a
// factor of 0.66 against the P-51's 1.0, and the struts have slightly different angles, 80 on the
// left and 82 on the right. As on the Bf 109 the tail strut slides with GearRight, but its last
// component is a third as large: 0.1 at a gear value of 100.
const Rule kFw190Animate[] = {
    RotX("FlapLft_Grp", F::Flap, -Deg(1.0f)),
    RotX("FlapRgt_Grp", F::Flap, -Deg(1.0f)),
    None("FlapL"), None("FlapR"),
    Wheel("GearMainLftWheel", 1, 0, 0.66f),
    Wheel("GearMainRgtWheel", 0, -20, 0.66f),
    Strut("GearMainLftStrut_Grp", 1, 0, 80),
    Strut("GearMainRgtStrut_Grp", 0, 1, 82),
    Slide("GearTailStrut_Grp", F::GearRight, 0, 0.005f, 0.001f),
    None("GearMainDoorLft01"), None("GearMainDoorRgt01"), None("GearTailDoorLft"), None("GearTailDoorRgt"),
    None("CanopyFrameMov"), None("FuseFnt_Grp"), None("FuseAft_Grp"),
};
Table kFw190Opaque0{{RowsOf(kFw190Opaque), RowsOf(kFw190Both), RowsOf(kGermanMarks)},
                    &kP51Opaque0, 0, DamFlag::SkipBelow3, false, false, nullptr};
// There are no rows for this pass alone, so the set shared with the opaque pass comes first, then
// the marks. The elevators, rudder and rear fuselage are answered by the P-51's damage rows.
Table kFw190Damage1{{RowsOf(kFw190Both), RowsOf(kGermanMarks)},
                    &kP51Damage1, 1, DamFlag::Standard, true, true, nullptr};
Table kFw190Translucent2 = Over(RowsOf(kFw190Translucent), {}, &kP51Translucent2, 0, false);
Table kFw190Animation = Over(RowsOf(kFw190Animate), {}, &kP51Animation, 0, false);

// ---- Me 262 ----------------------------------------------------------------------------------

const Rule kMe262Both[] = {
    None("Props_Grp"), None("Prop3D_Grp"), None("PropEffect_Grp"), None("PropGlare_Grp"),
    None("CanopyFrameMov"),
    Std("GearMainLftWheel"),
    Std("GearMainRgtWheel"),
    Test("GearMainLft_Grp", Ge(F::GearLeft, 100), 1, 0),
    Test("GearMainRgt_Grp", Ge(F::GearRight, 100), 1, 0),
    Test("GearMainLftStrut_Grp", Ge(F::GearLeft, 100), 1, 0),
    Test("GearMainRgtStrut_Grp", Ge(F::GearRight, 100), 1, 0),
    Test("GearNose_Grp", Ge(F::GearNose, 100), 1, 0),
    Answer("Me262_Swastika_Lft_Grp", 1),
    Answer("Me262_Swastika_Rgt_Grp", 1),
    None("FuseFntTop"), None("EngineFntNsp"), None("EngineBackNsp"), None("Target"),
};
// The slats have no value of their own and follow Flap: at 0 both passes answer 1, and above 0
// this pass answers 3 and the damage pass 2. The numbered stores go up to 12 on each side, which
// takes in the three names the P-51 has. The nose strut follows fuselage damage, but only until
// GearNose reaches 100.
const Rule kMe262Opaque[] = {
    Store("HpvtLft01"), Store("HpvtRgt01"), Store("HpvtLft01_Mount"), Store("HpvtRgt01_Mount"),
    Numbered(Store("RpvtLft%02d"), 12),
    Numbered(Store("RpvtRgt%02d"), 12),
    Unless(Band("GearNoseStrut_Grp", F::Fuselage, 40, 120), Ge(F::GearNose, 100)),
    Test("SlatLft01_Grp", Le(F::Flap, 0), 1, 3),
    Test("SlatLft02_Grp", Le(F::Flap, 0), 1, 3),
    Test("SlatRgt01_Grp", Le(F::Flap, 0), 1, 3),
    Test("SlatRgt02_Grp", Le(F::Flap, 0), 1, 3),
};
// The nose strut is tested differently from the opaque pass: either the right main leg or the nose
// leg at 100 is enough for a 1, and fuselage damage plays no part.
const Rule kMe262Damage[] = {
    TestEither("GearNoseStrut_Grp", Ge(F::GearRight, 100), Ge(F::GearNose, 100), 1, 0),
    Test("SlatLft01_Grp", Le(F::Flap, 0), 1, 2),
    Test("SlatLft02_Grp", Le(F::Flap, 0), 1, 2),
    Test("SlatRgt01_Grp", Le(F::Flap, 0), 1, 2),
    Test("SlatRgt02_Grp", Le(F::Flap, 0), 1, 2),
};
// Each exhaust stops at 95 damage of the wing on its side. With no propeller, the P-51's disc and
// fade are declined; if those None rows were dropped, the lookup would reach them again.
const Rule kMe262Translucent[] = {
    Unless(JetWash("EngineExstLft1"), Ge(F::LeftWing, 95)),
    Unless(JetWash("EngineExstRgt1"), Ge(F::RightWing, 95)),
    GunBlast("FuseCtrGunExstFntLft", 1, 2.2f),
    GunBlast("FuseCtrGunExstAftLft", 0, 2.2f),
    GunBlast("FuseCtrGunExstFntRgt", 2, 2.2f),
    GunBlast("FuseCtrGunExstAftRgt", 3, 2.2f),
    None("PropEffect"), None("Prop3D_Grp"), None("Target"),
};
// The ailerons have the opposite signs to the P-51's, so these rows must not be removed as
// duplicates. Slats and flaps are all driven by Flap but slide in opposite directions: at 50 the
// inner slats are at 0.5 and the flap groups at -0.4. The nose door turns 1.1 degrees per unit,
// which makes 110 degrees at a GearNose of 100. The canopy uses CanopySlide in place of a plain
// Slide.
const Rule kMe262Animate[] = {
    RotX("AileronL", F::Aileron, -Deg(1.8f)),
    RotX("AileronR", F::Aileron, Deg(1.8f)),
    RotX("FlapLft02", F::Flap, -Deg(1.0f)),
    RotX("FlapRgt02", F::Flap, -Deg(1.0f)),
    Slide("FlapLft_Grp", F::Flap, 0, 0, -0.008f),
    Slide("FlapLft02_Grp", F::Flap, 0, 0, -0.008f),
    Slide("FlapRgt_Grp", F::Flap, 0, 0, -0.008f),
    Slide("FlapRgt02_Grp", F::Flap, 0, 0, -0.008f),
    Slide("SlatLft01", F::Flap, 0, 0, 0.01f),
    Slide("SlatRgt01", F::Flap, 0, 0, 0.01f),
    Slide("SlatLft02", F::Flap, 0, 0, 0.005f),
    Slide("SlatRgt02", F::Flap, 0, 0, 0.005f),
    CanopySlide("CanopyMoving"),
    Door("GearMainDoorLft01", 1, 1, 18, 90, 1),
    Door("GearMainDoorRgt01", 0, 0, 18, 90, 1),
    Door("GearNoseDoorRgt", 2, 1, 18, 90, 1),
    RotX("GearNoseDoor", F::GearNose, Deg(1.1f)),
    Strut("GearMainLftStrut_Grp", 1, 0, 95),
    Strut("GearMainRgtStrut_Grp", 0, 1, 95),
    Strut("GearNoseStrut_Grp", 2, 2, 125),
    Shock("GearNoseShock_Grp", 2),
    Wheel("GearMainLftWheel", 1, 0, 1.2f),
    Wheel("GearMainRgtWheel", 0, 10, 1.2f),
    Wheel("GearNoseWheel", 2, 20, 1.2f),
    None("PilotHead"), None("Prop3D_Grp"), None("PropEffect_Grp"),
    None("HstabLft_Grp"), None("HstabRgt_Grp"), None("Vstab_Grp"),
    None("FuseFnt_Grp"), None("FuseAft_Grp"),
};
// The shared set declines the P-51's propeller parts for this pass and the damage pass together.
// The translucent and animation tables do not include that set, which is why they repeat the
// propeller None rows for themselves.
Table kMe262Opaque0{{RowsOf(kMe262Opaque), RowsOf(kMe262Both), RowsOf(kGermanMarks)},
                    &kP51Opaque0, 0, DamFlag::SkipBelow3, true, true, nullptr};
Table kMe262Damage1{{RowsOf(kMe262Damage), RowsOf(kMe262Both), RowsOf(kGermanMarks)},
                    &kP51Damage1, 1, DamFlag::Standard, true, true, nullptr};
Table kMe262Translucent2 = Over(RowsOf(kMe262Translucent), {}, &kP51Translucent2, 0, false);
Table kMe262Animation = Over(RowsOf(kMe262Animate), {}, &kP51Animation, 0, false);

// ---- Draw data -------------------------------------------------------------------------------

const int32_t kP51Left[] = {2, 1, 0}, kP51Right[] = {5, 4, 3};
// The three rows stand for left, centre and right, and the position in the array is what tells
// them apart, so a side without guns keeps an empty row. The gun list is a bare pointer with its
// length beside it: when a gun is added to or taken from a list, the count has to change as well,
// or the list is read short or past its end.
const LightRow kP51Lights[3] = {{kP51Left, 3, {0, 0, 4, 1}, "WingLftGunExst02"},
                                {nullptr, 0, {0, 0, 0, 0}, nullptr},
                                {kP51Right, 3, {0, 0, 4, 1}, "WingRgtGunExst02"}};
// The order is front gun, then rear gun, on both sides. Gun 0 is in neither list.
const int32_t kP38Left[] = {2, 1}, kP38Right[] = {3, 4};
// The two sides hang on the front guns and are mirrored by the sign of the first component, -2 on
// the left and 2 on the right.
const LightRow kP38Lights[3] = {{kP38Left, 2, {-2, 0, 0, 1}, "FuseCtrGunExstFntLft"},
                                {nullptr, 0, {0, 0, 0, 0}, nullptr},
                                {kP38Right, 2, {2, 0, 0, 1}, "FuseCtrGunExstFntRgt"}};
// The order follows the blast rows 01, 02, 03 and then the wing root gun, with the left wing
// holding the higher numbers.
const int32_t kP47Left[] = {5, 6, 4, 7}, kP47Right[] = {2, 1, 3, 0};
const LightRow kP47Lights[3] = {{kP47Left, 4, {0, 0, 1.5f, 1}, "WingLftGunExst01"},
                                {nullptr, 0, {0, 0, 0, 0}, nullptr},
                                {kP47Right, 4, {0, 0, 1.5f, 1}, "WingRgtGunExst01"}};
// The pairs join one fuselage gun and one wing gun on the same side: 1 and 3 on the left, 2 and 4
// on the right. The centre gun stands alone.
const int32_t kBf109Left[] = {1, 3}, kBf109Centre[] = {0}, kBf109Right[] = {2, 4};
const LightRow kBf109Lights[3] = {{kBf109Left, 2, {-3, 0.6f, 0.6f, 1}, "FuseFntGunExstLft"},
                                  {kBf109Centre, 1, {0, 0.6f, 1, 1}, "FuseCtrGunExst"},
                                  {kBf109Right, 2, {3, 0.6f, 0.6f, 1}, "FuseFntGunExstLft"}};
// All four guns are in the fuselage, yet they are divided by side, two to the left and two to the
// right, so the centre row stays empty.
const int32_t kMe262Left[] = {1, 0}, kMe262Right[] = {2, 3};
const LightRow kMe262Lights[3] = {{kMe262Left, 2, {-2, 0, 2, 1}, "FuseCtrGunExstFntLft"},
                                  {nullptr, 0, {0, 0, 0, 0}, nullptr},
                                  {kMe262Right, 2, {2, 0, 2, 1}, "FuseCtrGunExstFntRgt"}};
// The two fuselage guns, 4 and 5, form the centre group together, leaving three wing guns on each
// side. All eight blast rows are covered by the three lists.
const int32_t kFw190Left[] = {3, 2, 6}, kFw190Centre[] = {4, 5}, kFw190Right[] = {1, 0, 8};
const LightRow kFw190Lights[3] = {{kFw190Left, 3, {0, -0.5f, 2, 1}, "WingLftGunExst03"},
                                  {kFw190Centre, 2, {0.2f, 3, 1, 1}, "FuseFntGunExstLft"},
                                  {kFw190Right, 3, {0, -0.5f, 2, 1}, "WingRgtGunExst03"}};
// Both lists begin with the gun that has the 1.7 blast factor, 4 on the left and 5 on the right,
// and the light rows are anchored to those same parts.
const int32_t kSpitfireLeft[] = {4, 1, 0}, kSpitfireRight[] = {5, 2, 3};
const LightRow kSpitfireLights[3] = {{kSpitfireLeft, 3, {0, 0, 4, 1}, "WingLftGunExst01"},
                                     {nullptr, 0, {0, 0, 0, 0}, nullptr},
                                     {kSpitfireRight, 3, {0, 0, 4, 1}, "WingRgtGunExst01"}};

// Used for the Bf 109. The two fires depend on separate values, so with Fuselage at 70 and Tail at
// 20 only the first is within its limits, and both can be within them at once.
const EffectRow kP51AndTailFires[] = {
    {"FuseCtr_Grp", Effect::Fire, F::Fuselage, 60, 1000},
    {"FuseAft_Grp", Effect::Fire, F::Tail, 60, 1000},
};

// The first two channels of each colour take one value and the third takes its own, which allows a
// slight blue tint with two arguments per colour. The first two arguments 0.4 and 0.45 become 0.4,
// 0.4, 0.45, 1.
constexpr GXMaterial Body(float a0, float a2, float d0, float d2, float s0, float s2, float power) {
  // The fourth colour is all zero for every fighter, and power is passed on unchanged.
  return {{a0, a0, a2, 1.0f}, {d0, d0, d2, 1.0f}, {s0, s0, s2, 1.0f}, {0, 0, 0, 0}, power};
}

// The three filter tables must stand in the order opaque, damage, translucent, with the animation
// table apart. The P-47 differs from the rest: its effect lists are empty and it uses
// PartListWithFireFlag, whereas the others name their effects in rows. The kind numbers jump from
// 0x1005 to 0x100c, so an entry's position says nothing about its number. Numbers must stay
// unique, since a second entry with the same one would never be reached.
const AircraftKindSpec kFighters[] = {
    {0x1000, Body(0.4f, 0.45f, 0.6f, 0.7f, 0.6f, 0.5f, 75), kP51Lights, 0.2f, true,
     {&kP51Opaque0, &kP51Damage1, &kP51Translucent2}, &kP51Animation, CockpitAnimateP51, true,
     {EffectsOf(kWingFires), EffectsOf(kP51Fuselage), EffectsOf(kSmokeTrails)}, EffectMode::Rows},
    {0x1001, Body(0.4f, 0.5f, 0.6f, 0.7f, 0.5f, 0.4f, 100), kP38Lights, 0.08f, true,
     {&kP38Opaque0, &kP38Damage1, &kP38Translucent2}, &kP38Animation, CockpitAnimateP38, true,
     {EffectsOf(kWingFires), EffectsOf(kP51Fuselage), EffectsOf(kSmokeTrails)}, EffectMode::Rows},
    {0x1002, Body(0.3f, 0.3f, 0.64f, 0.74f, 0.6f, 0.5f, 75), kP47Lights, 0.2f, true,
     {&kP47Opaque0, &kP47Damage1, &kP47Translucent2}, &kP47Animation, CockpitAnimateP47, true,
     {}, EffectMode::PartListWithFireFlag},
    {0x1003, Body(0.5f, 0.5f, 0.64f, 0.64f, 0.77f, 0.7f, 100), kBf109Lights, 0.1f, true,
     {&kBf109Opaque0, &kBf109Damage1, &kBf109Translucent2}, &kBf109Animation, CockpitAnimateMe109, false,
     {EffectsOf(kWingFires), EffectsOf(kP51AndTailFires), EffectsOf(kSmokeTrails)}, EffectMode::Rows},
    {0x1004, Body(0.4f, 0.45f, 0.64f, 0.72f, 0.4f, 0.3f, 100), kMe262Lights, 0.03f, true,
     {&kMe262Opaque0, &kMe262Damage1, &kMe262Translucent2}, &kMe262Animation, CockpitAnimateMe262, true,
     {EffectsOf(kWingFires), EffectsOf(kP51Fuselage), EffectsOf(kSmokeTrails)}, EffectMode::Rows},
    {0x1005, Body(0.4f, 0.45f, 0.64f, 0.72f, 0.4f, 0.3f, 100), kFw190Lights, 0.03f, true,
     {&kFw190Opaque0, &kFw190Damage1, &kFw190Translucent2}, &kFw190Animation, CockpitAnimateFw190, true,
     {EffectsOf(kWingFires), EffectsOf(kP51Fuselage), EffectsOf(kSmokeTrails)}, EffectMode::Rows},
    {0x100c, Body(0.4f, 0.45f, 0.64f, 0.64f, 0.5f, 0.4f, 100), kSpitfireLights, 0.2f, true,
     {&kSpitfireOpaque0, &kSpitfireDamage1, &kSpitfireTranslucent2}, &kSpitfireAnimation, CockpitAnimateSpitfire,
     true, {EffectsOf(kWingFires), EffectsOf(kP51Fuselage), EffectsOf(kSmokeTrails)}, EffectMode::Rows},
};

}  // namespace

// The result points into a constant array that lives as long as the program, so callers may keep
// it and must not delete it. A linear search is enough for seven entries and copes with the gap in
// the numbers.
const AircraftKindSpec* FighterKind(uint32_t kind) {
  for (const AircraftKindSpec& k : kFighters)
    if (k.kind == kind) return &k;
  // A number that is no fighter, such as 0x1006, ends up here, so the caller has to test for null
  // before using the result.
  return nullptr;
}

}  // namespace aircraftrules
