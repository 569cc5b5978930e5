// Plug-in libraries of link functions, loaded from the folder a caller names.
#include <filesystem>
#include <string>

#include "qavlnk/lnk_fixture.h"
#include "support/tempdir.h"

namespace {

using namespace lnktest;
namespace fs = std::filesystem;

// A folder holding the test plug-in, a library without the export table and a folder whose
// name matches the plug-in pattern.
class Plugins : public LnkTest {
 protected:
  // The services are opened first by the base class; each test then gets a folder of its own with
  // copies of the libraries, so it can scan it without touching the build's plug-in folder.
  void SetUp() override {
    LnkTest::SetUp();
    dir_ = testsupport::UniqueTempDir("qavlnk");
    fs::copy_file(fs::path(KQ7_LNK_PLUGIN_DIR) / "SNDTEST.so", dir_ / "SNDTEST.so");
    fs::copy_file(fs::path(KQ7_LNK_PLUGIN_DIR) / "SNDBARE.so", dir_ / "SNDBARE.so");
    fs::create_directory(dir_ / "SNDDIR.DLL");
  }
  void TearDown() override {
    // The services are closed before the folder they loaded from is removed.
    LnkTest::TearDown();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

// The directory holds 18 functions after the scan and still 18 after the repeated and the refused
// registrations, so neither takes up a slot.
TEST_F(Plugins, AScanRegistersTheExportedFunctionsAndSkipsTheRest) {
  ASSERT_EQ(QAVLEN_ScanLNKFolder(dir_.c_str()), QAVLEN_OK);
  uint32_t count = 0;
  EXPECT_EQ(QAVLEN_CountLNKFunctions(&count), QAVLEN_OK);
  EXPECT_EQ(count, 18u);
  // The file is SNDTEST.so; the lower-case spelling shows that module names match whatever their
  // case.
  LnkObjectRecord constant = Object(LNKOBJ_FUNCTION, "sndtest.so", "TestConstant");
  char name[64] = {};
  EXPECT_EQ(QAVLEN_SendLNKFunc(&constant, LNKCMD_NAME, name), QAVLEN_OK);
  EXPECT_STREQ(name, "Test Constant");
  // Registering again gives the same id and no new slot; the function name's case counts.
  uint32_t first = 0, again = 0;
  EXPECT_EQ(QAVLEN_AddLNK("SNDTEST.so", "TestConstant", &first), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_AddLNK("sndtest.so", "TestConstant", &again), QAVLEN_OK);
  EXPECT_EQ(first, again);
  EXPECT_EQ(QAVLEN_AddLNK("SNDTEST.so", "testconstant", nullptr), QAVLEN_ERR_LNK_NO_FUNCTION);
  EXPECT_EQ(QAVLEN_CountLNKFunctions(&count), QAVLEN_OK);
  EXPECT_EQ(count, 18u);
  // The library without the table was loaded and passed by: it has no functions to offer.
  EXPECT_EQ(QAVLEN_AddLNK("SNDBARE.so", "QAVLEN_Exports", nullptr), QAVLEN_ERR_LNK_NO_FUNCTION);
}

// A module is given by its bare file name. A system library, a path that climbs out of the folder
// and even the full path of a plug-in that was scanned are all refused with the same error. The
// folder itself may be named with a slash at its end.
TEST_F(Plugins, ModulesComeOnlyFromTheNamedFolder) {
  ASSERT_EQ(QAVLEN_ScanLNKFolder((dir_.string() + "/").c_str()), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_AddLNK("libc.so.6", "puts", nullptr), QAVLEN_ERR_LNK_NO_MODULE);
  EXPECT_EQ(QAVLEN_AddLNK("../SNDTEST.so", "TestConstant", nullptr), QAVLEN_ERR_LNK_NO_MODULE);
  EXPECT_EQ(QAVLEN_AddLNK((dir_ / "SNDTEST.so").c_str(), "TestConstant", nullptr), QAVLEN_ERR_LNK_NO_MODULE);
}

// The network outlives one of its functions. After the removal a tick sent to the source fails,
// and so does a read of the NOT behind it, because the NOT has to fetch its input from that
// source.
TEST_F(Plugins, ARemovedFunctionFailsItsNetworksAndComesBackWithANewId) {
  ASSERT_EQ(QAVLEN_ScanLNKFolder(dir_.c_str()), QAVLEN_OK);
  uint32_t id = 0;
  ASSERT_EQ(QAVLEN_AddLNK("SNDTEST.so", "TestConstant", &id), QAVLEN_OK);
  NetDescription d;
  const uint32_t source = d.Add(Object(LNKOBJ_FUNCTION, "SNDTEST.so", "TestConstant"));
  const uint32_t gate = d.Add(Builtin("NOT"));
  const uint32_t sink = d.Add(Builtin("DIST16"));
  d.Join(source, 0, gate, 0);
  d.Join(gate, 1, sink, 0);
  const uint32_t network = Make(d);
  ASSERT_EQ(QAVLEN_InitLNKNetwork(network), QAVLEN_OK);
  uint32_t value = 9;
  EXPECT_EQ(Read(network, gate, 1, 1, &value), QAVLEN_OK);
  EXPECT_EQ(value, 0u);  // NOT of 3.0
  EXPECT_EQ(QAVLEN_DelLNK("SNDTEST.so", "TestConstant"), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_DelLNK("SNDTEST.so", "TestConstant"), QAVLEN_ERR_LNK_NOT_FOUND);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_TICK, nullptr, network, source), QAVLEN_ERR_LNK_NOT_FOUND);
  EXPECT_EQ(Read(network, gate, 1, 2, &value), QAVLEN_ERR_LNK_NOT_FOUND);
  uint32_t newId = 0;
  EXPECT_EQ(QAVLEN_AddLNK("SNDTEST.so", "TestConstant", &newId), QAVLEN_OK);
  // Registering the same name after a removal does not bring the old id back, unlike registering
  // it twice in a row.
  EXPECT_NE(newId, id);
  // The network can still be shut down and destroyed although its source was removed while it was
  // initialised.
  EXPECT_EQ(QAVLEN_ShutDownLNKNetwork(network), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_DestroyLNKNetwork(network), QAVLEN_OK);
}

// A plain TEST, because the fixture would already have opened the link service before the
// directory size could be lowered. The scan that ends with 18 functions in the test above cannot
// fit into 16 slots.
TEST(PluginsFull, AFullDirectoryRefusesThePlugins) {
  const fs::path dir = testsupport::UniqueTempDir("qavlnk");
  fs::copy_file(fs::path(KQ7_LNK_PLUGIN_DIR) / "SNDTEST.so", dir / "SNDTEST.so");
  ASSERT_EQ(QAVLEN_SetPref(200, 16), QAVLEN_OK);
  ASSERT_EQ(QAVLEN_OpenLNKServices(), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_ScanLNKFolder(dir.c_str()), QAVLEN_ERR_LNK_FULL);
  EXPECT_EQ(QAVLEN_CloseLNKServices(), QAVLEN_OK);
  // No fixture restores the preference here, so the test puts back the 64 that the other tests run
  // with.
  EXPECT_EQ(QAVLEN_SetPref(200, 64), QAVLEN_OK);
  fs::remove_all(dir);
}

}  // namespace
