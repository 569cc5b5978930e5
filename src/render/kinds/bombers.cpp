// The bomber and transport kinds: the B-17's tables in full, and for every other kind only the
// parts in which it differs (None: no rule, the part inherits and is not animated).
#include <array>

#include "flight/weapons.h"
#include "render/kinds/aircraftkinds.h"
#include "render/kinds/aircraftrows.h"

namespace aircraftrules {

namespace {

using namespace rows;

// ---- B-17 ------------------------------------------------------------------------------------

// The standard-material parts of the B-17 (and of the flying bomb).
const Rule kStandardParts[] = {
    Std("Cockpit"),          Std("GearMainBayLft"),   Std("GearMainBayRgt"),    Std("GearMainLftWheel"),
    Std("GearMainRgtWheel"), Std("GearTailBay"),      Std("GearTailStrut_Grp"), Std("Pilot_Grp"),
};
// The tail, wing and tip bands of the B-17 (and of the flying bomb), opaque and damage pass.
const Rule kWingAndTailBands[] = {
    Band("Vstab_Grp", F::Fin, 40, 100),
    Band("HstabLft_Grp", F::LeftStab, 40, 100),
    Band("HstabRgt_Grp", F::RightStab, 40, 100),
    Band("WingLft_Grp", F::LeftWing, 40, 95),
    Band("WingRgt_Grp", F::RightWing, 40, 95),
    Band("WingTipLft_Grp", F::LeftWing, 40, 75),
    Band("WingTipRgt_Grp", F::RightWing, 40, 75),
};
// Gear and bay tests shared by the opaque and the damage table of the B-17. A bay position of 100
// answers 1 and 99 answers 0; the three gear groups answer 1 only while the gear command is 0. A
// kind with a nose wheel adds its own GearNose_Grp row and cancels GearTail_Grp with None.
const Rule kB17Both[] = {
    Band("AileronL", F::LeftAileron, 40, 100),
    Band("AileronR", F::RightAileron, 40, 100),
    Test("Bombay_Grp", Ge(F::Bay, 100), 1, 0),
    Test("GearMainLft_Grp", Eq(F::GearCommand, 0), 1, 0),
    Test("GearMainRgt_Grp", Eq(F::GearCommand, 0), 1, 0),
    Test("GearTail_Grp", Eq(F::GearCommand, 0), 1, 0),
};
// Bands answer 3, then 2, then 1 as damage rises: a rudder damage of 20 gives 3, 70 gives 2 and
// 120 gives 1. The 95 and 75 in the blade tests are the upper band limits of the wing and wing tip
// in kWingAndTailBands, so they have to change together.
const Rule kB17Opaque[] = {
    Band("ElevatorLft", F::LeftElevator, 40, 100),
    Band("ElevatorRgt", F::RightElevator, 40, 100),
    Band("Rudder_Grp", F::RudderDamage, 40, 100),
    Band("FuseAft_Grp", F::Tail, 40, 100),
    Band("FuseFnt_Grp", F::Fuselage, 40, 100),
    Band("FuseCtr_Grp", F::Fuselage, 40, 100),
    Band("TurretTop_Grp", F::Fuselage, 40, 100),
    Band("TurretBot_Grp", F::Fuselage, 40, 100),
    Answer("PropEffectL_Grp", 1),
    Answer("PropEffectLft2_Grp", 1),
    Answer("PropEffectR_Grp", 1),
    Answer("PropEffectRgt2_Grp", 1),
    Answer("PropGlareLft01_Grp", 1),
    Answer("PropGlareLft02_Grp", 1),
    Answer("PropGlareRgt01_Grp", 1),
    Answer("PropGlareRgt02_Grp", 1),
    // The inner engines' blades go with the wing, the outer engines' with the tip.
    Test("Prop3DLft_Grp", Le(F::LeftWing, 95), 3, 0),
    Test("Prop3DRgt_Grp", Le(F::RightWing, 95), 3, 0),
    Test("Prop3DLft2_Grp", Le(F::LeftWing, 75), 3, 0),
    Test("Prop3DRgt2_Grp", Le(F::RightWing, 75), 3, 0),
    PropStatic("PropsLft_Grp", 1),
    PropStatic("PropsLft02_Grp", 0),
    PropStatic("PropsRgt_Grp", 2),
    PropStatic("PropsRgt02_Grp", 3),
};
// The centre and aft fuselage use a two-way test here, so they stay at 3 however high the damage
// goes, where the opaque bands end in 1. The two turret groups have no row in this pass, and
// neither does the shared base, so no band applies to them.
const Rule kB17Damage[] = {
    Band("ElevatorLft", F::LeftElevator, 40, 95),
    Band("ElevatorRgt", F::RightElevator, 40, 95),
    Band("Rudder_Grp", F::RudderDamage, 40, 95),
    Band("FuseFnt_Grp", F::Fuselage, 40, 120),
    Test("FuseCtr_Grp", Lt(F::Fuselage, 40), 2, 3),
    Test("FuseAft_Grp", Lt(F::Tail, 40), 2, 3),
    Answer("PropEffectL_Grp", 1),
    Answer("PropEffectLft2_Grp", 1),
    Answer("PropEffectR_Grp", 1),
    Answer("PropEffectRgt2_Grp", 1),
    Answer("PropGlareLft01_Grp", 1),
    Answer("PropGlareLft02_Grp", 1),
    Answer("PropGlareRgt01_Grp", 1),
    Answer("PropGlareRgt02_Grp", 1),
    Answer("Prop3DLft_Grp", 1),
    Answer("Prop3DLft2_Grp", 1),
    Answer("Prop3DRgt_Grp", 1),
    Answer("Prop3DRgt2_Grp", 1),
};
// Engines count from the left tip to the right: 0 outer left, 1 inner left, 2 inner right, 3 outer
// right. The inner pair is tied to the wing limit 95 and the outer pair to the tip limit 75, so at
// a left wing damage of 80 engine 0 loses its disc and fading blades while engine 1 keeps them.
const Rule kB17Translucent[] = {
    ById(kPartRoot, Answer(nullptr, 2)),
    Unless(PropDisc("PropEffectL", 3, 1), Ge(F::LeftWing, 95)),
    Unless(PropDisc("PropEffectR", 3, 1), Ge(F::RightWing, 95)),
    Unless(PropDisc("PropEffectLft2", 3, 1), Ge(F::LeftWing, 75)),
    Unless(PropDisc("PropEffectRgt2", 3, 1), Ge(F::RightWing, 75)),
    Unless(PropFade("PropsLft_Grp", 1), Ge(F::LeftWing, 95)),
    Unless(PropFade("PropsRgt_Grp", 2), Ge(F::RightWing, 95)),
    Unless(PropFade("PropsLft02_Grp", 0), Ge(F::LeftWing, 75)),
    Unless(PropFade("PropsRgt02_Grp", 3), Ge(F::RightWing, 75)),
};
// A part may have several rows, and all of them apply: GunsTail_Grp takes both yaw and pitch
// because the tail has no separate turret group, while the top and ball turrets yaw the turret and
// pitch the guns below it. The engine numbers must agree with those in the blade and disc rows of
// the filter tables.
const Rule kB17Animate[] = {
    Disc("PropEffectL", 1, 0),
    Disc("PropEffectLft2", 0, 0),
    Disc("PropEffectR", 2, 0),
    Disc("PropEffectRgt2", 3, 0),
    Blades("Prop3DLft_Grp", 1, 1),
    Blades("Prop3DLft2_Grp", 0, 1),
    Blades("Prop3DRgt_Grp", 2, 1),
    Blades("Prop3DRgt2_Grp", 3, 1),
    Bay("Bombay_Grp"),
    BayDoor("BombayDoorLft_Grp", 0, 110),
    BayDoor("BombayDoorRgt_Grp", 1, 110),
    TurretYaw("TurretTop_Grp", kGunTop),
    TurretPitch("GunsTurretTop_Grp", kGunTop),
    TurretYaw("TurretBot_Grp", kGunBall),
    TurretPitch("GunsTurretBot_Grp", kGunBall),
    TurretYaw("GunsTail_Grp", kGunTail),
    TurretPitch("GunsTail_Grp", kGunTail),
    Deflect("HstabLft_Grp", F::LeftStab, 45, 0.047f, 0.065f, 0.015f),
    Deflect("HstabRgt_Grp", F::RightStab, 50, 0.047f, 0.065f, 0.035f),
    Deflect("WingTipLft_Grp", F::LeftWing, 45, 0.017f, 0.015f),
    Deflect("WingTipRgt_Grp", F::RightWing, 45, 0.017f, 0.015f),
};

// The part says where the fire sits and the field says which damage feeds it; the two need not
// match. The fire on TurretBot_Grp follows the tail damage, not the fuselage damage that drives
// the band of the same part.
const EffectRow kB17Fires[] = {
    {"FuseCtr_Grp", Effect::Fire, F::Fuselage, 60, 100},
    {"TurretTop_Grp", Effect::Fire, F::Fuselage, 60, 100},
    {"TurretBot_Grp", Effect::Fire, F::Tail, 60, 100},
};
// The tail fire sits on the rudder group here, while the B-17 puts it on the lower turret.
const EffectRow kB26Fires[] = {
    {"FuseCtr_Grp", Effect::Fire, F::Fuselage, 60, 100},
    {"Rudder_Grp", Effect::Fire, F::Tail, 60, 100},
};
// With an upper limit of 1000 the fire goes on past 100: a fuselage damage of 150 still burns
// here, but is outside the 60 to 100 range of the B-17.
const EffectRow kHe111Fires[] = {{"FuseCtr_Grp", Effect::Fire, F::Fuselage, 60, 1000}};
// The jet bomber's wings burn up to 100.
const EffectRow kAr234Fires[] = {
    {"WingLft_Grp", Effect::Fire, F::LeftWing, 60, 100},
    {"WingRgt_Grp", Effect::Fire, F::RightWing, 60, 100},
    {"FuseCtr_Grp", Effect::Fire, F::Fuselage, 60, 1000},
    {"Rudder_Grp", Effect::Fire, F::Tail, 60, 100},
};
// Only the fuselage fire has the high limit; the tail fire stops beyond 100 as on the bombers.
const EffectRow kV1Fires[] = {
    {"FuseCtr_Grp", Effect::Fire, F::Fuselage, 60, 1000},
    {"Rudder_Grp", Effect::Fire, F::Tail, 60, 100},
};

// The end of the lookup for both B-17 passes. It has no base, so a part that is not found here
// gets the default filter 0.
Table kB17Shared{{RowsOf(kWingAndTailBands)}, nullptr, 0, DamFlag::None, false, false, nullptr};
// Lookup runs through these three lists and then the wing and tail bands of kB17Shared. The B-24,
// C-47, He 111 and the twins all reach this table through their bases, so a changed row here
// changes every one of them that does not name the part itself.
Table kB17Opaque0{{RowsOf(kB17Opaque), RowsOf(kB17Both), RowsOf(kStandardParts)},
                  &kB17Shared, 0, DamFlag::SkipBelow3, true, true, nullptr};
// Look 1 swaps the first two band answers, so this pass complements the opaque one: a fin damage
// of 20 gives 3 there and 2 here, and 70 gives 2 there and 3 here. Above the upper limit both give
// 1.
Table kB17Damage1{{RowsOf(kB17Damage), RowsOf(kB17Both), RowsOf(kStandardParts)},
                  &kB17Shared, 1, DamFlag::Standard, true, true, nullptr};
// Also the base of the B-26, C-47, He 111 and Ju 88 translucent tables, which take the root row
// from it and name only their own discs and blades.
Table kB17Translucent2{{RowsOf(kB17Translucent)}, nullptr, 0, DamFlag::None, false, false, nullptr};
// There is no base, so Animate returns 0 for a part without a row here.
Table kB17Animation{{RowsOf(kB17Animate)}, nullptr, 0, DamFlag::None, false, false, nullptr};

// A kind's table over a base: its own rows, and the flag rules (Dam, then Nsp and Nlt).
constexpr Table Over(Rules own, Rules more, Table* base, int look, DamFlag dam, bool nspNlt) {
  // The own rows take the first group and the extra ones the second; the third stays empty, and
  // passing {} for the extra rows leaves a list of count 0. One flag sets both nsp and nlt, so a
  // table that needs them to differ, or needs three lists, has to be written out in full.
  return Table{{own, more}, base, static_cast<uint8_t>(look), dam, nspNlt, nspNlt, nullptr};
}

// Parts that several kinds have no rule for.
const Rule kNoControlSurfaces[] = {
    None("AileronL"), None("AileronR"), None("ElevatorLft"), None("ElevatorRgt"), None("Rudder_Grp"),
};
// The list serves two passes: the names ending in _Grp cancel the opaque and damage rows, while
// the bare PropEffectLft2 and PropEffectRgt2 cancel the translucent discs. PropsLft02_Grp and
// PropsRgt02_Grp matter in both.
const Rule kNoOuterEngines[] = {
    None("PropEffectLft2_Grp"), None("PropEffectRgt2_Grp"), None("PropGlareLft02_Grp"), None("PropGlareRgt02_Grp"),
    None("Prop3DLft2_Grp"),     None("Prop3DRgt2_Grp"),     None("PropsLft02_Grp"),     None("PropsRgt02_Grp"),
    None("PropEffectLft2"),     None("PropEffectRgt2"),
};
// Each row stops the search before it reaches the B-17 bands, so these groups answer 0 at any
// damage instead of going from 3 to 1.
const Rule kNoFuselageOrTurrets[] = {
    None("FuseAft_Grp"), None("FuseCtr_Grp"), None("FuseFnt_Grp"), None("TurretTop_Grp"), None("TurretBot_Grp"),
};
// These rows end in answer 0 with or without a weapon block, unlike the Store rows of the He 111,
// which answer 1 when there is one.
const Rule kInlineStores[] = {InlineStore("HpvtCtr"), InlineStore("HpvtLft"), InlineStore("HpvtRgt")};
// The B-17's opaque pass less its control surfaces, fuselage groups, turrets and outer
// engines: the base of the twins without those rules (B-26, Ju 88, Ar 234).
Table kTwinWithout{{RowsOf(kNoControlSurfaces), RowsOf(kNoFuselageOrTurrets), RowsOf(kNoOuterEngines)},
                   &kB17Opaque0, 0, DamFlag::SkipBelow3, false, false, nullptr};

// ---- B-24 ------------------------------------------------------------------------------------

const Rule kB24Opaque[] = {
    Test("GearNose_Grp", Eq(F::GearCommand, 0), 1, 0),
    None("GearTail_Grp"),
    PropStatic("Prop3DLft_Grp", 1),
    PropStatic("Prop3DLft2_Grp", 0),
    PropStatic("Prop3DRgt_Grp", 2),
    PropStatic("Prop3DRgt2_Grp", 3),
    None("PropsLft_Grp"), None("PropsLft02_Grp"), None("PropsRgt_Grp"), None("PropsRgt02_Grp"),
};
// The two right-hand discs turn in the other direction than on the B-17. The None rows are needed
// because the base would otherwise move these parts; the blades, the bay and the top turret are
// not named and so keep their B-17 motion.
const Rule kB24Animate[] = {
    Disc("PropEffectL", 1, 0),
    Disc("PropEffectLft2", 0, 0),
    Disc("PropEffectR", 2, 1),
    Disc("PropEffectRgt2", 3, 1),
    None("BombayDoorLft_Grp"), None("BombayDoorRgt_Grp"),
    None("TurretBot_Grp"), None("GunsTurretBot_Grp"), None("GunsTail_Grp"),
    None("HstabLft_Grp"), None("HstabRgt_Grp"), None("WingTipLft_Grp"), None("WingTipRgt_Grp"),
};
// What is left of the B-17 here is mainly the wing and tail bands, the main gear and bay tests,
// the fixed answers of the propeller effects and the standard parts.
Table kB24Opaque0{{RowsOf(kB24Opaque), RowsOf(kNoControlSurfaces), RowsOf(kNoFuselageOrTurrets)},
                  &kB17Opaque0, 0, DamFlag::SkipBelow3, false, false, nullptr};
// The base supplies every part that kB24Animate does not name.
Table kB24Animation = Over(RowsOf(kB24Animate), {}, &kB17Animation, 0, DamFlag::None, false);

// ---- B-26 ------------------------------------------------------------------------------------

const Rule kB26Opaque[] = {
    Test("GearNose_Grp", Eq(F::GearCommand, 0), 1, 0),
    None("GearTail_Grp"),
    None("Prop3DLft_Grp"), None("Prop3DRgt_Grp"),
    Answer("PropEffectL", 1), Answer("PropEffectR", 1), Answer("PropGlareLft01", 1), Answer("PropGlareRgt01", 1),
    PropStatic("Props_Grp", 0),
    PropStatic("PropsLft_Grp", 1),
    PropStatic("PropsRgt_Grp", 0),
};
// The search goes from these rows to kTwinWithout, then the B-17 opaque table and last its wing
// and tail bands.
Table kB26Opaque0 = Over(RowsOf(kB26Opaque), RowsOf(kInlineStores), &kTwinWithout, 0, DamFlag::SkipBelow3, false);
// The German twins' and the B-26's discs and fading blades (engine 1 left, 0 right), gone
// with their wing.
constexpr std::array<Rule, 4> TwinDiscs(int blades, int allied, float wing) {
  // The engine numbers of the fading blades, 1 left and 0 right, must equal those in the
  // PropStatic rows of the B-26, He 111 and Ju 88 opaque tables, so that the still and the turning
  // blades of a side follow the same engine.
  return {Unless(PropDisc("PropEffectL", blades, allied), Ge(F::LeftWing, wing)),
          Unless(PropDisc("PropEffectR", blades, allied), Ge(F::RightWing, wing)),
          Unless(PropFade("PropsLft_Grp", 1), Ge(F::LeftWing, wing)),
          Unless(PropFade("PropsRgt_Grp", 0), Ge(F::RightWing, wing))};
}
// Four blades, the allied flag set and a wing limit of 80: at a left wing damage of 79 the left
// disc and blades are still there, at 80 they go, and the right side stays until its own wing
// reaches 80.
const std::array<Rule, 4> kB26Translucent = TwinDiscs(4, 1, 80);
// The answer 2 for the root part comes from the base, since TwinDiscs has no row for it.
Table kB26Translucent2 = Over(RowsOf(kB26Translucent), {}, &kB17Translucent2, 0, DamFlag::None, false);
// The twin-engine kinds' spinning discs and blades and their fin and right stabiliser.
const Rule kTwinAnimate[] = {
    Disc("PropEffectL_Grp", 0, 0),
    Disc("PropEffectR_Grp", 1, 1),
    Blades("Prop3DLft_Grp", 0, 0),
    Blades("Prop3DRgt_Grp", 1, 1),
};
// The doors open 82 degrees instead of the 110 of the B-17. The bay itself is not named, so it is
// still stepped by the base row for Bombay_Grp.
const Rule kB26Animate[] = {
    Head("PilotHead"),
    BayDoor("BombayDoorLft_Grp", 0, 82),
    BayDoor("BombayDoorRgt_Grp", 1, 82),
    Deflect("HstabRgt_Grp", F::RightStab, 50, 0.087f, 0.045f),
    None("HstabLft_Grp"),
    Deflect("Vstab_Grp", F::Fin, 50, 0.017f, 0.045f),
    None("TurretTop_Grp"), None("GunsTurretTop_Grp"), None("TurretBot_Grp"), None("GunsTurretBot_Grp"),
    None("GunsTail_Grp"), None("WingTipLft_Grp"), None("WingTipRgt_Grp"),
};
// The twin rows replace the B-17 rows for Prop3DLft_Grp and Prop3DRgt_Grp. Their disc rows name
// the _Grp parts, which are other parts than the bare PropEffectL and PropEffectR of the base, so
// those base rows remain in force.
Table kB26Animation = Over(RowsOf(kB26Animate), RowsOf(kTwinAnimate), &kB17Animation, 0, DamFlag::None, false);

// ---- C-47 ------------------------------------------------------------------------------------

const Rule kC47Both[] = {
    None("FuseCtr_Grp"), None("Bombay_Grp"), None("Pilot_Grp"),
};
// The fin and rudders have no middle stage: they answer 3 below 40 and 1 from 40 on, while the
// fuselage parts go from 3 to 2. Left is engine 0 and right is engine 1 here, unlike the twins
// built with TwinDiscs.
const Rule kC47Opaque[] = {
    None("TurretTop_Grp"), None("TurretBot_Grp"),
    Test("FuseAft_Grp", Lt(F::Tail, 40), 3, 2),
    Test("FuseFnt_Grp", Lt(F::Fuselage, 40), 3, 2),
    Test("Vstab_Grp", Lt(F::Fin, 40), 3, 1),
    Test("RudderLft", Lt(F::Fin, 40), 3, 1),
    Test("RudderRgt", Lt(F::Fin, 40), 3, 1),
    Test("Prop3DLft_Grp", Lt(F::Prop0, 100), 3, 1),
    Test("Prop3DRgt_Grp", Lt(F::Prop1, 100), 3, 1),
    PropStatic("PropsLft_Grp", 0),
    PropStatic("PropsRgt_Grp", 1),
    Answer("PropGlareLft01", 1), Answer("PropGlareRgt01", 1),
};
// The fin, rudders and blades mirror the opaque pass: a fin damage of 30 gives 3 there and 1 here,
// and 60 gives 1 there and 3 here. FuseAft_Grp is not named, so it keeps the B-17 test, 2 below a
// tail damage of 40 and 3 from there on.
const Rule kC47Damage[] = {
    None("Prop3DLft2_Grp"), None("Prop3DRgt2_Grp"),
    Test("FuseFnt_Grp", Le(F::Fuselage, 40), 2, 3),
    Test("Vstab_Grp", Lt(F::Fin, 40), 1, 3),
    Test("RudderLft", Lt(F::Fin, 40), 1, 3),
    Test("RudderRgt", Lt(F::Fin, 40), 1, 3),
    Test("Prop3DLft_Grp", Lt(F::Prop0, 100), 1, 3),
    Test("Prop3DRgt_Grp", Lt(F::Prop1, 100), 1, 3),
};
// A middle layer, needed because a table holds at most three lists and the opaque pass of the C-47
// uses five. Only kC47Opaque0 builds on it.
Table kC47Opaque1{{RowsOf(kC47Both), RowsOf(kNoControlSurfaces), RowsOf(kNoOuterEngines)},
                  &kB17Opaque0, 0, DamFlag::SkipBelow3, false, false, nullptr};
// These rows are searched before the layers below, so the fin test here wins over the Vstab_Grp
// band that the B-17 base would supply.
Table kC47Opaque0 = Over(RowsOf(kC47Opaque), RowsOf(kInlineStores), &kC47Opaque1, 0, DamFlag::SkipBelow3, false);
// All three groups are taken, so kNoOuterEngines does not fit; kC47Damage itself cancels the outer
// blades, which the base would otherwise answer with 1.
Table kC47Damage1{{RowsOf(kC47Damage), RowsOf(kC47Both), RowsOf(kNoControlSurfaces)},
                  &kB17Damage1, 1, DamFlag::Standard, true, true, nullptr};
// For a disc either condition is enough: a right wing damage of 95 removes the right disc even
// when no propeller is damaged. The fading blades depend on the propeller damage alone.
const Rule kC47Translucent[] = {
    UnlessEither(PropDisc("PropEffectL", 3, 0), Ge(F::Prop1, 100), Ge(F::LeftWing, 95)),
    UnlessEither(PropDisc("PropEffectR", 3, 0), Ge(F::Prop0, 100), Ge(F::RightWing, 95)),
    Unless(PropFade("PropsLft_Grp", 0), Ge(F::Prop0, 100)),
    Unless(PropFade("PropsRgt_Grp", 1), Ge(F::Prop1, 100)),
};
// The second list cancels the outer discs and blades that the B-17 base would otherwise supply.
Table kC47Translucent2 = Over(RowsOf(kC47Translucent), RowsOf(kNoOuterEngines), &kB17Translucent2, 0,
                              DamFlag::None, false);
const Rule kC47Animate[] = {
    Deflect("HstabRgt_Grp", F::RightStab, 50, 0.087f, 0.045f),
};
// Nothing else turns on the C-47: no base table.
Table kC47Animation = Over(RowsOf(kC47Animate), RowsOf(kTwinAnimate), nullptr, 0, DamFlag::None, false);

// ---- He 111 ----------------------------------------------------------------------------------

const Rule kHe111Opaque[] = {
    None("FuseCtr_Grp"), None("TurretTop_Grp"), None("TurretBot_Grp"),
    PropStatic("PropsLft_Grp", 1),
    PropStatic("PropsRgt_Grp", 0),
    Store("HpvtCtr"), Store("HpvtLft"), Store("HpvtRgt"),
};
// At a left wing damage of 60 the wing first gives off a burst and then answers 3, the middle band
// of the damaged look; at 20 it answers 2 without a burst. The fuselage tests include 40 itself,
// so exactly 40 still answers 2.
const Rule kHe111Damage[] = {
    Test("FuseAft_Grp", Le(F::Tail, 40), 2, 3),
    Test("FuseCtr_Grp", Le(F::Fuselage, 40), 2, 3),
    BandBurst("WingLft_Grp", F::LeftWing, 40, 95),
    BandBurst("WingRgt_Grp", F::RightWing, 40, 95),
};
// The control surfaces are not cancelled here, so the ailerons, elevators and rudder keep the
// damage bands of the B-17.
Table kHe111Opaque0 = Over(RowsOf(kHe111Opaque), RowsOf(kNoOuterEngines), &kB17Opaque0, 0, DamFlag::SkipBelow3, false);
// Without the second list the outer propeller parts would get the fixed answer 1 of the B-17
// damage rows.
Table kHe111Damage1 = Over(RowsOf(kHe111Damage), RowsOf(kNoOuterEngines), &kB17Damage1, 1, DamFlag::Standard, false);
// The limit 95 is the upper limit of the wing band, so the discs last as long as the wing does,
// longer than with the 80 of the B-26 and Ju 88.
const std::array<Rule, 4> kHe111Translucent = TwinDiscs(3, 0, 95);
Table kHe111Translucent2 = Over(RowsOf(kHe111Translucent), {}, &kB17Translucent2, 0, DamFlag::None, false);
// This kind moves its control surfaces and flaps as well. The elevator factor is negative, so both
// elevators turn against the sign of the field. The flap factor is about one degree in radians: a
// flap value of 30 turns the part by 0.52 radians, or 30 degrees.
const Rule kHe111Animate[] = {
    RotX("ElevatorLft", F::Elevator, -Deg(2.22f)),
    RotX("ElevatorRgt", F::Elevator, -Deg(2.22f)),
    RotY("Rudder_Grp", F::Rudder, Deg(2.22f)),
    RotX("FlapLft02", F::Flap, 0.017452007f),
    RotX("FlapLft01Bot", F::Flap, 0.017452007f),
    RotX("FlapRgt02", F::Flap, 0.017452007f),
    RotX("FlapRgt01Bot", F::Flap, 0.017452007f),
    Head("PilotHead"),
    BayDoor("BombayDoorLft_Grp", 0, 85),
    BayDoor("BombayDoorRgt_Grp", 1, 85),
    Deflect("HstabLft_Grp", F::LeftStab, 50, 0.087f, 0.045f),
    Deflect("HstabRgt_Grp", F::RightStab, 50, 0.087f, 0.045f),
    Deflect("Vstab_Grp", F::Fin, 50, 0.017f, 0.045f),
    None("TurretTop_Grp"), None("GunsTurretTop_Grp"), None("TurretBot_Grp"), None("GunsTurretBot_Grp"),
    None("GunsTail_Grp"), None("WingTipLft_Grp"), None("WingTipRgt_Grp"),
};
// The Ju 88 and, through it, the flying bomb use this table as their base, so a new row here moves
// the same part on those kinds too unless they name it.
Table kHe111Animation = Over(RowsOf(kHe111Animate), RowsOf(kTwinAnimate), &kB17Animation, 0, DamFlag::None, false);

// ---- Ju 88 -----------------------------------------------------------------------------------

const Rule kJu88Opaque[] = {
    PropStatic("PropsLft_Grp", 1),
    PropStatic("PropsRgt_Grp", 0),
    Answer("PropGlareLft01", 1), Answer("PropGlareRgt01", 1),
};
// The static blades use engine 1 on the left and 0 on the right, as TwinDiscs does for the fading
// ones.
Table kJu88Opaque0 = Over(RowsOf(kJu88Opaque), RowsOf(kInlineStores), &kTwinWithout, 0, DamFlag::SkipBelow3, false);
const std::array<Rule, 4> kJu88Translucent = TwinDiscs(3, 0, 80);
Table kJu88Translucent2 = Over(RowsOf(kJu88Translucent), {}, &kB17Translucent2, 0, DamFlag::None, false);
// The None row cancels the left stabiliser deflection of the He 111; the right one is kept.
const Rule kJu88Animate[] = {None("HstabLft_Grp")};
// The search goes through the He 111 and twin rows before it ends at the B-17, so the bay doors
// open 85 degrees and not 110.
Table kJu88Animation = Over(RowsOf(kJu88Animate), {}, &kHe111Animation, 0, DamFlag::None, false);

// ---- Ar 234 ----------------------------------------------------------------------------------

const Rule kAr234Opaque[] = {
    Test("GearNose_Grp", Eq(F::GearCommand, 0), 1, 0),
    None("GearTail_Grp"),
    None("Bombay_Grp"),
    None("PropEffectL_Grp"), None("PropEffectR_Grp"), None("PropGlareLft01_Grp"), None("PropGlareRgt01_Grp"),
    None("Prop3DLft_Grp"), None("Prop3DRgt_Grp"), None("PropsLft_Grp"), None("PropsRgt_Grp"),
};
// With the propeller and bay rows cancelled, the wing and tail bands, the main gear tests and the
// standard parts are what remains from the bases.
Table kAr234Opaque0 = Over(RowsOf(kAr234Opaque), {}, &kTwinWithout, 0, DamFlag::SkipBelow3, false);
// The root row is repeated here because the table has no base to take it from.
const Rule kAr234Translucent[] = {
    ById(kPartRoot, Answer(nullptr, 2)),
    JetWash("EngineExstLft1"),
    JetWash("EngineExstRgt1"),
};
// A base of kB17Translucent2 would bring in the propeller discs and fading blades, so there is
// none.
Table kAr234Translucent2 = Over(RowsOf(kAr234Translucent), {}, nullptr, 0, DamFlag::None, false);
const Rule kAr234Animate[] = {
    Deflect("HstabRgt_Grp", F::RightStab, 50, 0.087f, 0.045f),
    Deflect("Vstab_Grp", F::Fin, 50, 0.017f, 0.045f),
};
// With no base, only the right stabiliser and the fin move; every other part gets 0 from Animate.
Table kAr234Animation = Over(RowsOf(kAr234Animate), {}, nullptr, 0, DamFlag::None, false);

// ---- V1 --------------------------------------------------------------------------------------

const Rule kV1Opaque[] = {
    TestBoth("GearMainLft_Grp", Ne(F::GearCommand, 1), Eq(F::GearMainMax, 100), 1, 0),
    TestBoth("GearMainRgt_Grp", Ne(F::GearCommand, 1), Eq(F::GearRight, 100), 1, 0),
    Answer("PropEffectL_Grp", 1), Answer("PropEffectR_Grp", 1),
    Answer("PropGlareLft01_Grp", 1), Answer("PropGlareRgt01_Grp", 1),
    Answer("PropGlareLft01", 1), Answer("PropGlareRgt01", 1),
    Test("Prop3DLft_Grp", Le(F::LeftWing, 95), 3, 0),
    Test("Prop3DRgt_Grp", Le(F::RightWing, 95), 3, 0),
    PropStatic("PropsLft_Grp", 1),
    PropStatic("PropsRgt_Grp", 0),
    InlineStore("HpvtCtr"), InlineStore("HpvtLft"), InlineStore("HpvtRgt"),
};
// With no base, the two B-17 lists are named directly. The bay and tail gear tests of kB17Both are
// left out, so those parts fall to the default 0.
Table kV1Opaque0{{RowsOf(kV1Opaque), RowsOf(kStandardParts), RowsOf(kWingAndTailBands)},
                 nullptr, 0, DamFlag::SkipBelow3, false, false, nullptr};
const Rule kV1Translucent[] = {
    ById(kPartRoot, Answer(nullptr, 2)),
    JetWash("V1EngineExhaust01"),
};
// As with the jet bomber, the missing base keeps the propeller rows out and makes the root row
// necessary.
Table kV1Translucent2 = Over(RowsOf(kV1Translucent), {}, nullptr, 0, DamFlag::None, false);
// The bay row to cancel comes from the B-17 and the two door rows from the He 111, both reached
// through the Ju 88 table.
const Rule kV1Animate[] = {None("Bombay_Grp"), None("BombayDoorLft_Grp"), None("BombayDoorRgt_Grp")};
Table kV1Animation = Over(RowsOf(kV1Animate), {}, &kJu88Animation, 0, DamFlag::None, false);

// ---- Kinds -----------------------------------------------------------------------------------

constexpr GXMaterial Body(float a0, float a2, float d0, float d2, float s0, float s2, float e, float power) {
  // The first two components of each colour are equal and only the third differs: a0 0.3 and a2
  // 0.35 give {0.3, 0.3, 0.35, 1}. The value e fills three components alike, with a fourth of 0.
  return {{a0, a0, a2, 1.0f}, {d0, d0, d2, 1.0f}, {s0, s0, s2, 1.0f}, {e, e, e, 0}, power};
}
// Shared by the Ju 88 and the flying bomb, so a change shows on both.
constexpr GXMaterial kJu88Body = Body(0.5f, 0.5f, 0.6f, 0.7f, 0.5f, 0.4f, 0, 100);

// The three filter tables stand in the order opaque, damage, translucent. A null second entry
// means the kind has no damage table, and the flag just before the tables is true in exactly the
// rows that have one, so keep the two in step. The rows with PartList give no effect rows, because
// their effects come from walking the part-effect list.
const AircraftKindSpec kBombers[] = {
    {0x100a, Body(0.3f, 0.35f, 0.6f, 0.7f, 0.6f, 0.5f, 0, 75.5f), nullptr, 0, true,
     {&kB17Opaque0, &kB17Damage1, &kB17Translucent2}, &kB17Animation, nullptr, true,
     {EffectsOf(kWingFires), EffectsOf(kB17Fires), EffectsOf(kSmokeTrails)}, EffectMode::Rows},
    {0x1006, Body(0.4f, 0.5f, 0.54f, 0.64f, 0.4f, 0.5f, 0, 100.5f), nullptr, 0, false,
     {&kB24Opaque0, nullptr, &kB17Translucent2}, &kB24Animation, nullptr, true,
     {EffectsOf(kWingFires), EffectsOf(kB17Fires), EffectsOf(kSmokeTrails)}, EffectMode::Rows},
    {0x100b, Body(0.5f, 0.5f, 0.64f, 0.74f, 0.77f, 0.67f, 0, 63), nullptr, 0, false,
     {&kB26Opaque0, nullptr, &kB26Translucent2}, &kB26Animation, nullptr, true,
     {EffectsOf(kWingFires), EffectsOf(kB26Fires), EffectsOf(kSmokeTrails)}, EffectMode::Rows},
    {0x100e, Body(0.5f, 0.5f, 0.6f, 0.7f, 0.5f, 0.4f, 0, 50), nullptr, 0, true,
     {&kC47Opaque0, &kC47Damage1, &kC47Translucent2}, &kC47Animation, nullptr, true,
     {}, EffectMode::PartList},
    {0x1008, Body(0.5f, 0.6f, 0.6f, 0.7f, 0.5f, 0.4f, 0.1f, 100), nullptr, 0, true,
     {&kHe111Opaque0, &kHe111Damage1, &kHe111Translucent2}, &kHe111Animation, nullptr, true,
     {EffectsOf(kWingFires), EffectsOf(kHe111Fires), EffectsOf(kSmokeTrails)}, EffectMode::Rows},
    {0x1009, kJu88Body, nullptr, 0, false,
     {&kJu88Opaque0, nullptr, &kJu88Translucent2}, &kJu88Animation, nullptr, true,
     {}, EffectMode::PartList},
    {0x1007, Body(0.4f, 0.5f, 0.6f, 0.7f, 0.5f, 0.4f, 0, 100), nullptr, 0, false,
     {&kAr234Opaque0, nullptr, &kAr234Translucent2}, &kAr234Animation, nullptr, true,
     {EffectsOf(kAr234Fires), EffectsOf(kSmokeTrails)}, EffectMode::Rows},
    // The flying bomb draws as the Ju 88 does.
    {0x100f, kJu88Body, nullptr, 0, false,
     {&kV1Opaque0, nullptr, &kV1Translucent2}, &kV1Animation, nullptr, true,
     {EffectsOf(kWingFires), EffectsOf(kV1Fires), EffectsOf(kSmokeTrails)}, EffectMode::Rows},
};

}  // namespace

// The result points into the constant table above, so it stays valid for the whole run and the
// caller must not free it.
const AircraftKindSpec* BomberKind(uint32_t kind) {
  // The kind ids are all different, so the first match is the only one; a second row with the same
  // id would never be reached.
  for (const AircraftKindSpec& k : kBombers)
    if (k.kind == kind) return &k;
  // An id without a row, such as 0x100c, gives null, so the caller has to check before using the
  // result.
  return nullptr;
}

}  // namespace aircraftrules
