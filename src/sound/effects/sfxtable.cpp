// The sound-effect table: 143 rows, indexed by effect id.
#include "sound/effects/sfxeffects.h"

#include "sound/enginesound.h"

// Holds one row of playing rules per effect id and fills the rows during static initialisation
// from three compact tables. SfxEffectTableInit clears each row and gives it its names and waves,
// then spreads the shared numbers over runs of ids, then attaches callbacks and variant counts,
// and last stores the ricochet weights. The placement code reads range, priority and interval from
// these rows, and its slot walks call the behaviour. An id is a position in the array, so the
// source tables must agree on the numbering.
SoundEffect SfxEffects[kSfxCount];

namespace {

// One entry per id, matched by position alone: an entry added or removed in the middle shifts
// every later id, and the numbers and behaviours below would then land on the wrong effects.
struct Names {
  // Names are not unique, as ids 57, 58 and 59 share HIT_FLAK, so a row is identified by its id
  // and not by this text.
  const char* name;
  // Null for a row without a wave of its own. Many such rows head a group whose variants follow
  // directly, as RIVET_POP at 24 is followed by RIVET_POP1 to RIVET_POP6 at 25 to 30.
  const char* wave;
  // Null where the row has a single wave. FIRE at 79 is the first row to carry a second one.
  const char* second;
};

// id order.
const Names kNames[kSfxCount] = {
    {"NONE", nullptr, nullptr}, {"VOICE_SAMPLE", "P1Uar001.wav", nullptr}, {"KEYPRESS", "knob01.aif", nullptr},
    {"MOUSEDOWN", "switch01.aif", nullptr}, {"MOUSEUP", "knob01.aif", nullptr}, {"CTRL_TOGGLE_UP", "ToglSwUp.aif", nullptr},
    {"CTRL_TOGGLE_DN", "ToglSwDn.aif", nullptr}, {"CTRL_LEVER", "lever01.aif", nullptr}, {"CTRL_KNOB", "knob01.aif", nullptr},
    {"CTRL_DIAL", "RotaryKb.aif", nullptr}, {"CTRL_SWITCH", "switch01.aif", nullptr}, {"CTRL_SLIDER", "Slider.aif", nullptr},
    {"HEARTBEAT", "heartbt1.aif", nullptr}, {"HIGH_G_BREATH", nullptr, nullptr}, {"HIGH_G_BREATH1", "higbrth1.aif", nullptr},
    {"HIGH_G_BREATH2", "higbrth2.aif", nullptr}, {"HIGH_G_CREAK", nullptr, nullptr}, {"HIGH_G_CREAK1", "higcrk1.aif", nullptr},
    {"HIGH_G_CREAK2", "higcrk2.aif", nullptr}, {"HIGH_G_CREAK3", "MetlStr1.aif", nullptr}, {"HIGH_G_CREAK4", "MetlStr2.aif", nullptr},
    {"HIGH_G_CREAK5", "MetlStr3.aif", nullptr}, {"HIGH_G_CREAK6", "MetlStr4.aif", nullptr}, {"HIGH_G_CREAK7", "MetlStr5.aif", nullptr},
    {"RIVET_POP", nullptr, nullptr}, {"RIVET_POP1", "RivtPop1.aif", nullptr}, {"RIVET_POP2", "RivtPop2.aif", nullptr},
    {"RIVET_POP3", "RivtPop3.aif", nullptr}, {"RIVET_POP4", "MulRivt2.aif", nullptr}, {"RIVET_POP5", "MulRivt3.aif", nullptr},
    {"RIVET_POP6", "MulRivt4.aif", nullptr}, {"METAL_RIP", nullptr, nullptr}, {"METAL_RIP1", "WingRip1.aif", nullptr},
    {"METAL_RIP2", "WingRip2.aif", nullptr}, {"METAL_RIP3", "WingRip3.aif", nullptr}, {"METAL_RIP4", "WingRip4.aif", nullptr},
    {"CANOPY_RELEASE", "CnpyBlow.aif", nullptr}, {"CANOPY_OPEN", "CanopyOP.aif", nullptr}, {"CANOPY_CLOSE", "CanopyCL.aif", nullptr},
    {"PARACHUTE_OPEN", "PchtOpn.aif", nullptr}, {"PARACHUTE_WIND", "BigWind.aif", nullptr}, {"JUMP_LANDING", "JumpLand.aif", nullptr},
    {"TANKGUN", "tankgun1.aif", nullptr}, {"LIGHTAA", "ltaagun1.aif", nullptr}, {"HEAVYAA", "hvaagun1.aif", nullptr},
    {"ARTROCKET", "rktartl1.aif", nullptr}, {"ROCKET_FLY", "RcktFly.aif", nullptr}, {"BOMB_DROP", "BombFall.aif", nullptr},
    {"SHELL_CASINGS", "Casings1.aif", nullptr}, {"RICOCHET", nullptr, nullptr}, {"HIT_WATER", "BulWater.aif", nullptr},
    {"HIT_RICOCHET1", "BulRico4.aif", nullptr}, {"HIT_RICOCHET2", "BulRico5.aif", nullptr}, {"HIT_RICOCHET3", "BulRico6.aif", nullptr},
    {"HIT_RICOCHET4", "BulRico7.aif", nullptr}, {"HIT_RICOCHET5", "bulRico8.aif", nullptr}, {"HIT_VEHICLE", "blltvehc.aif", nullptr},
    {"HIT_FLAK", nullptr, nullptr}, {"HIT_FLAK", "flakhit1.aif", nullptr}, {"HIT_FLAK", "flakhit2.aif", nullptr},
    {"HIT_CANOPY", "CanopyHt.aif", nullptr}, {"HIT_COCKPIT", "GlassBrk.aif", nullptr}, {"HIT_SHELL", nullptr, nullptr},
    {"HIT_SHELL1", "ShellHt2.aif", nullptr}, {"HIT_SHELL2", "ShellHt3.aif", nullptr}, {"HIT_SHELL3", "ShellHt4.aif", nullptr},
    {"MISS_BULLET", nullptr, nullptr}, {"MISS_BULLET1", "BlltBy1.aif", nullptr}, {"MISS_BULLET2", "BlltBy2.aif", nullptr},
    {"MISS_BULLET3", "BlltBy3.aif", nullptr}, {"MISS_BULLET4", "BlltBy4.aif", nullptr}, {"MISS_ROCKET", nullptr, nullptr},
    {"MISS_ROCKET1", "rcktby1.aif", nullptr}, {"MISS_ROCKET2", "rcktby2.aif", nullptr}, {"EXPLOSION_SM", "explsml.aif", nullptr},
    {"EXPLOSION_MED", "explmed.aif", nullptr}, {"EXPLOSION_LG", "expllrg.aif", nullptr}, {"MIDAIR_CRASH", "maircrsh.aif", nullptr},
    {"CRASH_1", "crash1.aif", nullptr}, {"FIRE", "FirLoop1.aif", "FirLoop2.aif"}, {"HUMAN_DIE", nullptr, nullptr},
    {"HUMAN_DIE1", "ManKill2.aif", nullptr}, {"HUMAN_DIE2", "ManKill3.aif", nullptr}, {"HUMAN_DIE3", "ManKill4.aif", nullptr},
    {"HUMAN_DIE4", "ManKill5.aif", nullptr}, {"ANIMAL_DIE", "ManKill1.aif", nullptr}, {"WIND", "FalWind.aif", nullptr},
    {"FLAP_WIND", "WindNoz.aif", nullptr}, {"GEAR_WIND", "WindNoz2.aif", nullptr}, {"ENGINE_TEST", "P47EIF.aif", nullptr},
    {"ENGINE_LOOP", nullptr, nullptr}, {"ENGINE_WEAPON", nullptr, nullptr}, {"ENGINE", nullptr, nullptr},
    {"HUMAN_WALK", nullptr, nullptr}, {"HUMAN_WALK1", "ManWalk1.aif", nullptr}, {"HUMAN_WALK2", "ManWalk2.aif", nullptr},
    {"HUMAN_WALK3", "ManWalk3.aif", nullptr}, {"HUMAN_RUN", nullptr, nullptr}, {"HUMAN_RUN1", "ManRun1.aif", nullptr},
    {"HUMAN_RUN2", "ManRun2.aif", nullptr}, {"HUMAN_RUN3", "ManRun3.aif", nullptr}, {"PLUGIN1", nullptr, nullptr},
    {"PLUGIN2", nullptr, nullptr}, {"PLUGIN3", nullptr, nullptr}, {"PLUGIN4", nullptr, nullptr}, {"UFO1", "UFO1.aif", nullptr},
    {"UFO2", "UFO2.aif", nullptr}, {"TANK_REL", "tankrlex.aif", "tankrlin.aif"}, {"GEARUP", "grupex.aif", "grupin.aif"},
    {"GEARUP_R", "grupexr.aif", "grupinr.aif"}, {"GEARUP_L", "grupexl.aif", "grupinl.aif"}, {"GEARDOWN", "grdnex.aif", "grdnin.aif"},
    {"GEARDOWN_R", "grdnexr.aif", "grdninr.aif"}, {"GEARDOWN_L", "grdnexl.aif", "grdninl.aif"},
    {"GEAR_HIT", "GrBt2int.aif", "GrBt2ext.aif"}, {"FLAPS_EXT", "flpdnex.aif", "flpdnin.aif"},
    {"FLAPS_RET", "flpupex.aif", "flpupin.aif"}, {"ROCKET", "rktlaun1.aif", "rcktint1.aif"},
    {"ROCKET2", "rktlaun2.aif", "rcktint2.aif"}, {"CANNON", "CanFireE.aif", "CanFireI.aif"},
    {"BOMB_REL", "bmbrlsex.aif", "bmbrlsin.aif"}, {"GUNS", "MGnFireE.aif", "MGnFireI.aif"}, {"EXPLOSION_FLAK", nullptr, nullptr},
    {"FLAK1", "flakext1.aif", "flakint1.aif"}, {"FLAK2", "flakext2.aif", "flakint2.aif"}, {"FLAK3", "flakext3.aif", "flakint3.aif"},
    {"FLAK4", "flakext4.aif", "flakint4.aif"}, {"BELLY_HIT", "ByLandEx.aif", "ByLandIn.aif"},
    {"BELLY_HIT2", "BllyHit2.aif", "BllyHit1.aif"}, {"BELLY_SCRAPE", "ByScrpEx.aif", "ByScrpIn.aif"}, {"TIRE_SKID", nullptr, nullptr},
    {"TIRE_SKID1", "WSkidEx1.aif", "WSkidIn1.aif"}, {"TIRE_SKID2", "WSkidEx2.aif", "WSkidIn2.aif"},
    {"TIRE_SKID3", "WSkidEx3.aif", "WSkidIn3.aif"}, {"ROAD_RUMBLE", "RoadRumE.aif", "RoadRumI.aif"}, {"HIT_GUN", nullptr, nullptr},
    {"HIT_GUN1", "MGnHitE1.aif", "MGnHitI1.aif"}, {"HIT_GUN2", "MGnHitE2.aif", "MGnHitI1.aif"},
    {"HIT_GUN3", "MGnHitE3.aif", "MGnHitI3.aif"}, {"HIT_CANNON", nullptr, nullptr}, {"HIT_CANNON1", "CanHitE1.aif", "CanHitI1.aif"},
    {"HIT_CANNON2", "CanHitE2.aif", "CanHitI2.aif"}, {"HIT_CANNON3", "CanHitE3.aif", "CanHitI3.aif"},
};

// Runs of rows sharing every number: first id, last id, per owner, total, priority, interval,
// steal after, range in metres.
struct Numbers {
  // Both ends are inclusive, so a run for a single effect repeats its id, as in 92, 92.
  int first, last;
  uint32_t perOwner, total, priority;
  // A negative value also changes placement: SfxCompute3D keeps most such rows placed at zero
  // volume beyond their range, where a row with 0 or more is refused.
  int32_t interval;
  uint32_t steal;
  // Written here as a plain distance and squared when stored, because SfxCompute3D compares
  // squared distances and needs no root to reject a far source.
  float range;
};
// The runs cover ids 0 to 142 with no gap and no overlap. A row left out would keep a range of 0,
// and SfxCompute3D would then refuse it anywhere but at the listener. Where two runs overlapped,
// the later one would win.
const Numbers kNumbers[] = {
    {0, 0, 0, 0, 0, 0, 0, 700},          {1, 1, 0, 1, 304, 0, 0, 2000},       {2, 2, 0, 3, 304, 0, 0, 75},
    {3, 6, 0, 1, 304, 0, 0, 75},         {7, 10, 0, 3, 304, 0, 0, 75},        {11, 11, 0, 1, 304, 0, 0, 75},
    {12, 12, 0, 1, 320, 0, 0, 75},       {13, 13, 0, 1, 320, 2000, 0, 75},    {14, 15, 0, 1, 320, 0, 0, 75},
    {16, 23, 0, 1, 320, 0, 0, 200},      {24, 30, 0, 1, 320, 500, 0, 200},    {31, 35, 3, 4, 320, 0, 0, 1000},
    {36, 38, 0, 2, 320, 0, 0, 500},      {39, 39, 1, 2, 320, 0, 0, 500},      {40, 40, 1, 1, 320, -1, 0, 200},
    {41, 41, 0, 1, 320, 0, 0, 500},      {42, 42, 0, 2, 320, 0, 0, 1000},     {43, 43, 1, 2, 320, -1, 0, 1000},
    {44, 45, 1, 2, 320, 0, 0, 1000},     {46, 46, 1, 4, 320, -1, 0, 1000},    {47, 47, 1, 4, 320, -1, 0, 75},
    {48, 48, 1, 4, 256, 0, 500, 75},     {49, 55, 0, 5, 320, 0, 500, 500},    {56, 56, 0, 1, 320, 0, 500, 500},
    {57, 59, 0, 3, 336, 0, 500, 1000},   {60, 60, 1, 1, 336, 0, 0, 1000},     {61, 61, 1, 1, 336, 0, 0, 200},
    {62, 65, 0, 1, 320, 0, 1000, 1000},  {66, 70, 0, 1, 320, 0, 500, 500},    {71, 73, 0, 1, 320, 0, 0, 500},
    {74, 74, 0, 3, 320, 0, 700, 2000},   {75, 75, 0, 3, 320, 0, 900, 2000},   {76, 76, 0, 3, 320, 0, 1200, 2000},
    {77, 78, 0, 1, 336, 0, 0, 2000},     {79, 79, 1, 2, 320, -1, 0, 200},     {80, 80, 0, 1, 320, 0, 0, 200},
    {81, 85, 0, 1, 336, 0, 0, 200},      {86, 86, 1, 1, 320, -1, 0, 200},     {87, 88, 1, 1, 320, -1, 0, 500},
    {89, 89, 1, 1, 384, -1, 0, 1000},    {90, 90, 1, 5, 384, -1, 0, 1000},    {91, 91, 1, 3, 384, -1, 1000, 200},
    {92, 92, 1, 1, 512, -1, 0, 1000},    {93, 100, 1, 1, 320, -1, 0, 200},    {101, 102, 1, 1, 320, 0, 0, 500},
    {103, 104, 1, 1, 320, -1, 0, 500},   {105, 106, 1, 1, 320, -1, 0, 2000},  {107, 107, 0, 2, 320, 0, 0, 200},
    {108, 113, 0, 1, 320, 0, 0, 200},    {114, 114, 0, 3, 336, 0, 0, 1000},   {115, 116, 0, 1, 320, 0, 0, 200},
    {117, 118, 2, 2, 368, 0, 300, 500},  {119, 119, 1, 1, 368, -1, 0, 1000},  {120, 120, 0, 2, 320, 0, 700, 200},
    {121, 121, 1, 2, 368, -1, 0, 1000},  {122, 126, 0, 4, 320, 0, 500, 2000}, {127, 127, 0, 2, 336, 0, 1200, 2000},
    {128, 128, 0, 1, 336, 0, 1200, 2000}, {129, 129, 0, 2, 336, 0, 1500, 1000}, {130, 133, 0, 3, 320, 0, 0, 1000},
    {134, 134, 1, 1, 320, -1, 0, 200},   {135, 142, 0, 1, 320, 0, 250, 1000},
};

// Ties a row to the callback that takes events for it. Rows not listed keep a null callback, which
// the slot walks test for before calling.
struct Behaviour {
  int id;
  SfxBehaviourCallback callback;
  // For a group heading this counts the variant rows placed right after it. HUMAN_DIE at 80 has 4,
  // for ids 81 to 84, which leaves ANIMAL_DIE at 85 outside the group.
  uint32_t variants;
};
// Row 92 goes to EngineSoundCallback, which returns 1 for frame and refresh events. The generic
// placement therefore leaves that voice alone, and the engine driver sets volume and pan itself.
const Behaviour kBehaviours[] = {
    {13, SfxPlayFirstVariant, 2},   {16, SfxPlayFirstVariant, 7},   {24, SfxPlayFirstVariant, 6},
    {31, SfxPlayFirstVariant, 4},   {49, SfxRicochetCallback, 6},   {57, SfxPlayFirstVariant, 2},
    {62, SfxPlayFirstVariant, 3},   {66, SfxBulletMissCallback, 4}, {71, SfxPlayFirstVariant, 2},
    {79, SfxFireCallback, 1},       {80, SfxPlayFirstVariant, 4},   {87, SfxWindCallback, 0},
    {88, SfxWindCallback, 0},       {90, SfxEngineLoopCallback, 0}, {91, SfxEngineLoopCallback, 0},
    {92, EngineSoundCallback, 0},   {93, SfxPlayStepVariant, 3},    {97, SfxPlayStepVariant, 3},
    {101, SfxPluginCallback, 0},    {102, SfxPluginCallback, 0},    {103, SfxPluginCallback, 0},
    {104, SfxPluginCallback, 0},    {122, SfxPlayStepVariant, 3},   {130, SfxPlayFirstVariant, 3},
    {135, SfxPlayFirstVariant, 3},  {139, SfxPlayFirstVariant, 3},
};

// The ricochet variants' weights (rows 50 to 55).
const uint32_t kRicochetWeights[6] = {0, 20, 20, 5, 2, 5};

// Its constructor fills the table without an explicit call. Objects in one source file are
// initialised from top to bottom, so SfxEffects has to stay defined above tableInit; otherwise its
// own initialisation could come after the fill.
struct TableInit {
  TableInit() { SfxEffectTableInit(); }
} tableInit;

}  // namespace

// May be called again to restore the table: each row is rebuilt from constants, so changes made to
// the rows at run time are lost.
void SfxEffectTableInit() {
  for (int id = 0; id < kSfxCount; id++) {
    SoundEffect& e = SfxEffects[id];
    // Clearing the whole row matters on a repeated call, since the later loops write only the
    // fields they know and the behaviour loop visits only some of the rows.
    e = SoundEffect{};
    e.id = static_cast<uint32_t>(id);
    e.name = kNames[id].name;
    e.wave = kNames[id].wave;
    e.secondWave = kNames[id].second;
  }
  // Expands each run into its rows. The run 3 to 6 gives four rows the same numbers, each with a
  // range of 75 stored as 5625.
  for (const Numbers& n : kNumbers)
    for (int id = n.first; id <= n.last; id++) {
      SoundEffect& e = SfxEffects[id];
      e.perOwnerMax = n.perOwner, e.totalMax = n.total, e.priority = n.priority;
      e.interval = n.interval, e.stealAfter = n.steal, e.maxDistance2 = n.range * n.range;
    }
  // Runs after the rows have been cleared, since the clearing would wipe the callbacks and counts
  // again.
  for (const Behaviour& b : kBehaviours) {
    SfxEffects[b.id].behaviour = b.callback;
    SfxEffects[b.id].variantCount = b.variants;
  }
  // Rows 50 to 55 are variants and have no group of their own, so their variantCount is free to
  // carry a weight. Row 50, HIT_WATER, gets 0, while rows 51 and 52 get 20 each out of a sum of
  // 52.
  for (int i = 0; i < 6; i++) SfxEffects[50 + i].variantCount = kRicochetWeights[i];
}
