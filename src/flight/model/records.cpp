// Creation of an aircraft's flight records from its type record.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/mem.h"
#include "flight/damage.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "world/classes.h"
#include "world/types.h"

// Builds the records an aircraft needs to fly and decides whether its type's data allows flight at
// all. Any earlier records are released first, then the controls, engines, damage systems and
// tanks get their starting values, and only then is the flight-model data checked. Data that
// passes is put into the coefficient record; data that fails leaves that record null and clears
// the flight step.
const float FlightDampingRows[9][12] = {
    {-0.97f, -0.49f, 0, 0.49f, 0.97f, 1.44f, 1.91f, 2.36f, 2.79f, 3.2f, 3.59f, 4.18f},
    {0.232f, 0.232f, 0.232f, 0.232f, 0.232f, 0.232f, 0.232f, 0.232f, 0.232f, 0.232f, 0.232f, 0.232f},
    {-0.086f, -0.064f, -0.042f, -0.019f, 0.004f, 0.027f, 0.049f, 0.071f, 0.093f, 0.114f, 0.134f, 0.194f},
    {-5.49f, -5.55f, -5.57f, -5.55f, -5.49f, -5.38f, -5.24f, -5.05f, -4.83f, -4.57f, -4.46f, -3.99f},
    {-0.136f, -0.038f, 0.058f, 0.155f, 0.249f, 0.328f, 0.302f, 0.175f, 0.14f, 0.11f, 0.07f, 0.04f},
    {-0.375f, -0.375f, -0.375f, -0.375f, -0.375f, -0.375f, -0.375f, -0.375f, -0.375f, -0.375f, -0.375f, -0.375f},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {-0.118f, -0.124f, -0.128f, -0.131f, -0.132f, -0.132f, -0.131f, -0.124f, -0.118f, -0.109f, -0.1f, -0.8f},
    {0.104f, 0.064f, 0.012f, -0.041f, -0.095f, -0.149f, -0.204f, -0.184f, -0.21f, -0.218f, -0.218f, -0.218f},
};

namespace {

const float kMachRows[2][7] = {{0.65f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 1.0f},
                               {0, 0.002f, 0.012f, 0.038f, 0.064f, 0.09f, 0.2f}};

// Walks the whole structure as one run of floats, so FlightModelData must hold nothing but floats:
// an integer or pointer member would be judged by its bit pattern.
bool AllFinite(const FlightModelData& fm) {
  const auto* v = reinterpret_cast<const float*>(&fm);
  for (size_t i = 0; i < sizeof fm / sizeof(float); i++)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Equal neighbours fail too: 0.2, 0.2 is not rising. The negated comparison also turns down a NaN.
bool Rising(const float* x, int n) {
  for (int i = 1; i < n; i++)
    if (!(x[i] > x[i - 1])) return false;
  return true;
}

// Why the type's flight-model values cannot fly, or null when they can. A type whose file is
// missing reads as all zeros.
const char* FlightModelFault(const AircraftType* type, int engineKind) {
  const FlightModelData& fm = type->fm;
  // Has to come first, since an infinity would pass the greater-than-zero tests below.
  if (!AllFinite(fm)) return "a value is not a finite number";
  // An all-zero type is finite and gets past the test above; it is stopped here.
  if (!(fm.S > 0 && fm.b > 0 && fm.cBar > 0 && fm.weight > 0)) return "no wing area, span, chord or mass";
  if (!(fm.Ixx > 0 && fm.Iyy > 0 && fm.Izz > 0)) return "no moments of inertia";
  if (!(fm.ELV[1] > fm.ELV[0] && fm.AIL[1] > fm.AIL[0] && fm.RUD[1] > fm.RUD[0]))
    return "control fade speeds not rising";
  // Only these two engine kinds run on the propeller and engine tables, so other kinds may leave
  // them empty.
  if (engineKind == 1 || engineKind == 3) {
    if (!(fm.propD > 0 && fm.maxRPM > 0)) return "no propeller diameter or engine speed";
    if (!Rising(fm.prop[0], 11) || !Rising(fm.engine[0], 6)) return "propeller or engine breakpoints not rising";
  }
  return nullptr;
}

// Hands back raw pool memory without running a constructor, or null when the pool gives none.
// Callers test the result and set the fields they rely on.
template <class T>
T* NewRecord() {
  return static_cast<T*>(PoolAlloc(PoolSimNoFree, sizeof(T), 1));
}

// Takes the pointer by reference to null it, so a repeated call does nothing. The pointer must be
// null or a live record beforehand.
template <class T>
void FreeRecord(T*& record) {
  if (record) PoolFree(record);
  record = nullptr;
}

// Single values are copied, but the tables are taken as pointers into fm. The type record must
// therefore outlive the aircraft's coefficients, and a change to its tables reaches every aircraft
// of that type.
void FillCoefficients(FlightCoefficients* c, const FlightModelData& fm) {
  c->S = fm.S, c->b = fm.b, c->cBar = fm.cBar, c->mass = fm.weight, c->propD = fm.propD;
  c->prop = fm.prop;
  c->boostSwitch = 0, c->boostTimeLeft = 26.0f, c->boostHeat = 0;
  c->maxRPM = fm.maxRPM;
  c->engine = fm.engine;
  c->mach = kMachRows;
  c->CX = fm.CX, c->CxFlap = fm.CxFlap, c->CZ = fm.CZ, c->CzFlap = fm.CzFlap, c->CM = fm.CM;
  c->CLB = fm.CLB, c->CLda = fm.CLda, c->CLrdr = fm.CLrdr;
  c->CNB = fm.CNB, c->CNda = fm.CNda, c->CNrdr = fm.CNrdr;
  // The rows common to all types go in first, then row 6 is replaced by the type's own CMq. In the
  // other order the zeros of the common row would win.
  for (int i = 0; i < 9; i++) c->damping[i] = FlightDampingRows[i];
  c->damping[6] = fm.CMq;
  std::memcpy(c->C, fm.Cdamp, sizeof c->C);
  c->Ixx = fm.Ixx, c->Iyy = fm.Iyy, c->Izz = fm.Izz;
  for (int i = 0; i < 2; i++) c->ELV[i] = fm.ELV[i], c->AIL[i] = fm.AIL[i], c->RUD[i] = fm.RUD[i];
}

}  // namespace

// May be called again on the same aircraft, but the record pointers must be null or valid at the
// first call. A refused aircraft still gets its attitude, state, engines, tanks and shake record.
void FlightInitAircraft(Aircraft* a) {
  // A second call (the visuals re-bound) frees the records of the first and starts anew.
  FreeRecord(a->orientation);
  FreeRecord(a->flightState);
  FreeRecord(a->coefficients);
  FreeRecord(a->shake);

  if ((a->orientation = NewRecord<FlightAttitude>())) FlightSetOrientation(a);
  // The angle of attack is kept in degrees: 0.025 radians gives about 1.43.
  if ((a->flightState = NewRecord<FlightState>())) a->flightState->alpha = 57.29578f * 0.025f;

  a->gearCommand = 0;
  for (float& g : a->gearPosition) g = 100.0f;
  a->canopyCommand = 1, a->canopyPosition = 0, a->pilotPresent = 1;
  a->flapSetting = 0, a->slatTarget = 0;
  a->bayCommand = 0, a->bayPosition = 100.0f;
  a->elevator = a->aileron = a->rudder = a->flap = a->slat = 0;
  a->throttle = 0.9f;

  const EntityType* type = a->type;
  // valueD and valueE count as engine number and engine kind only for the aircraft class; any
  // other type, or none, gives zero engines.
  const bool isAircraftType = type && type->classWord == kClassAircraft;
  // Held to the four engine blocks the aircraft has: a larger count in the entity table would
  // write past them.
  int engines = isAircraftType ? type->valueD : 0;
  // A count of 6 becomes 4 and -1 becomes 0, so the narrowing to eight bits below loses nothing.
  engines = engines < 0 ? 0 : engines > 4 ? 4 : engines;
  a->engineCount = static_cast<uint8_t>(engines);
  a->engineKind = static_cast<uint8_t>(isAircraftType ? type->valueE : 0);
  for (int i = 0; i < engines; i++) {
    // Clears what a former call left in the block. Blocks beyond the engine count are not touched.
    a->engines[i] = AircraftEngine{};
    a->engines[i].running = 1;
    a->engines[i].status = 75.0f;
  }

  DmgClearSystems(a);
  FlightFillFuelTanks(a, type ? type->subtype : 0);
  FlightFillDropTanks(a);

  // Refused when the type's flight-model values are missing or unusable: with zeros or
  // numbers that are not finite the aircraft would fly on divisions by zero.
  const char* fault = isAircraftType ? FlightModelFault(static_cast<const AircraftType*>(type), a->engineKind)
                                     : "not an aircraft type";
  if (fault) {
    std::fprintf(stderr, "Flight model of %s (%s): %s; the aircraft cannot fly\n", type ? type->name : "(no type)",
                 type && type->dataFile[0] ? type->dataFile : "no file", fault);
    a->flightStep = nullptr;
  } else if ((a->coefficients = NewRecord<FlightCoefficients>())) {
    // Reached only with no fault, which implies the aircraft class, so the downcast fits.
    FillCoefficients(a->coefficients, static_cast<const AircraftType*>(type)->fm);
  }

  // The channels must start out free, because FlightStartShake turns down a busy one.
  if ((a->shake = NewRecord<CockpitShake>()))
    for (int i = 0; i < 3; i++) a->shake->active[i] = 0;
}
