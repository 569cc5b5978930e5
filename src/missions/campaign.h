// Campaigns: the campaign files (".cmp" in DATA\Campaigns) with their branching mission lists,
// the two status files ("AlliedCmp.csd", "AxisCmp.csd") and the progress of the campaign being
// played.
#pragma once

#include <cstdint>

constexpr int kCampaignNameSize = 128;  // names of at most 127 characters
constexpr int kCampaignMissions = 128;
constexpr int kCampaignRecords = 16;

struct CampaignRecord {
  char fileName[kCampaignNameSize];
  char currentMission[kCampaignNameSize];
  char currentAir[kCampaignNameSize];
  char missions[kCampaignMissions][kCampaignNameSize];  // the first file of each entry
  int32_t missionCount;
  int32_t completed;
  int32_t remaining;
  int32_t completedShown;
  int32_t kills;
  int32_t rating;
  int32_t branch1Choice;   // -1 none
  int32_t branch2Choice;
  int32_t branch1Mission;  // mission numbers of the branch points
  int32_t branch2Mission;
};

// A row of the campaign list: the display name (the file name cut at its first "."), the index.
struct CampaignRow {
  char name[kCampaignNameSize];
  int32_t index;
};

struct CampaignProgressRecord {
  int32_t running;
  int32_t index;
  int32_t won;
  char statusFile[kCampaignNameSize];
  int32_t completed;
  int32_t branch1Choice;
  int32_t branch2Choice;
  int32_t branch1Mission;
  int32_t branch2Mission;
};

extern CampaignRecord CampaignRecords[kCampaignRecords];
extern int32_t CampaignCount;
extern CampaignProgressRecord CampaignProgress;

// The status file of campaign 0 and 1; null for any other.
const char* CampaignStatusFileName(int index);

// Reads every status and campaign file as the campaign list does and fills the rows (at most
// `capacity`): the number of rows.
int CampaignListRead(CampaignRow* rows, int capacity);
// 1 when read (the next record is filled), 0 when the file cannot be opened.
int CampaignReadCmp(const char* fileName);
void CampaignReadCsd(const char* fileName, int slot);
// Stores the mission file's third token as the campaign's current air file: 1, or 0 when the
// file cannot be opened.
int CampaignReadName(const char* fileName, int index);
// 1 when written, 0 when the file cannot be created or written; it is read-only afterwards
// either way.
int CampaignWriteCsd(const char* statusFile, int index);

// Starting campaign `index` (a listed row): fills the progress record. 0 when there is no such
// campaign, it has no status file name, it is finished or its next mission has no name.
int CampaignBegin(int index);
// The debriefing's DONE after a mission of `missionKind` (MissionKind): while a campaign runs
// and the mission was one of its own (kind 2), the result (MissionResult) becomes the won flag
// and the status is written; answers CampaignWriteCsd's result, or -1 when no campaign mission
// was flown. A mission of another kind ends the campaign's run.
int CampaignDebriefDone(int missionKind, int missionResult);
