// The mission editor's row descriptors. The lists whose entries are names used elsewhere
// (squadrons, flight colours and ordinals, nations, ratings, spreads, way-point kinds, target
// classes, division names) take their captions from the mission file tables when the program
// starts, so each name exists once.
#include "frontend/editor/rows.h"

#include "missions/missionfile.h"

namespace {

// Static data behind the notebook's rows: descriptors with their captions, and value tables whose
// entries stand in the same order as the list options. Lists whose names come from the mission
// files start empty here and are filled at start-up by the constructor of a static object. An
// option is known by its position, so a caption and its table entry must move together.
// RowOptionCount finds a list's length from its first missing caption.
constexpr uint32_t L = kRowList, T = kRowText, R = kRowReadOnly;

}  // namespace

RowDesc RowSide{R, "Side", {}, {}};
RowDesc RowSquadAllied{L, "Squad", {}, {}};
RowDesc RowSquadAxis{L, "Squad", {}, {}};
RowDesc RowFlightAllied{L, "Flight", {}, {}};
RowDesc RowFlightAxis{L, "Flight", {}, {}};
RowDesc RowNationAllied{L, "Nationality", {}, {}};
RowDesc RowNationAxis{L, "Nationality", {}, {}};
RowDesc RowAircraftAllied{L, "Aircraft", {"P51", "P38", "B17", "B26", "Spitfire", "P47", "B24", "C47"}, {}};
RowDesc RowAircraftAxis{L, "Aircraft", {"ME262", "BF109", "FW190", "JU88", "HE111", "AR234", "V1"}, {}};
RowDesc RowSpread{L, "Spread", {}, {}};
RowDesc RowFlightAltitude{L, "Altitude", {"30,000", "20,000", "10,000", "5,000", "2,000", "1,000", "500", "50", "Ground"}, {}};
RowDesc RowSpeed{L, "Speed", {"350 mph", "300 mph", "250 mph", "200 mph", "0 mph"}, {}};
RowDesc RowHeading{L, "Heading", {"N", "NE", "E", "SE", "S", "SW", "W", "NW"}, {}};
RowDesc RowMeterX{T, "Meter X", {}, {}};
RowDesc RowMeterY{T, "Meter Y", {}, {}};
RowDesc RowWaySet{L, "Way Set", {}, {}};
RowDesc RowCallsign{T, "Callsign", {}, {}};
RowDesc RowPilot{L, "Pilot", {"Human", "AI"}, {}};
RowDesc RowRating{L, "Rating", {}, {}};
RowDesc RowInternalFuel{L, "Internal Fuel", {"Full", "3/4", "1/2", "1/4"}, {}};
RowDesc RowLoadout{L, "Loadout", {}, {}};
RowDesc RowDivisionAllied{L, "Division", {}, {}};
RowDesc RowDivisionAxis{L, "Division", {}, {}};
RowDesc RowStance{L, "Stance", {"Advance", "Hold"}, {}};
// 70% is not offered, so a position cannot be turned into a percentage by arithmetic: entry 2 is
// 80% and entry 3 is 60%.
RowDesc RowHealth{L, "Health", {"100%", "90%", "80%", "60%", "50%", "40%", "30%", "20%", "10%"}, {}};

RowDesc RowHeader{kRowCaption, "", {}, {}};
RowDesc RowDistanceToNext{R, "Distance to Next", {}, {}};
RowDesc RowEta{R, "ETA", {}, {}};
RowDesc RowNotes{kRowMultiLine, "Notes:", {}, {}};
RowDesc RowWaypointType{L, "Type", {}, {}};
RowDesc RowTarget{L, "Target", {}, {}};
RowDesc RowRunway{L, "Runway", {}, {}};
RowDesc RowWaypointAltitude{L, "Altitude", {"30,000", "20,000", "10,000", "5,000", "2,000", "1,000", "500", "50"}, {}};
RowDesc RowAction{L, "Action", {"Transit", "CAP", "Escort", "Land", "Strike", "Armed Recon"}, {}};
RowDesc RowMinutesToPatrol{T, "Minutes to Patrol ", {}, {}};
RowDesc RowPatrolRadius{T, "Patrol Radius (miles)", {}, {}};
RowDesc RowTargetClass{L, "Target Class", {}, {}};

RowDesc RowTriggerType{L, "Type", {}, {}};
RowDesc RowTriggerFlight{L, "Flight", {}, {}};
RowDesc RowTriggerPlane{L, "Plane", {}, {}};
RowDesc RowTriggerWaypoint{L, "Waypoint", {}, {}};
RowDesc RowTriggerAmount{L, "Amount", {}, {}};
RowDesc RowTriggerDivision{L, "Division", {}, {}};
RowDesc RowTriggerName{L, "Name", {}, {}};
RowDesc RowTriggerSquad{L, "Squad", {}, {}};
RowDesc RowTriggerAction{L, "Action", {}, {}};
RowDesc RowTriggerSound{L, "Sound", {}, {}};
RowDesc RowTriggerTime{T, "Time (sec)", {}, {}};
RowDesc RowTriggerNumber{T, "Number", {}, {}};
RowDesc RowTriggerDistance{T, "Distance (meters)", {}, {}};
RowDesc RowTriggerMessage{T, "Message", {}, {}};
RowDesc RowTriggerInfoName{T, "Name", {}, {}};
RowDesc RowFuelLeft{L, "Fuel Left", {"100%", "75%", "50%", "25%"}, {}};
RowDesc RowChance{L, "Chance", {"10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%", "100%"}, {}};
RowDesc RowLogic{L, "Logic", {"First Only", "OR", "AND"}, {}};
RowDesc RowObjective{L, "Objective", {"No", "Yes"}, {}};

RowDesc RowUnitName{R, "Name", {}, {}};
RowDesc RowUnitSpeed{L, "Speed", {"Advance", "Hold"}, {}};
// Entry 0 means yes here, the reverse of RowObjective, where yes is entry 1; code that reads one
// list cannot be reused for the other.
RowDesc RowUnitObjective{L, "Objective", {"YES", "NO"}, {}};

// Entry i is the height for option i of RowFlightAltitude: option 3, "5,000", is 5000.
// RowWaypointAltitude has the same first eight options, so positions in it agree with this table
// too.
const float FlightAltitudeFeet[kFlightAltitudes] = {30000, 20000, 10000, 5000, 2000, 1000, 500, 50, 0};
const float SpeedMph[kSpeeds] = {350, 300, 250, 200, 0};
const uint32_t RatingSkills[4] = {1, 2, 3, 4};
const uint32_t SpreadValues[2] = {1, 2};
const float UnitSpeeds[2] = {2, 0};
// Trigger blocks store this text and FillParamRow selects the plane by it, so a renamed entry no
// longer matches text stored earlier.
const char* const PlaneNames[4] = {"Leader", "Wing1", "Wing2", "Wing3"};

// An empty caption in the middle of a list would hide everything after it. RowStance gives 2; a
// list without options gives 0.
int RowOptionCount(const RowDesc& desc) {
  int n = 0;
  while (n < kRowOptions && desc.options[n] && *desc.options[n]) n++;
  return n;
}

namespace {

// Copies pointers, so the names must live as long as the descriptors, though the array passed in
// need not. At most 36 are taken, which leaves the last of the 37 places null as the end mark.
void Fill(RowDesc& desc, const char* const* names, int count) {
  for (int i = 0; i < count && i < kRowOptions; i++) desc.options[i] = names[i];
}

// The lists that share their names with the mission files, filled before main runs (the
// tables they read are constant).
const struct SharedNames {
  // A static constructor in another source file may run before this one and would then still see
  // these lists empty.
  SharedNames() {
    Fill(RowSquadAllied, SquadNamesA, 10);
    Fill(RowSquadAxis, SquadNamesB, 10);
    Fill(RowFlightAllied, FlightNamesA, 4);
    Fill(RowFlightAxis, FlightNamesB, 4);
    // Nation codes 1 American, 2 German, 3 British.
    const char* const allied[2] = {NationNames[0], NationNames[2]};
    // The list position is not the nation code: entry 1 here is British, code 3, and entry 0 of
    // the axis list is German, code 2.
    Fill(RowNationAllied, allied, 2);
    Fill(RowNationAxis, &NationNames[1], 1);
    Fill(RowRating, SkillNames, 4);
    Fill(RowSpread, SpreadNames, 2);
    Fill(RowWaypointType, WaypointKindNames, 5);  // "Structure" is not offered
    Fill(RowTargetClass, TargetClassNames, 9);
    Fill(RowDivisionAllied, AlliedDivisionNames, 33);
    Fill(RowDivisionAxis, AxisDivisionNames, 28);
  }
} sharedNames;

}  // namespace
