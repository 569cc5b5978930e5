// Objectives and mission results: the judging of a flight's objectives, the failure reasons,
// the kill tallies, the debriefing's page texts and the refly.
#pragma once

#include <cstdint>

class Entity;
class Aggregate;
struct TriggerCheck;

// Destroyed aircraft by subtype and ground vehicles by side and category, with the player's
// share of the credit. Cleared by TriggerManagerCreate.
constexpr int kTallyPlaneKinds = 14;  // B17 P51 P47 P38 B24 B26 SPITFIRE BF109 FW190 ME262 HE111 AR234 JU88 C47
constexpr int kTallyVehicleKinds = 8;  // Allied armor, artillery, flak, other; Axis the same
struct KillTallyRecord {
  int32_t planes[kTallyPlaneKinds];
  float planeCredit[kTallyPlaneKinds];
  int32_t vehicles[kTallyVehicleKinds];
  float vehicleCredit[kTallyVehicleKinds];
};
extern KillTallyRecord KillTally;

// The tally row of an aircraft subtype (-1 none) and of a vehicle subtype (side x 4 + category,
// -1 when not tallied).
int KillTallyPlaneRow(uint32_t subtype);
int KillTallyVehicleRow(uint32_t subtype);

constexpr int kResultLine = 1024;
constexpr int kResultReasons = 16;
struct MissionResultTextsRecord {
  char summary[8][kResultLine];
  char statsTitle[8][kResultLine];
  char reasons[kResultReasons][kResultLine];
  int32_t reasonCount;
  char planes[32][kResultLine];
  char reason[kResultLine];
  int32_t failed[30];  // failed objective checks by kind
  int32_t planesDestroyed;
  float creditTotal;
};
extern MissionResultTextsRecord MissionResultTexts;
extern int MissionPlayerSide;  // the player's side at flight exit: 1 Allied, 2 Axis

// Live members: not held, damage below 100, pilot not damaged and leaving (state 14); -1 for
// no aggregate.
int FlightCountAlive(Aggregate* flight);
// Appends the failure reason of one objective check that never held.
void MissionEvalObjective(TriggerCheck* check);
void MissionResultClear();
void MissionSummaryText();
void MissionStatsTitle();
void MissionStatsPlanes();
// The four vehicle rows of one side: "<side> Armor Destroyed: N" and "By This Pilot: X.XX".
void MissionStatsGroundRows(int axis, char rows[4][2][kResultLine]);
// Draws them with the debriefing's text routine: rows fitted to their text, each below the
// previous one, the credit 200 pixels to the right; the rectangle's left is restored.
struct DebriefRect;
void MissionStatsGroundAllied(void* deviceContext, void* window, DebriefRect* rect);
void MissionStatsGroundAxis(void* deviceContext, void* window, DebriefRect* rect);
// Flies the mission of the first frame's copy again.
void MissionRefly();
// The launch of a stored mission straight into flight, shared by the refly, the reference
// viewer's test flights and the fly-now mission: music stopped, the planner's menu forgotten,
// the archives and the session's data patterns mounted (with `extraMount`, a pattern, when not
// null), the session reset and the previous mission's entities and triggers freed, `file` read
// (a name resolved through the data paths), the enter-flight state pushed at full time scale
// and the GUI session ended.
void MissionLaunchStored(const char* file, const char* extraMount);
