// Data kit: the sample campaigns (DATA\Campaigns\Allied.cmp and Axis.cmp, six missions each,
// branching at missions 2 and 4, entries 3 to 5 (from 0) with two files), their status files (read-only,
// as the game leaves them), the campaign missions in MISSIONS (pair files naming the sample air
// files), and `datakit check` of ".cmp" and ".csd" files through the game's readers.
#include <cstdio>
#include <string>

#include "app/res.h"
#include "datakit/lib/datakit.h"
#include "datakit/lib/terrain_scene.h"
#include "missions/campaign.h"
#include "missions/filetokens.h"

namespace datakit {
namespace {

// Each campaign mission is a pair file: "Pair Air AIR Ground GROUND Third None".
struct CampaignMission {
  const char* file;
  const char* air;
};

const CampaignMission kAllied[] = {{"ca01.mis", "sa01.mis"},  {"ca02.mis", "ca02air.mis"}, {"ca03.mis", "ta01.mis"},
                                   {"ca04.mis", "sa01.mis"},  {"ca04b.mis", "ca02air.mis"}, {"ca05.mis", "ta01.mis"},
                                   {"ca05b.mis", "sa01.mis"}, {"ca06.mis", "ca02air.mis"}, {"ca06b.mis", "ta01.mis"}};
const CampaignMission kAxis[] = {{"cx01.mis", "sx01.mis"},  {"cx02.mis", "tx01.mis"},  {"cx03.mis", "sx01.mis"},
                                 {"cx04.mis", "tx01.mis"},  {"cx04b.mis", "sx01.mis"}, {"cx05.mis", "tx01.mis"},
                                 {"cx05b.mis", "sx01.mis"}, {"cx06.mis", "tx01.mis"},  {"cx06b.mis", "sx01.mis"}};

std::string CampaignText(const char* prefix) {
  std::string p = prefix;
  return "KQ7Campaign 1\n"
         ".Branch1 2\n"
         ".Branch2 4\n"
         ".MissionList\n"
         "\t.Mission " + p + "01.mis\n"
         "\t.Mission " + p + "02.mis\n"
         "\t.Mission " + p + "03.mis\n"
         "\t.Mission " + p + "04.mis " + p + "04b.mis\n"
         "\t.Mission " + p + "05.mis " + p + "05b.mis\n"
         "\t.Mission " + p + "06.mis " + p + "06b.mis\n"
         ".EndMissionList\n"
         ".Status\n\t.Kills 0\n\t.Rating 0\n.EndStatus\n"
         ".EndCampaign\n";
}

const char kFreshStatus[] = ".CampaignStatus\n.Completed 0\n.Branch1 -1\n.Branch2 -1\n.EndCampaignStatus\n";

void WriteReadOnly(const fs::path& path, const std::string& text) {
  std::error_code ec;
  if (fs::exists(path)) fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
  WriteText(path, text);
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

void WriteCampaigns(const Layout& l) {
  fs::path folder = l.data / "Campaigns";
  fs::create_directories(folder);
  WriteText(folder / "Allied.cmp", CampaignText("ca"));
  WriteText(folder / "Axis.cmp", CampaignText("cx"));
  WriteReadOnly(folder / "AlliedCmp.csd", kFreshStatus);
  WriteReadOnly(folder / "AxisCmp.csd", kFreshStatus);
  for (const auto* list : {kAllied, kAxis})
    for (int i = 0; i < 9; i++)
      WriteText(l.missions / list[i].file, std::string("Pair Air ") + list[i].air + " Ground ca02gnd.mis Third None\n");
}

// The file is read from its own folder through the resource file system, as the campaign list
// reads it.
bool CheckCampaign(const fs::path& p, std::string& report) {
  fs::path file = fs::absolute(p);
  fs::path root = file.parent_path().parent_path().parent_path();
  SampleWorldSession world;
  world.Open("campaign-check", -1, fs::exists(root / "MISSIONS") ? root : fs::path{});
  ResMountPattern(file.string().c_str());
  std::string name = file.filename().string();
  bool ok = true;
  char line[512];
  if (HasExtension(file, ".csd")) {
    CampaignReadCsd(name.c_str(), 0);
    const CampaignRecord& r = CampaignRecords[0];
    std::snprintf(line, sizeof line, "status: completed %d branch1 %d branch2 %d\n", r.completed, r.branch1Choice,
                  r.branch2Choice);
    report += line;
  } else {
    CampaignCount = 0;
    CampaignRecords[0].completed = 0;
    CampaignRecords[0].branch1Choice = CampaignRecords[0].branch2Choice = -1;
    if (!CampaignReadCmp(name.c_str())) {
      report += "cannot be opened\n";
      ok = false;
    } else {
      const CampaignRecord& r = CampaignRecords[0];
      std::snprintf(line, sizeof line, "campaign: %d missions, branch points %d and %d, first mission %s, briefing %s\n",
                    r.missionCount, r.branch1Mission, r.branch2Mission, r.currentMission[0] ? r.currentMission : "(none)",
                    r.currentAir[0] ? r.currentAir : "(none)");
      report += line;
      if (r.missionCount == 0) {
        report += "no mission listed\n";
        ok = false;
      } else if (!r.currentMission[0]) {
        // The campaign could never start: the screen and the start refuse it.
        char name[kCampaignNameSize];
        missionfile::CopyCut(name, sizeof name, r.missions[0]);
        missionfile::Printable(name);
        report += std::string("the first mission's name is refused (") + name +
                  "): no absolute names, no \"..\", at most 127 characters\n";
        ok = false;
      }
    }
  }
  world.Close();
  return ok;
}

const Registrar reg{Format{
    "campaign", "campaign files (.cmp) and status files (.csd) in DATA\\Campaigns, campaign missions in MISSIONS",
    WriteCampaigns, 125, [](const fs::path& p) { return HasExtension(p, ".cmp") || HasExtension(p, ".csd"); },
    CheckCampaign,
    {{"campaign_read", [](const fs::path& d) {
        // The first byte chooses the reader: even a campaign file, odd a status file.
        WriteText(d / "allied", std::string(1, '\x04') + CampaignText("ca"));
        WriteText(d / "status", std::string(1, '\x01') + kFreshStatus);
      }}}}};

}  // namespace
}  // namespace datakit
