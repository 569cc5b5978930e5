// Data kit: the sample missions. They are written in the full writer's own text (the quick
// writer's for the multiplayer quick file), so that a file read and written again by the game
// keeps its form.
#include "datakit/lib/missions_samples.h"

#include <cstdio>
#include <string>

namespace datakit {
namespace {

// Builds the sample missions as text out of small writers, one for each kind of block: aircraft,
// ground vehicle, flight, waypoint and vehicle route point. A mission function joins the head, the
// units, the waypoints, the triggers and the summary, which also closes the mission. The blocks
// refer to each other only by numbers and names written into the text, so a changed key, set or
// squad name has to be changed in the triggers and waypoints that use it. SampleMissions returns
// the finished files by name, and TestFlightMission makes one more for a chosen aircraft.
std::string F(const char* format, double v) {
  char b[64];
  std::snprintf(b, sizeof b, format, v);
  return b;
}

// One aircraft as Aircraft writes it. The mission functions fill it by position in braces, so a
// new or moved field shifts the values in those lists.
struct Plane {
  const char* type;
  // Written as .TagIdentifier, the number by which triggers find this aircraft; the quick form
  // leaves it out.
  unsigned key;
  bool player;
  // The waypoint set this aircraft follows, matching the first argument of Waypoint.
  int set;
  const char* call;
  float x, y, z, yaw, speed;
  // May be null, which leaves out the .Skill line. The other text fields are appended without a
  // test and must not be null.
  const char* skill;
  const char* loadout;
};

// Only 2 means Axis; any other number is written as Allied.
std::string Side(int side) { return side == 2 ? "Axis" : "Allied"; }

// Writes one .Entity block. The quick form drops the tag identifier and the leading tabs, except
// the one before .MPCallsign, which is part of the fixed text. An aircraft is either .IsPlayer or
// .PlaneAI, never both.
std::string Aircraft(const Plane& p, int side, bool quick = false) {
  std::string t = quick ? "" : "\t";
  std::string s = ".Entity\n" + t + ".TypeName " + p.type + "\n";
  if (!quick) s += "\t.TagIdentifier " + std::to_string(p.key) + "\n";
  s += t + (p.player ? ".IsPlayer\n" : ".PlaneAI  0\n");
  s += t + ".PlaneWayPoints\t" + std::to_string(p.set) + "\n";
  s += t + ".Callsign  " + p.call + "\n\t.MPCallsign  " + p.call + "\n";
  s += t + ".FuelPercent \t 100.000000\n";
  if (p.skill) s += t + ".Skill\t" + p.skill + "\n";
  // Positions get two decimals, the yaw five and the speed three, so 80000 becomes "80000.00" and
  // a speed of 120 becomes "120.000".
  s += t + F(".PositionX %.2f\n", p.x) + t + F(".PositionY %.2f\n", p.y) + t + F(".PositionZ %.2f\n", p.z);
  s += t + F(".Yaw %.5f\n", p.yaw) + t + ".Pitch 0.00000\n" + t + ".Roll 0.00000\n";
  s += t + F(".Speed %.3f\n", p.speed) + t + ".Side = " + Side(side) + "\n";
  s += t + ".WeaponLoadOut  " + p.loadout + "\n.EndEntity\n";
  return s;
}

// One ground vehicle, filled by position like Plane. The key serves the triggers, and the route is
// the set number given to Route.
struct Vehicle {
  const char* type;
  unsigned key;
  int route;  // 0 none
  float x, y, z, yaw;
  int side;
  const char* loadout;
};

// Writes a vehicle that stands still at first: the speed, pitch and roll are fixed at zero.
std::string GroundVehicle(const Vehicle& v) {
  std::string s = ".Entity\n\t.TypeName " + std::string(v.type) + "\n\t.TagIdentifier " + std::to_string(v.key) + "\n";
  s += "\t.VehicleAI  1\n";
  // Route 0 means that the vehicle has no way to follow, so the line is left out instead of naming
  // a set 0.
  if (v.route) s += "\t.VehicleWayPoints\t" + std::to_string(v.route) + "\n";
  s += F("\t.PositionX %.2f\n", v.x) + F("\t.PositionY %.2f\n", v.y) + F("\t.PositionZ %.2f\n", v.z);
  s += F("\t.Yaw %.5f\n", v.yaw) + "\t.Pitch 0.00000\n\t.Roll 0.00000\n\t.Speed 0.000\n";
  s += "\t.Side = " + Side(v.side) + "\n\t.WeaponLoadOut  " + v.loadout + "\n.EndEntity\n";
  return s;
}

// Squad and flight names by index, the A lists for the Allied side and the B lists for the Axis.
// Flight indexes them without a range test: squad must be 0 to 2 and flight 0 to 3. Triggers
// repeat these names as text: Axis squad 0, flight 0 is "1" and "First".
const char* const kSquadA[] = {"Ambrose", "Baddog", "Darkfold"};
const char* const kSquadB[] = {"1", "2", "3"};
const char* const kFlightA[] = {"White", "Red", "Yellow", "Blue"};
const char* const kFlightB[] = {"First", "Second", "Third", "Fourth"};

// Wraps finished aircraft blocks in one aggregate. The opening word is a parameter so that the
// multiplayer missions can write their slave aggregates with the same body; the closing word is
// the same for both. The members must be complete .Entity blocks, as they are put in unchanged
// just before the end mark.
std::string Flight(const char* open, unsigned key, float x, float y, float z, float yaw, float speed, int side,
                   int squad, int flight, const std::string& members, bool quick = false) {
  std::string s = std::string(open) + "\n.Type Flight\n";
  if (!quick) s += ".TagIdentifier " + std::to_string(key) + "\n";
  s += F(".PositionX %.2f\n", x) + F(".PositionY %.2f\n", y) + F(".PositionZ %.2f\n", z);
  s += F(".Yaw %.5f\n", yaw) + F(".Speed %.4f\n", speed) + ".Side = " + Side(side) + "\n";
  s += std::string(".Nation\t ") + (side == 2 ? "German" : "American") + "\n.Info\n";
  // The two sides differ in more than their names: the Allied form has a space after .EndSquadName
  // and .EndFlightName, the Axis form has none.
  if (side == 2)
    s += std::string(".SquadName ") + kSquadB[squad] + " \n.EndSquadName\n.FlightName " + kFlightB[flight] +
         " \n.EndFlightName\n";
  else
    s += std::string(".SquadName ") + kSquadA[squad] + " \n.EndSquadName \n.FlightName " + kFlightA[flight] +
         " \n.EndFlightName \n";
  s += ".Spread\tV Formation \n.EndSpreadType\n.EndInfo\n" + members + ".EndAggregate\n";
  return s;
}

// Writes one point of a flight's waypoint set. A text in info must end with a line break, because
// .EndActionInfo follows it directly; notes gets its line break here. The quick form has neither
// the target nor the notes. Coordinates are rounded to whole numbers.
std::string Waypoint(int set, int id, float x, float y, float z, float speed, const char* action,
                     const char* info = "", const char* notes = "", bool quick = false) {
  std::string s = ".WayPoint\n.Set  " + std::to_string(set) + "\n.ID  " + std::to_string(id) + "\n";
  s += F(".Posx  %.0f\n", x) + F(".Posy  %.0f\n", y) + F(".Posz  %.0f\n", z);
  s += ".Type \tLocation\n" + F(".TargetSpeed \t%.1f\n", speed);
  if (!quick) s += ".TargetID   0\n";
  s += std::string(".Action \t") + action + "\n.ActionInfo\n" + info + ".EndActionInfo\n";
  if (!quick) s += std::string(".Notes\n") + notes + "\n.EndNotes\n";
  return s + ".EndWayPoint\n";
}

// Writes one point of a ground vehicle's route. Unlike a flight's waypoint it has a tag identifier
// of its own, and its action is a driving order such as "Halfspeed" or "Stop". It closes with the
// same .EndWayPoint as a flight's point.
std::string Route(unsigned key, int set, int id, float x, float y, float z, const char* action) {
  return ".WaypointVeh\n\t.TagIdentifier " + std::to_string(key) + "\n\t.Set  " + std::to_string(set) + "\n\t.ID  " +
         std::to_string(id) + "\n" + F("\t.PosX  %.0f\n", x) + F("\t.PosY  %.0f\n", y) + F("\t.PosZ  %.0f\n", z) +
         "\t.Action \t" + action + "\n.EndWayPoint\n";
}

const char* const kHead = ".Mission\t\t0.1\n\n";
// The numbers are not padded: Time(8, 0) writes hour "8" and minute "0".
std::string Time(int h, int m) { return ".TimeNDate\n.Hour\t" + std::to_string(h) + "\n.Minute\t" + std::to_string(m) + "\n\n\n"; }
// Action details for the CAP waypoints. The last line break is needed, as Waypoint puts its end
// mark straight after.
const char* const kCap = ".Radius\t\t3000\n.Time\t\t\t300\n.Altitude\t\t1500\n";
// The text follows .MissionSummary with nothing between, so it must begin with a space or the
// keyword runs into the first word. This also ends the mission, so nothing may be added after it.
std::string Summary(const std::string& text) { return ".MissionSummary" + text + "\n.EndMissionSummary\n.EndMission\n"; }

// Where the player's flights start: over the sample ground (its south edge is z = 88088), with
// their waypoints and targets still ahead to the north; the ground attacks start short of the
// column on the road at z = 90000.
constexpr float kPlayerZ = 90000, kAttackZ = 88800;

// The usual Allied pair. It uses three keys in a row: 1001 gives flight 1001, player 1002 and
// wingman 1003. Both follow waypoint set 1, and the wingman starts 50 to the side and 50 behind.
// The squad Ambrose, the flight White and the callsign Ambrose11 are fixed, and triggers name
// them.
std::string PlayerFlight(unsigned key, const char* type, const char* loadout, float z) {
  return Flight(".Aggregate", key, 80000, 1000, z, 0, 120, 1, 0, 0,
                Aircraft({type, key + 1, true, 1, "Ambrose11", 80000, 1000, z, 0, 120, "ACE", loadout}, 1) +
                    Aircraft({type, key + 2, false, 1, "Ambrose12", 79950, 1000, z - 50, 0, 120, "Veteran", loadout}, 1));
}

// An Axis pair heading the opposite way to the player, also with three keys: 1101 gives aircraft
// 1102 and 1103. Both name waypoint set 2, so a mission using this pair has to write that set
// besides the player's set 1.
std::string EnemyFighters(unsigned key, float z) {
  return Flight(".Aggregate", key, 80500, 1200, z, 180.0f, 130, 2, 0, 0,
                Aircraft({"BF109", key + 1, false, 2, "Rot1", 80500, 1200, z, 180, 130, "Experienced",
                          "ME109_HEAVY_AUX_FUEL"}, 2) +
                    Aircraft({"BF109", key + 2, false, 2, "Rot2", 80550, 1200, z + 50, 180, 130, "Rookie",
                              "ME109_FIGHTER"}, 2));
}

// The bridge mission. The objective asks for 50 damage on Liege_1, and a second trigger deals that
// same bridge 100 after 20 seconds, so the objective can be met without the player's bombs. The
// last trigger ends the flight at 90 seconds.
std::string Sa01() {
  std::string s = kHead + Time(9, 30) + ".ZoomInfo\n.Centerx  80000.000000\n.Centery  95000.000000\n.ZoomLevel 2\n\n";
  s += PlayerFlight(1001, "P51", "P51_BOMBER_500LB", kPlayerZ) + EnemyFighters(1101, 100000) + "\n\n";
  s += Waypoint(1, 1, 80000, 1000, 92000, 120, "Transit", "", " Climb out over Liege and");
  s += Waypoint(1, 2, 80000, 600, 96920, 110, "Strike", "", " Drop on the stone bridge");
  s += Waypoint(1, 3, 78500, 300, 93500, 90, "Land");
  s += Waypoint(2, 1, 80500, 1200, 97000, 130, "CAP", kCap);
  s += "\n\n";
  s += ".Trigger\n\t.MISSIONOBJECTIVE\n\t.Name Bridge down .EndString\n\t.Check\n\t\t.OBJECTDAMAGED\n"
       "\t\t\t.BridgeName Liege_1 .EndString\n\t\t\t.Amount 50.000000\n\t.EndCheck\n\t.Action\n\t\t.DISPLAYTEXT\n"
       "\t\t\t.StartString The bridge is down .EndString\n\t.EndAction\n.EndTrigger\n";
  s += ".Trigger\n\t.Name Scripted hit .EndString\n\t.Check\n\t\t.TIME 20.000000\n\t.EndCheck\n\t.Action\n"
       "\t\t.DAMAGEOBJ\n\t\t\t.BridgeName Liege_1 .EndString\n\t\t\t.Amount 100.000000\n\t.EndAction\n.EndTrigger\n";
  s += ".Trigger\n\t.Name Home .EndString\n\t.Check\n\t\t.TIME 90.000000\n\t.EndCheck\n\t.Action\n\t\t.ENDSIM\n"
       "\t.EndAction\n.EndTrigger\n";
  return s + Summary(" Take the Mustangs to the Liege bridge \n and drop it . \n Messerschmitts patrol the river .");
}

// Flown without enemies. The objective has a check but no action of its own, so the end comes from
// the separate trigger at 60 seconds.
std::string Sx01() {
  std::string s = kHead + Time(14, 0);
  s += PlayerFlight(2001, "P51", "P51_FIGHTER", kPlayerZ) + "\n\n";
  s += Waypoint(1, 1, 80000, 1000, 92000, 120, "Transit");
  s += "\n\n";
  // The objective lies far beyond the fuel of a short flight: it stays open.
  s += ".Trigger\n\t.MISSIONOBJECTIVE\n\t.Name Far bridge .EndString\n\t.Check\n\t\t.OBJECTDAMAGED\n"
       "\t\t\t.BridgeName Remagen .EndString\n\t\t\t.Amount 50.000000\n\t.EndCheck\n.EndTrigger\n";
  s += ".Trigger\n\t.Name Home .EndString\n\t.Check\n\t\t.TIME 60.000000\n\t.EndCheck\n\t.Action\n\t\t.ENDSIM\n"
       "\t.EndAction\n.EndTrigger\n";
  return s + Summary(" The Remagen bridge is out of reach today .");
}

// A column of two tanks and a truck with three keys in a row: 3101 gives 3101, 3102 and 3103. The
// tanks name route set 1; the truck has route 0 and therefore no route line.
std::string Tanks(unsigned key) {
  return GroundVehicle({"PANZER", key, 1, 81000, 200, 90000, 0, 2, "TANK"}) +
         GroundVehicle({"KINGTIGER", key + 1, 1, 81000, 200, 90050, 0, 2, "TANK"}) +
         GroundVehicle({"OPEL", key + 2, 0, 81020, 200, 90100, 0, 2, "NONE"});
}

// The ground attack. Its route points use set 1, the one Tanks names, and take the column north
// from z = 91000 to a stop at 95000.
std::string Ta01() {
  std::string s = kHead + Time(11, 15);
  s += PlayerFlight(3001, "P47", "P47_BOMBER_500LB_ROCKETS", kAttackZ) + Tanks(3101) + "\n\n";
  s += Waypoint(1, 1, 81000, 800, 89000, 110, "Armed Recon",
                ".Radius\t\t2000\n.Time\t\t\t240\n.Altitude\t\t800\n.TargetClass\tAxis Armor\t.EndTargetClass\n");
  s += "\n\n";
  s += Route(3201, 1, 1, 81000, 200, 91000, "Continue") + Route(3202, 1, 2, 81000, 200, 93000, "Halfspeed") +
       Route(3203, 1, 3, 81000, 200, 95000, "Stop");
  // The two checks are joined by AND, so both tanks must be damaged. 3101 and 3102 are the keys
  // that Tanks(3101) hands out; the truck, 3103, does not count.
  s += ".Trigger\n\t.MISSIONOBJECTIVE\n\t.Name Armour stopped .EndString\n\t.Check\n\t\t.OBJECTDAMAGED\n"
       "\t\t\t.TagIdentifier 3101\n\t\t\t.Amount 90.000000\n\t.EndCheck\n\tAND\n\t.Check\n\t\t.OBJECTDAMAGED\n"
       "\t\t\t.TagIdentifier 3102\n\t\t\t.Amount 90.000000\n\t.EndCheck\n.EndTrigger\n";
  return s + Summary(" Catch the panzers on the road north .");
}

// The player flies for the Axis here, so the flight is written out: PlayerFlight is fixed to the
// Allied side. The fighters follow waypoint set 1 and the bombers set 2.
std::string Tx01() {
  std::string s = kHead + Time(10, 45);
  s += Flight(".Aggregate", 4001, 80000, 2000, 100000, 180, 140, 2, 1, 0,
              Aircraft({"FW190", 4002, true, 1, "Blau1", 80000, 2000, 100000, 180, 140, "ACE", "FW190_BOMBER_DESTROYER"}, 2) +
                  Aircraft({"FW190", 4003, false, 1, "Blau2", 80050, 2000, 100050, 180, 140, "Veteran",
                            "FW190_BOMBER_DESTROYER_AUX_FUEL"}, 2));
  // Allied squad 1 and flight 1 become "Baddog" and "Red", the names that the objective below
  // looks for. Its amount of 0 asks for none of the bombers to remain.
  s += Flight(".Aggregate", 4101, 80000, 3000, 85000, 0, 110, 1, 1, 1,
              Aircraft({"B17", 4102, false, 2, "Hotel1", 80000, 3000, 85000, 0, 110, "Experienced", "B17_BOMBER"}, 1) +
                  Aircraft({"B17", 4103, false, 2, "Hotel2", 79900, 3000, 84900, 0, 110, "Rookie", "B17_BOMBER"}, 1));
  s += "\n\n";
  s += Waypoint(1, 1, 80000, 2000, 90000, 140, "Intercept");
  s += Waypoint(2, 1, 80000, 3000, 95000, 110, "Strike");
  s += "\n\n";
  s += ".Trigger\n\t.MISSIONOBJECTIVE\n\t.Name Bombers turned .EndString\n\t.Check\n\t\t.PLANESREMAINING\n"
       "\t\t\t.Squad Baddog .EndString\n\t\t\t.Flight Red .EndString\n\t\t\t.Amount 0\n\t.EndCheck\n.EndTrigger\n";
  return s + Summary(" Stop the Fortresses before the Maas .");
}

// A mission for the mission reader and writer rather than for play. The triggers pick units by
// key: 5002 is the player's aircraft, 5102 an enemy fighter, 5202 the fighter inside the army
// group, and 5301 and 5303 belong to the column.
std::string TriggersMis() {
  std::string s = kHead + Time(12, 0);
  s += PlayerFlight(5001, "P51", "P51_AUX_FUEL", kPlayerZ) + EnemyFighters(5101, 100000);
  // An army group holding a flight and a division.
  s += ".Aggregate\n.Type ArmyGroup\n.PositionX 82000.00\n.PositionY 200.00\n.PositionZ 92000.00\n.Yaw 0.00000\n"
       ".Speed 0.0000\n.SIDE = Axis\n.Nation\t German\n.Info\n.Name  Heeresgruppe B .EndName\nID = 7\n"
       "World Position X = 0.000000, y = 0.000000\nWaypoint = 2\nNext Waypoint = 3\nStrength = 0.000000\n"
       "Speed = 0\nFuel = 0\nOrders = HOLD POSITION\nobjectiveID = 0\nSide = AXIS\nName = Heeresgruppe B \n.EndInfo\n";
  s += Flight(".Aggregate", 5201, 82000, 1500, 92000, 90, 120, 2, 1, 1,
              Aircraft({"FW190", 5202, false, 3, "Gelb1", 82000, 1500, 92000, 90, 120, "Veteran", "FW190_FIGHTER"}, 2));
  // The division's name, "2nd PzD", is repeated in the tank and division health checks below and
  // must stay the same there.
  s += ".Aggregate\n.Type Division\n.PositionX 83000.00\n.PositionY 200.00\n.PositionZ 92000.00\n.Yaw 0.00000\n"
       ".Speed 0.0000\n.SIDE = Axis\n.Nation\t German\n.Info\n.Name 2nd PzD \n.EndName \n.TotalHealth 100.000000 \n"
       ".TotalSize 12 \n.Stance 1 \n.EndInfo\n.EndAggregate\n";
  // Closes the army group. The flight and the division above have each written their own end mark,
  // so without this one the vehicles that follow would still lie inside the group.
  s += ".EndAggregate\n";
  s += Tanks(5301);
  s += GroundVehicle({"SHERMANM4", 5401, 0, 79000, 200, 91000, 0, 1, "TANK"});
  s += "\n\n";
  s += Waypoint(1, 1, 80000, 1000, 92000, 120, "Transit");
  s += Waypoint(1, 2, 80000, 1000, 96000, 120, "Escort");
  s += Waypoint(2, 1, 80500, 1200, 97000, 130, "CAP", kCap);
  // Set 3 is the one named by the fighter inside the army group.
  s += Waypoint(3, 1, 82000, 1500, 95000, 120, "Transit");
  s += "\n\n";
  s += Route(5501, 1, 1, 81000, 200, 91000, "Continue") + Route(5502, 1, 2, 81000, 200, 93000, "Quarterspeed") +
       Route(5503, 1, 3, 81000, 200, 95000, "Stop");
  // Name lines shared by many triggers. They must agree with what the flight writers produce:
  // PlayerFlight gives Ambrose, White and Ambrose11, EnemyFighters gives 1, First and Rot1.
  const std::string plane = "\t\t\t.Squad Ambrose .EndString\n\t\t\t.Flight White .EndString\n\t\t\t.Plane Ambrose11 .EndString\n";
  const std::string axisPlane = "\t\t\t.Squad 1 .EndString\n\t\t\t.Flight First .EndString\n\t\t\t.Plane Rot1 .EndString\n";
  const std::string flightA = "\t\t\t.Squad Ambrose .EndString\n\t\t\t.Flight White .EndString\n";
  const std::string flightB = "\t\t\t.Squad 1 .EndString\n\t\t\t.Flight First .EndString\n";
  // Puts together a trigger of at most two checks and two actions. An empty piece leaves out its
  // whole block, but the logic word is written in any case, so it belongs between two checks. Each
  // piece must bring its own tabs and end with a line break, since the end mark follows directly.
  auto trig = [](const std::string& name, const std::string& c0, const char* logic, const std::string& c1,
                 const std::string& a0, const std::string& a1) {
    std::string t = ".Trigger\n\t.Name " + name + " .EndString\n";
    if (!c0.empty()) t += "\t.Check\n" + c0 + "\t.EndCheck\n";
    t += logic;
    if (!c1.empty()) t += "\t.Check\n" + c1 + "\t.EndCheck\n";
    if (!a0.empty()) t += "\t.Action\n" + a0 + "\t.EndAction\n";
    if (!a1.empty()) t += "\t.Action\n" + a1 + "\t.EndAction\n";
    return t + ".EndTrigger\n";
  };
  // Every check kind, two to a trigger, and every action kind.
  s += trig("Checks A", "\t\t.TIME 5.000000\n", "\tOR\n",
            "\t\t.PLANEREACHED\n\t\t\t.TagIdentifier 5002\n\t\t\t.Waypoint 2\n",
            "\t\t.CHANGEWAYPOINT\n" + plane + "\t\t\t.Waypoint 2\n",
            "\t\t.CHANGEFLIGHTWAYPOINT\n" + flightA + "\t\t\t.Waypoint 1\n");
  s += trig("Checks B", "\t\t.FLIGHTREACHED\n" + flightA + "\t\t\t.Waypoint 2\n", "\tAND\n",
            "\t\t.REACHEDMINALT\n" + plane + "\t\t\t.Altitude 300\n", "\t\t.PLAYSOUND\n\t\t\t.SoundID 2\n",
            "\t\t.PLAYEFFECT\n\t\t\t.EffectID 1\n");
  s += trig("Checks C", "\t\t.REACHEDMAXALT\n" + plane + "\t\t\t.Altitude 3000\n", "\tOR\n",
            "\t\t.REACHEDMINSPEED\n" + plane + "\t\t\t.Speed 60\n",
            "\t\t.DISPLAYTEXT\n\t\t\t.StartString Climb to angels ten .EndString\n",
            "\t\t.DISPLAYSCROLLINGTEXT\n\t\t\t.TimeDuration 8.000000\n\t\t\t.RightCorner 1\n");
  s += trig("Checks D", "\t\t.REACHEDMAXSPEED\n" + plane + "\t\t\t.Speed 200\n", "\tOR\n",
            "\t\t.PLANEDAMAGED\n" + plane + "\t\t\t.Amount 50.000000\n",
            "\t\t.DISPLAYFADINGTEXT\n\t\t\t.StartString Ardennes .EndString\n\t\t\t.XPos 0.400\n\t\t\t.YPos 0.200\n",
            "\t\t.DISPLAYLOGO\n");
  s += trig("Checks E", "\t\t.TANKDAMAGED\n\t\t\t.Division 2nd PzD .EndString\n\t\t\t.Tank Lead .EndString\n\t\t\t.Amount 50\n",
            "\tOR\n", "\t\t.OBJECTDAMAGED\n\t\t\t.TagIdentifier 5301\n\t\t\t.Amount 50.000000\n", "\t\t.ENDSIM\n",
            "\t\t.DAMAGEOBJ\n\t\t\t.TagIdentifier 5303\n\t\t\t.Amount 100.000000\n");
  s += trig("Checks F", "\t\t.OBJECTNOTDAMAGED\n\t\t\t.BridgeName Liege_2 .EndString\n\t\t\t.Amount 10.000000\n", "\tAND\n",
            "\t\t.PLANENOTDAMAGED\n" + axisPlane + "\t\t\t.Amount 20.000000\n",
            "\t\t.CHANGECAM\n\t\t\t.CamType CHASEVIEW\n\t\t\t.TagIdentifier 5002\n",
            "\t\t.ROTATECAMYAW\n\t\t\t.StartYaw 0.000000\n\t\t\t.EndYaw 90.000000\n\t\t\t.Time 4.000000\n");
  s += trig("Checks G", "\t\t.TANKNOTDAMAGED\n\t\t\t.Division 2nd PzD .EndString\n\t\t\t.Tank Lead .EndString\n\t\t\t.Amount 10\n",
            "\tOR\n", "\t\t.PLANESREMAINING\n" + flightB + "\t\t\t.Amount 0\n",
            "\t\t.ROTATECAMPITCH\n\t\t\t.StartPitch 0.000000\n\t\t\t.EndPitch 20.000000\n\t\t\t.Time 4.000000\n",
            "\t\t.MOVECAMDIST\n\t\t\t.StartDist 50.000000\n\t\t\t.EndDist 200.000000\n\t\t\t.Time 4.000000\n");
  s += trig("Checks H", "\t\t.PLANESALIVEMO\n" + flightB + "\t\t\t.Amount 1\n", "\tAND\n",
            "\t\t.PLANESREMAININGINSQUAD\n\t\t\t.Squad 1 .EndString\n\t\t\t.Amount 0\n",
            "\t\t.STARTCINEMA\n\t\t\t.CamType TRACKVIEW\n\t\t\t.TagIdentifier 5002\n\t\t\tEXIT\n\t\t\t.Yaw 10.000000\n"
            "\t\t\t.Pitch 5.000000\n\t\t\t.Dist 80.000000\n",
            "\t\t.ENDCINEMA\n");
  // The next mission named here is sa01.mis, one of the samples in the list at the end.
  s += trig("Checks I", "\t\t.PLANESALIVEINSQUADMO\n\t\t\t.Squad Ambrose .EndString\n\t\t\t.Amount 1\n", "\tOR\n",
            "\t\t.DIVISIONHEALTHGREATERTHAN\n\t\t\t.Division 2nd PzD .EndString\n\t\t\t.Amount 80.000000\n",
            "\t\t.LOADNEXTMISSION\n\t\t\t.MissionName sa01.mis .EndString\n",
            "\t\t.CHANGESIDE\n\t\t\t.TagIdentifier 5401\n");
  // The second action names the trigger "Reserve", which is written after the lettered ones.
  s += trig("Checks J", "\t\t.DIVISIONHEALTHLESSTHAN\n\t\t\t.Division 2nd PzD .EndString\n\t\t\t.Amount 20.000000\n",
            "\tOR\n", "\t\t.ALLIEDVEHICLESDESTROYED\n\t\t\t.Type ARMOR .EndString\n\t\t\t.Number 3\n",
            "\t\t.PARACHUTEDROP\n\t\t\t.TagIdentifier 5102\n\t\t\t.Number 0\n",
            "\t\t.TRIGGERATRIGGER\n\t\t\t.TriggerName Reserve .EndString\n");
  // The placement lines belong to the AWAKEOBJ action and lie one tab deeper: aircraft 5202 is
  // placed relative to the player's aircraft, 5002.
  s += trig("Checks K", "\t\t.AXISVEHICLESDESTROYED\n\t\t\t.Type FLAK .EndString\n\t\t\t.Number 2\n", "\tOR\n",
            "\t\t.UNITSDESTROYED\n\t\t\t.UnitType BF109 .EndString\n\t\t\t.Number 2\n",
            "\t\t.AWAKEOBJ\n\t\t\t.TagIdentifier 5202\n\t\t\t.Placement\n\t\t\t\t.TagIdentifier 5002\n"
            "\t\t\t\t.Angle 90\n\t\t\t\t.Distance 1000\n\t\t\t\t.RelativeOrientation TOWARDS\n\t\t\t\t.HEIGHT 200\n",
            "\t\t.DAMAGEPLANE\n" + axisPlane + "\t\t\t.Amount 30.000000\n");
  // Empty action texts make trig write no action blocks, so from here on the lettered triggers
  // consist of checks alone.
  s += trig("Checks L", "\t\t.FUELLEVEL\n" + plane + "\t\t\t.Amount 20\n", "\tOR\n", "\t\t.RANDOM 50\n", "", "");
  s += trig("Checks M",
            "\t\t.CLOSETOFLIGHT\n" + plane + flightB + "\t\t\t.Distance 50000\n", "\tOR\n",
            "\t\t.FLIGHTCLOSETOFLIGHT\n" + flightA + flightB + "\t\t\t.Distance 2000\n", "", "");
  s += trig("Checks N", "\t\t.CLOSETOTARGET\n\t\t\t.TagIdentifier 5002\n\t\t\t.BridgeName Liege_1 .EndString\n\t\t\t.Distance 500\n",
            "\tAND\n", "\t\t.FLIGHTCLOSETOTARGET\n" + flightA + "\t\t\t.TagIdentifier 5301\n\t\t\t.Distance 1500\n", "", "");
  // Written by hand because trig has no place for the .MISSIONOBJECTIVE mark. Its name is the one
  // that the action in "Checks J" refers to.
  s += ".Trigger\n\t.MISSIONOBJECTIVE\n\t.Name Reserve .EndString\n\t.Check\n\t\t.TIME 1.000000\n\t.EndCheck\n"
       ".EndTrigger\n";
  return s + Summary(" Every trigger kind \n in one mission .");
}

// The ground half of the pair mission. Its one aircraft is written as .PlaneAI, so no unit in this
// file is marked as the player. Squad 2 on the Allied side is Darkfold. The flight ends after 30
// seconds.
std::string Sa02Ground() {
  std::string s = kHead + Time(8, 0) + Tanks(6101);
  s += Flight(".Aggregate", 6201, 80000, 1000, 80000, 0, 100, 1, 2, 0,
              Aircraft({"P38", 6202, false, 1, "Darkfold11", 80000, 1000, 80000, 0, 100, "ACE", "P38_FIGHTER"}, 1));
  s += "\n\n" + Waypoint(1, 1, 80000, 1000, 90000, 100, "Transit") + "\n\n";
  s += Route(6301, 1, 1, 81000, 200, 91000, "Continue") + Route(6302, 1, 2, 81000, 200, 93000, "Stop");
  s += ".Trigger\n\t.Name Ground .EndString\n\t.Check\n\t\t.TIME 30.000000\n\t.EndCheck\n\t.Action\n\t\t.ENDSIM\n"
       "\t.EndAction\n.EndTrigger\n";
  return s + Summary(" The ground half .");
}

// The air half of the pair mission, with the player in it. The flight starts at z = 88800 and its
// strike point lies at 90000, so the target is 1200 ahead. It ends after 45 seconds.
std::string Sa02Air() {
  std::string s = kHead + Time(16, 20) + PlayerFlight(7001, "P51", "P51_BOMBER_ROCKETS", kAttackZ) + "\n\n";
  s += Waypoint(1, 1, 81000, 700, 90000, 110, "Strike") + "\n\n";
  s += ".Trigger\n\t.Name Air .EndString\n\t.Check\n\t\t.TIME 45.000000\n\t.EndCheck\n\t.Action\n\t\t.ENDSIM\n"
       "\t.EndAction\n.EndTrigger\n";
  return s + Summary(" Rockets on the column .");
}

// The multiplayer quick mission, in the quick form throughout. The keys are passed as 0 because
// that form never writes them. It has no time block either, only the head.
std::string QuickMulti() {
  std::string s = kHead;
  const char* opens[] = {".Aggregate", ".Slave1Aggregate", ".Slave2Aggregate"};
  // Slots 0 and 1 are Allied and slot 2 is Axis, 500 apart. For i = 2 this gives .Slave2Aggregate,
  // callsign Rot3, x = 81000, yaw 180 and waypoint set 3.
  for (int i = 0; i < 3; i++) {
    int side = i == 2 ? 2 : 1;
    // Plane keeps only the pointer from c_str(), so this string has to live until Aircraft has
    // used it.
    std::string call = std::string(side == 2 ? "Rot" : "Baddog") + std::to_string(i + 1);
    s += Flight(opens[i], 0, 80000.0f + 500 * i, 1000, kPlayerZ, side == 2 ? 180.0f : 0, 120, side, i == 2 ? 0 : 1, i % 4,
                Aircraft({side == 2 ? "BF109" : "P51", 0, false, i + 1, call.c_str(), 80000.0f + 500 * i, 1000, kPlayerZ,
                          side == 2 ? 180.0f : 0, 120, "Veteran", side == 2 ? "ME109_FIGHTER" : "P51_FIGHTER"},
                         side, true),
                true);
  }
  s += "\n\n";
  s += Waypoint(1, 1, 80000, 1000, 92000, 120, "Transit", "", "", true);
  s += Waypoint(2, 1, 80500, 1000, 92000, 120, "CAP", kCap, "", true);
  s += ".Trigger\n\t.Name Time out .EndString\n\t.Check\n\t\t.TIME 600.000000\n\t.EndCheck\n\t.Action\n"
       "\t\t.ENDSIM\n\t.EndAction\n.EndTrigger\n";
  // Summary is not used here, because in this form the text starts on a line of its own after the
  // keyword.
  return s + ".MissionSummary\n Dogfight over Liege .\n.EndMissionSummary\n.EndMission\n";
}

// The full multiplayer mission: one plain flight, the ground column and three slave flights.
// Unlike the quick mission it writes tag identifiers, notes and target lines.
std::string MultiPlayerMis() {
  std::string s = kHead;
  // Written out because Time gives only the hour and the minute, while this block also has a day,
  // the seconds and two unused lines.
  s += ".TimeNDate\n.Unused 0\n.Unused 0\n.Day 1\n.Hour 15\n.Minute 10\n.Second 30.0\n\n";
  s += Flight(".Aggregate", 8001, 80000, 1000, kPlayerZ, 0, 120, 1, 0, 0,
              Aircraft({"P51", 8002, false, 1, "Ambrose11", 80000, 1000, kPlayerZ, 0, 120, "ACE", "P51_FIGHTER"}, 1));
  s += Tanks(8101);
  const char* opens[] = {".Slave0Aggregate", ".Slave1Aggregate", ".Slave2Aggregate"};
  // Keys go up by ten for each flight so that the aircraft's key fits between: flights 8201, 8211
  // and 8221 hold 8202, 8212 and 8222. The index also picks the Axis squad, "1" to "3", and all
  // three follow waypoint set 2.
  for (int i = 0; i < 3; i++)
    s += Flight(opens[i], 8201 + 10 * i, 80500.0f + 300 * i, 1100, 99000, 180, 130, 2, i, 0,
                Aircraft({"FW190", 8202u + 10 * i, false, 2, "Gelb", 80500.0f + 300 * i, 1100, 99000, 180, 130,
                          "Rookie", "FW190_FIGHTER"}, 2));
  s += "\n\n" + Waypoint(1, 1, 80000, 1000, 92000, 120, "Transit") + Waypoint(2, 1, 80500, 1100, 95000, 130, "CAP", kCap);
  s += ".Trigger\n\t.Name Time out .EndString\n\t.Check\n\t\t.TIME 900.000000\n\t.EndCheck\n\t.Action\n"
       "\t\t.ENDSIM\n\t.EndAction\n.EndTrigger\n";
  return s + Summary(" Head to head \n over the Ardennes .");
}

}  // namespace

// A mission with no enemies and no objective for trying one aircraft type. Both the player and the
// wingman get the given type and loadout, which go into the text unchecked and must not be null.
// The flight ends by itself after 300 seconds.
std::string TestFlightMission(const char* type, const char* loadout) {
  std::string s = kHead + Time(11, 0);
  s += PlayerFlight(3001, type, loadout, kPlayerZ) + "\n\n";
  s += Waypoint(1, 1, 80000, 1000, 95000, 120, "Transit");
  s += "\n\n";
  s += ".Trigger\n\t.Name Home .EndString\n\t.Check\n\t\t.TIME 300.000000\n\t.EndCheck\n\t.Action\n\t\t.ENDSIM\n"
       "\t.EndAction\n.EndTrigger\n";
  return s + Summary(" A free flight over the Ardennes .");
}

// The texts are built on the first call and kept, so the returned reference stays good until the
// program ends. sa02.mis is only a line naming its two halves, which must match the entries
// ca02air.mis and ca02gnd.mis. The check's seeder compares "QuickMission.mis" and
// "MultiPlayer.mis" letter for letter to choose the multiplayer reader, so a new spelling has to
// be made there too.
const std::vector<std::pair<std::string, std::string>>& SampleMissions() {
  static const std::vector<std::pair<std::string, std::string>> missions = {
      {"sa01.mis", Sa01()},
      {"sx01.mis", Sx01()},
      {"ta01.mis", Ta01()},
      {"tx01.mis", Tx01()},
      {"triggers.mis", TriggersMis()},
      {"sa02.mis", "Pair Air ca02air.mis Ground ca02gnd.mis Third None\n"},
      {"ca02air.mis", Sa02Air()},
      {"ca02gnd.mis", Sa02Ground()},
      {"QuickMission.mis", QuickMulti()},
      {"MultiPlayer.mis", MultiPlayerMis()},
  };
  return missions;
}

}  // namespace datakit
