// The directory of link functions: the built-ins, registration rules and the list.
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "qavlnk/lnk_fixture.h"

namespace {

using namespace lnktest;

// Checks the directory through its exported calls only: what it holds, how a name is looked up,
// which adds and deletes it accepts, and what it answers when closed, too small or still open at
// exit. The Directory tests run on the fixture and expect an open service, and List gives them a
// copy of the directory's records. The plain TEST cases go without the fixture, so they start from
// a closed service and do any opening themselves.
struct BuiltinRow {
  const char* function;
  const char* display;
};

// The order matters: row i is compared with entry i of the list, and the small-directory test
// relies on CTRLDEMUX being row 10. A new row also changes the 16 and the 15 written out in the
// tests below.
constexpr std::array<BuiltinRow, 16> kBuiltins{{
    {"QAVLEN_DOLNK_SINGLESERVE", "Single Digital Audio Wavesample Server"},
    {"QAVLEN_DOLNK_MULTISERVE", "Multiple Digital Audio Wavesample Server"},
    {"QAVLEN_DOLNK_DRIVE", "Digital Audio Driver"},
    {"QAVLEN_DOLNK_PITCH", "Digital Audio Pitch Converter"},
    {"QAVLEN_DOLNK_VOL", "Digital Audio Volume Converter"},
    {"QAVLEN_DOLNK_OSC", "Pulse Oscillator"},
    {"QAVLEN_DOLNK_MIX", "2-To-8 Channel Submixer"},
    {"QAVLEN_DOLNK_DIST16", "Control Distributor"},
    {"QAVLEN_DOLNK_CTRLENV", "Control Envelope Generator"},
    {"QAVLEN_DOLNK_DATAMUX", "Wavesample Data Multiplexer"},
    {"QAVLEN_DOLNK_CTRLDEMUX", "Control Demultiplexer"},
    {"QAVLEN_DOLNK_NLA", "Digital Audio Non-Linear Amplifier"},
    {"QAVLEN_DOLNK_AND", "Boolean AND"},
    {"QAVLEN_DOLNK_OR", "Boolean OR"},
    {"QAVLEN_DOLNK_NOT", "Boolean NOT"},
    {"QAVLEN_DOLNK_RANDOM", "Random Control Generator"},
}};

// Sizes the buffer from the current count: four bytes for the count, then one record per function.
// The records are copied out, so the result outlives the buffer. A failed call gives an empty
// vector, and its code goes to rc if the caller passed one.
std::vector<LnkObjectRecord> List(uint32_t* rc = nullptr) {
  uint32_t count = 0;
  EXPECT_EQ(QAVLEN_CountLNKFunctions(&count), QAVLEN_OK);
  std::vector<uint8_t> room(4 + count * sizeof(LnkObjectRecord));
  uint32_t r = QAVLEN_ListLNKFunctions(reinterpret_cast<LnkObjectList*>(room.data()), uint32_t(room.size()));
  if (rc) *rc = r;
  auto* list = reinterpret_cast<LnkObjectList*>(room.data());
  return std::vector<LnkObjectRecord>(list->objects, list->objects + (r ? 0 : list->count));
}

using Directory = LnkTest;

TEST_F(Directory, BuiltinsAreRegisteredInOrderWithTheirDisplayNames) {
  auto list = List();
  // Must stop the test on a mismatch, because the loop indexes the list by the table's size.
  ASSERT_EQ(list.size(), kBuiltins.size());
  for (size_t i = 0; i < kBuiltins.size(); ++i) {
    EXPECT_STREQ(list[i].a, QAVLEN_LNK_INTERNAL);
    EXPECT_STREQ(list[i].b, kBuiltins[i].function);
    char name[64] = {};
    EXPECT_EQ(QAVLEN_SendLNKFunc(&list[i], LNKCMD_NAME, name), QAVLEN_OK);
    EXPECT_STREQ(name, kBuiltins[i].display);
  }
  // The module is compared upper-cased, the function exactly.
  LnkObjectRecord lower = Object(LNKOBJ_FUNCTION, "qavlen_lnk_internal", "QAVLEN_DOLNK_AND");
  uint32_t ports = 0;
  EXPECT_EQ(QAVLEN_SendLNKFunc(&lower, LNKCMD_PORTCOUNT, &ports), QAVLEN_OK);
  EXPECT_EQ(ports, 9u);
  LnkObjectRecord wrongCase = Object(LNKOBJ_FUNCTION, QAVLEN_LNK_INTERNAL, "qavlen_dolnk_and");
  EXPECT_EQ(QAVLEN_SendLNKFunc(&wrongCase, LNKCMD_PORTCOUNT, &ports), QAVLEN_ERR_LNK_NOT_FOUND);
}

TEST_F(Directory, TheBuiltinModuleIsNeitherAddedToNorRemovedFrom) {
  // 77 is a marker: the add answers OK but leaves id unwritten, so OK alone does not mean that an
  // id was returned.
  uint32_t id = 77;
  EXPECT_EQ(QAVLEN_AddLNK(QAVLEN_LNK_INTERNAL, "ANYTHING", &id), QAVLEN_OK);
  EXPECT_EQ(id, 77u);
  EXPECT_EQ(QAVLEN_DelLNK(QAVLEN_LNK_INTERNAL, "QAVLEN_DOLNK_AND"), QAVLEN_OK);
  // Shows that the delete above answered OK without removing AND.
  EXPECT_EQ(List().size(), 16u);
  EXPECT_EQ(QAVLEN_DelLNK("SNDNONE.so", "Nothing"), QAVLEN_ERR_LNK_NOT_FOUND);
}

TEST_F(Directory, PluginsAreOffUntilAFolderIsNamedAndNamesAreChecked) {
  // Each position gets the long name in turn beside a short one, so the error can only come from
  // the long one.
  const std::string longName(64, 'X');
  EXPECT_EQ(QAVLEN_AddLNK(longName.c_str(), "F", nullptr), QAVLEN_ERR_LNK_NAME);
  EXPECT_EQ(QAVLEN_AddLNK("SNDTEST.so", longName.c_str(), nullptr), QAVLEN_ERR_LNK_NAME);
  // No folder named: not even a library that the search path would find is loaded.
  EXPECT_EQ(QAVLEN_AddLNK("libc.so.6", "puts", nullptr), QAVLEN_ERR_LNK_NO_MODULE);
  EXPECT_EQ(QAVLEN_ScanLNKFolder("relative/folder"), QAVLEN_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(QAVLEN_ScanLNKFolder(nullptr), QAVLEN_ERR_INVALID_ARGUMENT);
}

TEST_F(Directory, TheListIsBoundedByTheCallersSize) {
  // Room for 15 of the 16 records. The list is refused, not cut short, and the fill byte shows
  // that the count's first byte was not touched.
  std::vector<uint8_t> room(4 + 15 * sizeof(LnkObjectRecord), 0xEE);
  EXPECT_EQ(QAVLEN_ListLNKFunctions(reinterpret_cast<LnkObjectList*>(room.data()), uint32_t(room.size())),
            QAVLEN_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(room[0], 0xEE);
}

TEST(DirectoryClosed, EveryExportAnswersInactive) {
  uint32_t count = 0;
  LnkObjectRecord o = Builtin("AND");
  EXPECT_EQ(QAVLEN_CountLNKFunctions(&count), QAVLEN_ERR_LNK_INACTIVE);
  EXPECT_EQ(QAVLEN_AddLNK("A", "B", nullptr), QAVLEN_ERR_LNK_INACTIVE);
  EXPECT_EQ(QAVLEN_DelLNK("A", "B"), QAVLEN_ERR_LNK_INACTIVE);
  EXPECT_EQ(QAVLEN_SendLNKFunc(&o, LNKCMD_PORTCOUNT, &count), QAVLEN_ERR_LNK_INACTIVE);
  EXPECT_EQ(QAVLEN_ScanLNKFolder("/"), QAVLEN_ERR_LNK_INACTIVE);
  EXPECT_EQ(QAVLEN_InitLNKNetwork(1), QAVLEN_ERR_LNK_INACTIVE);
  // Closing a service that is not open is an error too, not a silent success.
  EXPECT_EQ(QAVLEN_CloseLNKServices(), QAVLEN_ERR_LNK_INACTIVE);
}

TEST(DirectorySize, ASmallDirectoryTakesTheFirstBuiltinsOnly) {
  // Set before the open, which succeeds although only rows 0 to 9 fit.
  ASSERT_EQ(QAVLEN_SetPref(200, 10), QAVLEN_OK);
  ASSERT_EQ(QAVLEN_OpenLNKServices(), QAVLEN_OK);
  // The refused second open leaves the first one working, as the count below shows.
  EXPECT_EQ(QAVLEN_OpenLNKServices(), QAVLEN_ERR_LNK_ACTIVE);
  uint32_t count = 0;
  EXPECT_EQ(QAVLEN_CountLNKFunctions(&count), QAVLEN_OK);
  EXPECT_EQ(count, 10u);
  LnkObjectRecord eleventh = Builtin("CTRLDEMUX");
  EXPECT_EQ(QAVLEN_SendLNKFunc(&eleventh, LNKCMD_NAME, nullptr), QAVLEN_ERR_LNK_NOT_FOUND);
  EXPECT_EQ(QAVLEN_CloseLNKServices(), QAVLEN_OK);
  // Preferences outlive the close, so the size is raised again for later tests in the same
  // process.
  EXPECT_EQ(QAVLEN_SetPref(200, 64), QAVLEN_OK);
}

// A program that exits with the service open: the library's unload closes it after the
// program's static destructors have run.
TEST(DirectoryExit, AnExitWithTheServiceOpenEndsCleanly) {
  // The block runs in a child process, so neither the exit nor the open service reaches the other
  // tests. A crash during the unload would end the child by a signal and fail the check for exit
  // code 0.
  EXPECT_EXIT(
      {
        QAVLEN_OpenMEMServices();
        QAVLEN_OpenLNKServices();
        uint32_t id = 0;
        QAVLEN_AddLNK(QAVLEN_LNK_INTERNAL, "QAVLEN_DOLNK_AND", &id);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
