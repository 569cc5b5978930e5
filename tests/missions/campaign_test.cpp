// Campaign and status files: the next mission by branch choice, the status written after a
// mission, and the bounds of hand-written campaign files.
#include <gtest/gtest.h>

#include <cstring>

#include "app/path.h"
#include "app/res.h"
#include "mission_fixture.h"
#include "missions/campaign.h"

using namespace missiontest;

class Campaign : public MissionTest {
 protected:
  // Each test's files under names of its own: the resource file system finds files by name.
  std::string Mount(const std::string& name, const std::string& text) {
    std::string path = Write(name, text);
    ResMountPattern(path.c_str());
    return name;
  }
  // A campaign at record 0 with the given status.
  const CampaignRecord& ReadAt0(const std::string& cmp, int completed, int branch1, int branch2) {
    CampaignCount = 0;
    CampaignRecord& r = CampaignRecords[0];
    r.completed = r.completedShown = completed;
    r.branch1Choice = branch1;
    r.branch2Choice = branch2;
    EXPECT_EQ(CampaignReadCmp(cmp.c_str()), 1);
    return r;
  }
  static std::string Text(const std::string& entries, int branch1, int branch2) {
    return "Head 1\n.Branch1 " + std::to_string(branch1) + "\n.Branch2 " + std::to_string(branch2) + "\n.MissionList\n" +
           entries + ".EndMissionList\n.Status .Kills 3 .Rating 7 .EndStatus\n.EndCampaign\n";
  }
};

TEST_F(Campaign, TheNextMissionFollowsTheBranchChoice) {
  // Branch point 3; entry 4 holds two files; every other entry one.
  std::string entries;
  for (int i = 0; i < 6; i++)
    entries += ".Mission m" + std::to_string(i) + ".mis" + (i == 4 ? " m4b.mis m4c.mis" : "") + "\n";
  std::string cmp = Mount("tnext.cmp", Text(entries, 3, 5));
  struct Case {
    int completed, choice;
    const char* next;
  };
  const Case cases[] = {{4, 1, "m4b.mis"},  {4, 0, "m4.mis"},  {4, -1, "m4.mis"}, {4, 2, "m4c.mis"},
                        {4, 9, "m4c.mis"},  // past the entry's files: its last one
                        {3, 1, "m3.mis"},   // at the branch point itself: the first file
                        {0, 1, "m0.mis"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.completed) + " " + std::to_string(c.choice));
    const CampaignRecord& r = ReadAt0(cmp, c.completed, c.choice, -1);
    EXPECT_STREQ(r.currentMission, c.next);
    EXPECT_EQ(r.missionCount, 6);
    EXPECT_EQ(r.remaining, 6 - c.completed);
    EXPECT_EQ(r.branch1Mission, 3);
    EXPECT_EQ(r.kills, 3);
    EXPECT_EQ(r.rating, 7);
    EXPECT_STREQ(r.missions[4], "m4.mis");
  }
}

TEST_F(Campaign, TheBriefingIsTheAirFileOfThePairFile) {
  Mount("tpair1.mis", "Pair Air tair1.mis Ground tgnd1.mis Third None\n");
  std::string cmp = Mount("tbrief.cmp", Text(".Mission tpair1.mis\n.Mission ..\\up.mis\n", 9, 9));
  EXPECT_STREQ(ReadAt0(cmp, 0, -1, -1).currentAir, "tair1.mis");
  // A name that climbs out of its folder is never opened.
  const CampaignRecord& r = ReadAt0(cmp, 1, -1, -1);
  EXPECT_STREQ(r.currentMission, "");
  EXPECT_STREQ(r.currentAir, "");
  EXPECT_EQ(CampaignBegin(0), 0) << "a mission without a name is not started";
}

TEST_F(Campaign, FieldsAreBounded) {
  std::string entries, longName(300, 'x');
  for (int i = 0; i < 140; i++) entries += ".Mission " + (i == 1 ? longName : "n" + std::to_string(i) + ".mis") + "\n";
  std::string cmp = Mount("tbound.cmp", Text(entries, 200, 200));
  const CampaignRecord& r = ReadAt0(cmp, 1, -1, -1);
  EXPECT_EQ(r.missionCount, 140);
  EXPECT_EQ(std::strlen(r.missions[1]), size_t(kCampaignNameSize - 1));
  EXPECT_STREQ(r.missions[127], "n127.mis");
  EXPECT_STREQ(r.currentMission, "");  // a name longer than a record holds is not cut into another
}

TEST_F(Campaign, StatusFilesReadAndWrittenByBranch) {
  // No status file: completed 0, no choices.
  CampaignReadCsd("tmissing.csd", 0);
  EXPECT_EQ(CampaignRecords[0].completed, 0);
  EXPECT_EQ(CampaignRecords[0].branch1Choice, -1);
  struct Case {
    int index, completedBefore, branch1Mission, won;
    int completed, branch1;
  };
  const Case cases[] = {
      {0, 1, 2, 1, 2, 0},   // Allied, won at the branch point: choice 0
      {0, 2, 2, 0, 2, 1},   // Allied, lost there: choice 1, not advanced
      {1, 1, 2, 1, 2, 1},   // Axis, won: choice 1
      {1, 2, 2, 0, 2, 0},   // Axis, lost: choice 0
      {0, 0, 2, 1, 1, -1},  // away from the branch point the choice stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.completedBefore) + " " + std::to_string(c.won));
    std::string name = Mount("tst" + std::to_string(c.index) + ".csd",
                             ".CampaignStatus\n.Completed " + std::to_string(c.completedBefore) +
                                 "\n.Branch1 -1\n.Branch2 -1\n.EndCampaignStatus\n");
    std::string path = (dir_ / name).string();
    ASSERT_EQ(PathSetReadOnly(path.c_str(), 1), 1);
    CampaignProgress = CampaignProgressRecord{1, c.index, c.won, {}, c.completedBefore, -1, -1, c.branch1Mission, 4};
    std::snprintf(CampaignProgress.statusFile, sizeof CampaignProgress.statusFile, "%s", name.c_str());
    ASSERT_EQ(CampaignWriteCsd(name.c_str(), c.index), 1);
    EXPECT_EQ(PathIsReadOnly(path.c_str()), 1);
    EXPECT_EQ(Slurp(path), ".CampaignStatus\n.Completed " + std::to_string(c.completed) + "\n.Branch1 " +
                               std::to_string(c.branch1) + "\n.Branch2 -1\n.EndCampaignStatus\n");
    CampaignReadCsd(name.c_str(), 3);
    EXPECT_EQ(CampaignRecords[3].completed, c.completed);
    EXPECT_EQ(CampaignRecords[3].branch1Choice, c.branch1);
  }
}

TEST_F(Campaign, TheSampleCampaignsListOnceAndAMissionOfAnotherKindLeavesTheStatus) {
  CampaignRow rows[kCampaignRecords];
  ASSERT_EQ(CampaignListRead(rows, kCampaignRecords), 2);
  ASSERT_EQ(CampaignListRead(rows, kCampaignRecords), 2);  // twice: each campaign once
  EXPECT_STREQ(rows[0].name, "ALLIED");
  EXPECT_STREQ(rows[1].name, "AXIS");
  const CampaignRecord& allied = CampaignRecords[0];
  EXPECT_EQ(allied.missionCount, 6);
  EXPECT_EQ(allied.remaining, 6);
  EXPECT_STREQ(allied.currentMission, "ca01.mis");
  EXPECT_STREQ(allied.currentAir, "sa01.mis");
  ASSERT_EQ(CampaignBegin(0), 1);
  EXPECT_STREQ(CampaignProgress.statusFile, "AlliedCmp.csd");
  // A campaign past the first two, or none at all, starts nothing.
  EXPECT_EQ(CampaignBegin(2), 0);
  EXPECT_EQ(CampaignBegin(-1), 0);
  // A single mission flown after the campaign started leaves its status alone for good.
  EXPECT_EQ(CampaignDebriefDone(1, 1), -1);
  EXPECT_EQ(CampaignDebriefDone(2, 1), -1);
  CampaignListRead(rows, kCampaignRecords);
  EXPECT_EQ(CampaignRecords[0].completed, 0);
}

TEST_F(Campaign, FinishedWhenEveryMissionIsCompleted) {
  std::string cmp = Mount("tdone.cmp", Text(".Mission a.mis\n.Mission b.mis\n", 5, 5));
  const CampaignRecord& r = ReadAt0(cmp, 2, -1, -1);
  EXPECT_EQ(r.remaining, 0);
  EXPECT_STREQ(r.currentMission, "");
}

TEST_F(Campaign, AStatusPastTheEndIsAFinishedCampaignThatNoDebriefingAdvances) {
  // Six missions under a status that counts past their end, up to the largest count: finished,
  // shown so, never started, never counted further.
  std::string entries;
  for (int i = 0; i < 6; i++) entries += ".Mission m" + std::to_string(i) + ".mis\n";
  std::string cmp = Mount("tpast.cmp", Text(entries, 2, 4));
  for (int completed : {7, 2147483647}) {
    SCOPED_TRACE(completed);
    std::string csd = Mount("tpast" + std::to_string(completed) + ".csd",
                            ".CampaignStatus\n.Completed " + std::to_string(completed) +
                                "\n.Branch1 0\n.Branch2 0\n.EndCampaignStatus\n");
    CampaignCount = 0;
    CampaignReadCsd(csd.c_str(), 0);
    ASSERT_EQ(CampaignReadCmp(cmp.c_str()), 1);
    const CampaignRecord& r = CampaignRecords[0];
    EXPECT_EQ(r.completed, 6);
    EXPECT_EQ(r.completedShown, 6);
    EXPECT_EQ(r.remaining, 0);
    EXPECT_EQ(CampaignBegin(0), 0) << "a finished campaign starts as little as on the screen";
  }
  // A count already at the largest integer when a mission is won stays there.
  std::string name = Mount("tmax.csd", ".CampaignStatus\n.Completed 0\n.EndCampaignStatus\n");
  CampaignProgress = CampaignProgressRecord{1, 0, 1, {}, 2147483647, -1, -1, 2, 4};
  ASSERT_EQ(CampaignWriteCsd(name.c_str(), 0), 1);
  CampaignReadCsd(name.c_str(), 3);
  EXPECT_EQ(CampaignRecords[3].completed, 2147483647);
}
