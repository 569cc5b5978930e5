// Trigger blocks: every check and action kind read, written and read again.
#include <gtest/gtest.h>

#include "datakit/lib/missions_samples.h"
#include "mission_fixture.h"

using namespace missiontest;

class TriggerBlocks : public MissionTest {
 protected:
  // MissionSave gets the path without an extension because the writer adds .mis itself, so the
  // text has to be read back from the completed name.
  std::string Save(const char* name) {
    std::string out = (dir_ / name).string();
    EXPECT_EQ(MissionSave(out.c_str()), 1);
    return Slurp(out + ".mis");
  }
};

TEST_F(TriggerBlocks, EveryKindWrittenReadWritten) {
  std::string text;
  for (const auto& [name, body] : datakit::SampleMissions())
    if (name == "triggers.mis") text = body;
  ASSERT_EQ(MissionRead(Write("t.mis", text).c_str(), 0), 1);
  // Every trigger's referents were found: none is retired at reading.
  for (TriggerNode* n = MissionTriggers->list; n; n = n->next)
    EXPECT_TRUE(n->trigger->flags & kTriggerActive) << n->trigger->name;
  // The second save is compared with the first, not with the sample, whose spacing and number
  // format need not match the writer's. The reset between them leaves the second save only what
  // the first file holds.
  std::string first = Save("first");
  SessionReset();
  ASSERT_EQ(MissionRead((dir_ / "first.mis").string().c_str(), 0), 1);
  std::string second = Save("second");
  EXPECT_EQ(first, second);
  for (int k = 0; k < kCheckCodeClose; k++)
    EXPECT_NE(first.find(std::string("\t\t") + CheckKeywords[k]), std::string::npos) << CheckKeywords[k];
  // Action codes with an empty keyword are skipped: a search for the two tabs alone would match
  // any written check and prove nothing.
  for (int k = 0; k < kActionNone; k++)
    if (ActionKeywords[k][0])
      EXPECT_NE(first.find(std::string("\t\t") + ActionKeywords[k]), std::string::npos) << ActionKeywords[k];
  // Read in reverse, written in file order.
  EXPECT_LT(first.find(".Name Checks A"), first.find(".Name Checks N"));
  EXPECT_STREQ(MissionTriggers->list->trigger->name, "Reserve");
}

TEST_F(TriggerBlocks, NamesLogicAndSlots) {
  ASSERT_EQ(MissionRead(Write("n.mis", Mission(".Trigger OR .Name one\ttwo\n  three .EndString .Name four .EndString"
                                               " .Check .TIME 5 .RANDOM 50 .EndCheck .EndTrigger\n"
                                               ".Trigger .Check .EndCheck .Check .RANDOM 7 .EndCheck AND .EndTrigger\n"))
                            .c_str(),
                        0),
            1);
  // Triggers are added at the front of the list, so its head is the second one in the file.
  Trigger* second = MissionTriggers->list->trigger;
  Trigger* first = MissionTriggers->list->next->trigger;
  // White space inside one name shrinks to a single space, but a second .Name is joined on without
  // any: "three" and "four" give "threefour".
  EXPECT_STREQ(first->name, "one two threefour");
  EXPECT_EQ(first->logic, 1);
  EXPECT_EQ(first->checks[0]->type, kCheckRandom);  // the last keyword decides
  EXPECT_EQ(first->checks[0]->p[0].i, 50);
  EXPECT_EQ(second->checks[0]->type, kCheckRandom);  // an empty block leaves its slot free
  EXPECT_EQ(second->checks[1]->type, kCheckNone);
  EXPECT_EQ(second->logic, 2);
  std::string text = Save("n");
  // The logic word is written after the checks, wherever it stood when read.
  EXPECT_NE(text.find("\t.Name Trigger Unnamed .EndString\n\t.Check\n\t\t.RANDOM 7\n\t.EndCheck\n\tAND\n"),
            std::string::npos);
  EXPECT_NE(text.find("\t.Check\n\t\t.RANDOM 50\n\t.EndCheck\n\tOR\n"), std::string::npos);
}
