// The value tables of mission files and the name indexes over them.
#include <strings.h>

#include "missions/missionfile.h"

// Holds the fixed word lists of mission files and turns a word back into its position. The order
// of each list is therefore the meaning of the stored number, and moving an entry changes what
// existing indexes stand for. The lookups share one search that ignores case; those for flights,
// squadrons and divisions try the first side's list and then the second's.
const char* const NationNames[kNationCount] = {"American", "German", "British", "French"};
const char* const SkillNames[4] = {"ACE", "Veteran", "Experienced", "Rookie"};
const char* const WaypointKindNames[6] = {"Location", "Flight", "Division", "Runway", "Object", "Structure"};
const char* const TargetClassNames[9] = {"None",      "Allied Armor", "Allied AA", "Allied Artillery",
                                         "Allied Misc", "Axis Armor", "Axis AA",   "Axis Artillery",
                                         "Axis Misc"};
const char* const RouteActionNames[4] = {"Continue", "Halfspeed", "Quarterspeed", "Stop"};
const char* const SpreadNames[2] = {"V Formation", "Box Formation"};
const char* const SquadNamesA[10] = {"Ambrose", "Baddog",   "Darkfold", "Highway", "Mascot",
                                     "Newcross", "Quadrant", "Reflex",   "Steeple", "Yorkshire"};
// These names are numbers one above their index: "1" is squadron 0 and "10" is squadron 9.
const char* const SquadNamesB[10] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
const char* const FlightNamesA[4] = {"White", "Red", "Yellow", "Blue"};
const char* const FlightNamesB[4] = {"First", "Second", "Third", "Fourth"};
// Both division lists are filled up to kDivisionNames with " ", since the search compares every
// place and a null entry would not be a valid string.
const char* const AlliedDivisionNames[kDivisionNames] = {
    "6th Abn Div (B)", "17th Abn Div",      "82nd Abn Div",      "101st Abn Div",     "29th Armd Bde (B)",
    "33rd Armd Bde (B)", "Grds Armd Div (B)", "2nd Armd Div",    "3rd Armd Div",      "4th Armd Div",
    "6th Armd Div",    "7th Armd Div",      "9th Armd Div",      "10th Armd Div",     "11th Armd Div",
    "1st Inf Div",     "2nd Inf Div",       "5th Inf Div",       "9th Inf Div",       "26th Inf Div",
    "28th Inf Div",    "30th Inf Div",      "35th Inf Div",      "43rd Inf Div (B)",  "51st Inf Div (B)",
    "53rd Inf Div (B)", "75th Inf Div",     "78th Inf Div",      "83rd Inf Div",      "84th Inf Div",
    "87th Inf Div",    "99th Inf Div",      "106th Inf Div",     " ",                 " "};
const char* const AxisDivisionNames[kDivisionNames] = {
    "3rd FJD",   "5th FJD",   "FB PzB",    "FG PzB",    "150th PzB", "3rd PGD",   "15th PGD",
    "Lehr PzD",  "2nd PzD",   "9th PzD",   "116th PzD", "1st SS PzD", "2nd SS PzD", "9th SS PzD",
    "12th SS PzD", "9th VGD", "12th VGD",  "18th VGD",  "26th VGD",  "62nd VGD",  "79th VGD",
    "167th VGD", "272nd VGD", "277th VGD", "326th VGD", "340th VGD", "352nd VGD", "560th VGD",
    " ",         " ",         " ",         " ",         " ",         " ",         " "};

namespace {
// Gives the first match, or -1 for a null or unknown name.
int Find(const char* name, const char* const* list, int n) {
  if (!name) return -1;
  for (int i = 0; i < n; i++)
    if (strcasecmp(name, list[i]) == 0) return i;
  return -1;
}
}  // namespace

// Nation codes start at 1, unlike the other indexes here: "German" is at place 1 and gives 2.
int NationCodeByName(const char* name) {
  int i = Find(name, NationNames, kNationCount);
  return i < 0 ? -1 : i + 1;
}

// "Red" gives 1 with list 1, and "third" gives 2 with list 2. Both outputs are optional and stay
// unchanged when the name is unknown.
int FlightNameIndex(const char* name, FlightInfo* info, int* list) {
  int l = 1, i = Find(name, FlightNamesA, 4);
  if (i < 0) l = 2, i = Find(name, FlightNamesB, 4);
  if (i < 0) return -1;
  if (info) info->flight = i;
  if (list) *list = l;
  return i;
}

// Works as FlightNameIndex does, but sets only the squad, so the two can fill the same record in
// either order.
int SquadNameIndex(const char* name, FlightInfo* info, int* list) {
  int l = 1, i = Find(name, SquadNamesA, 10);
  if (i < 0) l = 2, i = Find(name, SquadNamesB, 10);
  if (i < 0) return -1;
  if (info) info->squad = i;
  if (list) *list = l;
  return i;
}

// The result does not tell which side matched: "17th Abn Div" and "5th FJD" both give 1. An
// unknown name leaves index unchanged.
int DivisionNameIndex(const char* name, int* index) {
  int i = Find(name, AlliedDivisionNames, kDivisionNames);
  if (i < 0) i = Find(name, AxisDivisionNames, kDivisionNames);
  if (index && i >= 0) *index = i;
  return i;
}
