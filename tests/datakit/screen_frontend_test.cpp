// `datakit screen campaign` and `datakit screen weather` over the sample world: the lines each
// prints for its script, and the pictures.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "datakit/lib/screen.h"
#include "support/sample_world.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// The sample world is written once and shared by the tests, while each test gets its own output
// folder for its script file and its pictures.
class FrontendScreens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::SampleWorldOnce::Write("frontend-screen"); }
  static void TearDownTestSuite() { testsupport::SampleWorldOnce::Remove(); }
  void SetUp() override { out = testsupport::UniqueTempDir("frontend-screen-out"); }
  void TearDown() override {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(out, ec);
  }
  int Run(std::vector<std::string> args, const std::string& script, std::string* printed) {
    fs::path file = out / "script.txt";
    std::ofstream(file) << script;
    args.insert(args.begin(), {"datakit", "screen"});
    std::vector<std::string> tail = {"--world", testsupport::SampleWorldOnce::Folder().string(), "--script",
                                     file.string(), (out / "shots").string()};
    // Puts the common options after the screen's name and before the test's own, so args must hold
    // at least that name: weather --time 14:37 becomes datakit screen weather --world W --script S
    // --time 14:37 OUT.
    args.insert(args.begin() + 3, tail.begin(), tail.end() - 1);
    args.push_back(tail.back());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here until ScreenMain
    // returns.
    for (std::string& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = datakit::ScreenMain(int(argv.size()), argv.data());
    *printed = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    // Errors are added on a nonzero code only, which lets a test match a refusal's message through
    // the same string.
    if (code) *printed += err;
    return code;
  }
  fs::path out;
};

TEST_F(FrontendScreens, CampaignListsBothAndEscCloses) {
  std::string printed;
  ASSERT_EQ(Run({"campaign"}, "@1 shot campaign\n@2 dump\n@3 press ESC\n", &printed), 0) << printed;
  // The number after "input line" is the script line that holds the dump.
  EXPECT_NE(printed.find("input line 2: rows 2 selected 0 ok 1\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("screen closed"), std::string::npos) << printed;
  EXPECT_TRUE(fs::exists(out / "shots" / "campaign.bmp"));
}

// One process, runs one after another: each takes only its own options.
TEST_F(FrontendScreens, WeatherAnswers) {
  struct Case {
    std::vector<std::string> args;
    const char* script;
    const char* line;
  } cases[] = {
      {{"weather", "--time", "14:37"}, "@1 shot weather\n@2 press ENTER\n", "weather accepted 1 hour 14 minutes 30\n"},
      {{"weather", "--time", "14:37"}, "@1 press ESC\n", "weather accepted 0 hour 900\n"},
      {{"weather", "--form", "weather"}, "@1 press ENTER\n", "weather accepted 1 hour 0 minutes 0\n"},
      {{"weather", "--time", "6:05"}, "@1 press ENTER\n", "weather accepted 1 hour 6 minutes 0\n"},
  };
  // The accepted cases expect the minutes to drop to the half hour: 14:37 gives 30 and 6:05 gives
  // 0.
  for (const Case& c : cases) {
    std::string printed;
    ASSERT_EQ(Run(c.args, c.script, &printed), 0) << printed;
    EXPECT_NE(printed.find(c.line), std::string::npos) << c.line << " in\n" << printed;
  }
  // Only the first case takes a shot. Its picture is still there because the output folder lasts
  // for the whole test.
  EXPECT_TRUE(fs::exists(out / "shots" / "weather.bmp"));
  std::string printed;
  EXPECT_NE(Run({"weather", "--time", "25:00"}, "@1 press ENTER\n", &printed), 0);
  EXPECT_NE(printed.find("--time takes HH:MM"), std::string::npos) << printed;
}

}  // namespace
