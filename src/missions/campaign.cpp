// Campaigns: campaign files, status files and the progress of the campaign being played.
#include "missions/campaign.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/path.h"
#include "app/res.h"
#include "app/token.h"
#include "missions/filetokens.h"
#include "platform/files.h"

using namespace missionfile;

CampaignRecord CampaignRecords[kCampaignRecords];
int32_t CampaignCount = 0;
CampaignProgressRecord CampaignProgress;

namespace {

// Mended: the status slots went by the order of the file system, so a third status file (or
// another spelling) gave a campaign another's progress; they are bound by name.
const char* const kStatusFiles[2] = {"AlliedCmp.csd", "AxisCmp.csd"};

// Mission names from campaign files stay inside the missions folders: no absolute names, no
// drive, no climbing out with "..".
bool SafeName(const char* name) {
  if (!name[0] || name[0] == '/' || name[0] == '\\' || std::strchr(name, ':')) return false;
  return std::strstr(name, "..") == nullptr;
}

// A mission file through the resource file system, else in the missions folder.
bool OpenMission(TokenFile* f, const char* name) {
  if (!SafeName(name)) return false;
  if (TokenFileOpen(f, name, 0)) return true;
  char folder[kPathMax];
  if (!ResResolvePath("missions", folder, nullptr)) return false;
  std::string path = std::string(folder) + "missions\\" + name;
  return path.size() < kPathMax && TokenFileOpen(f, path.c_str(), 1);
}

// Where the status file lives: the file the list reads through DATA\Campaigns, or, when there
// is none yet, that folder.
bool StatusPath(const char* name, char* out, size_t size) {
  ResFindCursor cursor;
  std::snprintf(cursor.name, sizeof cursor.name, "%s", name);
  if (FileNode* node = ResFindNode(&cursor))
    if (ResLooseFilePath(node, out, size)) return true;
  char folder[kPathMax], leaf[kPathMax];
  if (!ResResolvePath("DATA\\Campaigns", folder, leaf)) return false;
  int n = std::snprintf(out, size, "%s%s\\%s", folder, leaf, name);
  return n > 0 && static_cast<size_t>(n) < size;
}

void ResetStatus(CampaignRecord& r) {
  r.completed = r.completedShown = 0;
  r.branch1Choice = r.branch2Choice = -1;
}

// The tokens of a campaign file with one token of look-ahead: an entry's alternatives end at the
// next keyword, which must not be lost.
struct CmpReader {
  TokenFile* f;
  char pending[kTokenSize] = {};
  bool Next(char* out) {
    if (pending[0]) {
      std::memcpy(out, pending, kTokenSize);
      pending[0] = 0;
      return true;
    }
    return missionfile::Next(f, out);
  }
  void PushBack(const char* token) { CopyCut(pending, sizeof pending, token); }
};

}  // namespace

const char* CampaignStatusFileName(int index) { return index == 0 || index == 1 ? kStatusFiles[index] : nullptr; }

void CampaignReadCsd(const char* fileName, int slot) {
  if (slot < 0 || slot >= kCampaignRecords) return;
  CampaignRecord& r = CampaignRecords[slot];
  ResetStatus(r);
  TokenFile file;
  TokenFileInit(&file, 0);
  if (!fileName || !TokenFileOpen(&file, fileName, 0)) {
    TokenFileDestroy(&file);
    return;
  }
  char t[kTokenSize];
  missionfile::Next(&file, t);
  while (missionfile::Next(&file, t) && !Is(t, ".EndCampaignStatus")) {
    if (Is(t, ".Completed")) {
      r.completed = r.completedShown = NextInt(&file);
      if (r.completed < 0) r.completed = r.completedShown = 0;
    } else if (Is(t, ".Branch1")) {
      r.branch1Choice = NextInt(&file);
    } else if (Is(t, ".Branch2")) {
      r.branch2Choice = NextInt(&file);
    }
  }
  TokenFileDestroy(&file);
}

int CampaignReadName(const char* fileName, int index) {
  if (index < 0 || index >= kCampaignRecords || !fileName) return 0;
  CampaignRecord& r = CampaignRecords[index];
  r.currentAir[0] = 0;
  TokenFile file;
  TokenFileInit(&file, 0);
  if (!OpenMission(&file, fileName)) {
    TokenFileDestroy(&file);
    return 0;
  }
  char t[kTokenSize];
  for (int i = 0; i < 3; i++) missionfile::Next(&file, t);
  if (SafeName(t)) CopyCut(r.currentAir, sizeof r.currentAir, t);
  TokenFileDestroy(&file);
  return 1;
}

int CampaignReadCmp(const char* fileName) {
  if (!fileName || CampaignCount >= kCampaignRecords) return 0;
  int index = CampaignCount;
  CampaignRecord& r = CampaignRecords[index];
  CopyCut(r.fileName, sizeof r.fileName, fileName);
  r.currentMission[0] = r.currentAir[0] = 0;
  r.missionCount = r.remaining = r.kills = r.rating = 0;
  r.branch1Mission = r.branch2Mission = -1;
  for (auto& m : r.missions) m[0] = 0;
  TokenFile file;
  TokenFileInit(&file, 0);
  if (!TokenFileOpen(&file, fileName, 0)) {
    TokenFileDestroy(&file);
    return 0;
  }
  CmpReader in{&file};
  char t[kTokenSize];
  in.Next(t);
  in.Next(t);
  int entry = 0;
  bool listEnded = false;
  while (in.Next(t) && !Is(t, ".EndCampaign")) {
    if (Is(t, ".Branch1")) {
      r.branch1Mission = NextInt(&file);
    } else if (Is(t, ".Branch2")) {
      r.branch2Mission = NextInt(&file);
    } else if (Is(t, ".Kills")) {
      r.kills = NextInt(&file);
    } else if (Is(t, ".Rating")) {
      r.rating = NextInt(&file);
    } else if (Is(t, ".Mission")) {
      // The entry: its first file and the alternatives up to the next keyword.
      std::vector<std::string> files;
      while (in.Next(t)) {
        if (t[0] == '.') {
          in.PushBack(t);
          break;
        }
        files.emplace_back(t);
      }
      if (files.empty()) continue;
      if (entry < kCampaignMissions) CopyCut(r.missions[entry], kCampaignNameSize, files[0].c_str());
      if (entry == r.completed) {
        int skip = entry <= r.branch1Mission ? -1 : entry <= r.branch2Mission ? r.branch1Choice : r.branch2Choice;
        // Mended: a choice beyond the entry's alternatives read on into the next entry; the
        // entry's last file is taken.
        size_t pick = skip >= 1 ? std::min<size_t>(static_cast<size_t>(skip), files.size() - 1) : 0;
        const std::string& chosen = files[pick];
        if (SafeName(chosen.c_str()) && chosen.size() < kCampaignNameSize) {
          CopyCut(r.currentMission, sizeof r.currentMission, chosen.c_str());
          CampaignReadName(r.currentMission, index);
        }
      }
      entry++;
    } else if (Is(t, ".EndMissionList")) {
      r.missionCount = entry;
      listEnded = true;
    }
  }
  if (!listEnded) r.missionCount = entry;
  // A status that counts past the list's end (hand-edited, or of another campaign) is a
  // finished campaign: held to the list, as every later count and sum expects.
  r.completed = std::min(r.completed, r.missionCount);
  r.completedShown = std::min(r.completedShown, r.missionCount);
  r.remaining = r.missionCount - r.completed;
  TokenFileDestroy(&file);
  CampaignCount++;
  return 1;
}

int CampaignListRead(CampaignRow* rows, int capacity) {
  ResMountPattern("DATA\\Campaigns\\*.cmp");
  ResMountPattern("DATA\\Campaigns\\*.cmm");
  ResMountPattern("DATA\\Campaigns\\*.csd");
  CampaignCount = 0;
  for (auto& r : CampaignRecords) ResetStatus(r);
  for (int slot = 0; slot < 2; slot++) CampaignReadCsd(kStatusFiles[slot], slot);
  // The names first: reading a file moves no cursor of this walk.
  std::vector<std::string> names;
  ResFindCursor cursor;
  std::snprintf(cursor.name, sizeof cursor.name, "*.CMP");
  while (FileNode* node = ResFindNode(&cursor)) names.emplace_back(node->name);
  int count = 0;
  for (const std::string& name : names) {
    if (!CampaignReadCmp(name.c_str())) continue;
    if (!rows || count >= capacity) continue;
    CampaignRow& row = rows[count++];
    CopyCut(row.name, sizeof row.name, name.c_str());
    if (char* dot = std::strchr(row.name, '.')) *dot = 0;
    row.index = CampaignCount - 1;
  }
  return count;
}

int CampaignWriteCsd(const char* statusFile, int index) {
  ResMountPattern("DATA\\Campaigns\\*.csd");
  CampaignProgressRecord& p = CampaignProgress;
  // Mended: the count was raised past the largest integer (a status of 2147483647 read back
  // negative, and the campaign started over).
  if (p.won == 1 && p.completed < INT32_MAX) p.completed++;
  int branch1 = p.branch1Choice;
  if (p.completed == p.branch1Mission) branch1 = index == 0 ? (p.won == 1 ? 0 : 1) : index == 1 ? (p.won == 1 ? 1 : 0) : -1;
  int branch2 = p.completed == p.branch2Mission ? 0 : p.branch2Choice;
  p.branch1Choice = branch1;
  p.branch2Choice = branch2;
  char path[kPathMax];
  if (!statusFile || !StatusPath(statusFile, path, sizeof path)) return 0;
  char text[256];
  int n = std::snprintf(text, sizeof text, ".CampaignStatus\n.Completed %d\n.Branch1 %d\n.Branch2 %d\n.EndCampaignStatus\n",
                        p.completed, branch1, branch2);
  // Mended: the file was rewritten in place, so a failed write or close lost the status; it is
  // written to a temporary file beside it and renamed over it only when whole. Read-only either
  // way, as the campaign leaves it.
  bool existed = PathFileExists(path);
  if (existed && PathIsReadOnly(path)) PathSetReadOnly(path, 0);
  bool ok = n > 0 && FilesWriteWhole(path, text, static_cast<size_t>(n));
  if (!ok) std::fprintf(stderr, "campaign: the status file %s could not be written; the old one is kept\n", path);
  if (PathFileExists(path)) PathSetReadOnly(path, 1);
  return ok ? 1 : 0;
}

int CampaignBegin(int index) {
  // Mended: a campaign beyond the first two has no status file name; it is not started. Nor
  // is a finished one, or one whose next mission's name was refused: as the screen refuses
  // them, so does every other caller, and no debriefing counts past the campaign's end.
  if (index < 0 || index >= CampaignCount || !CampaignStatusFileName(index)) return 0;
  const CampaignRecord& r = CampaignRecords[index];
  if (r.remaining <= 0 || !r.currentMission[0]) return 0;
  CampaignProgressRecord& p = CampaignProgress;
  p.running = 1;
  p.index = index;
  p.won = 0;
  CopyCut(p.statusFile, sizeof p.statusFile, CampaignStatusFileName(index));
  p.completed = r.completed;
  p.branch1Choice = r.branch1Choice;
  p.branch2Choice = r.branch2Choice;
  p.branch1Mission = r.branch1Mission;
  p.branch2Mission = r.branch2Mission;
  return 1;
}

int CampaignDebriefDone(int missionKind, int missionResult) {
  // Mended: the running flag was never cleared, so the debriefing of any later mission (a
  // single mission, a quick one) rewrote, and could advance, the last campaign's status.
  if (missionKind != 2) CampaignProgress.running = 0;
  if (!CampaignProgress.running) return -1;
  CampaignProgress.won = missionResult == 1 ? 1 : 0;
  return CampaignWriteCsd(CampaignProgress.statusFile, CampaignProgress.index);
}
