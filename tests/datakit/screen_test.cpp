// `datakit screen`: the options driven by an input script over the sample world, the values
// its kq7.ini then holds, the dump of a page, refused scripts, an unmet GUI word and a screen
// left open.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datakit/lib/screen.h"
#include "support/sample_world.h"
#include "support/tempdir.h"
#include "views/inputscript.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int code = -1;
  std::string out, err;
};

class ScreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::SampleWorldOnce::Write("screen"); }
  static void TearDownTestSuite() { testsupport::SampleWorldOnce::Remove(); }
  void SetUp() override { out = testsupport::UniqueTempDir("screen-out"); }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(out, ec);
  }
  Outcome Run(const std::string& script) {
    fs::path file = out / "script.txt";
    std::ofstream(file) << script;
    std::string world = testsupport::SampleWorldOnce::Folder().string(), scriptArg = file.string(),
                outArg = (out / "shots").string();
    std::vector<std::string> args = {"datakit", "screen", "options", "--world", world, "--script", scriptArg, outArg};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    Outcome o;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    o.code = datakit::ScreenMain(int(argv.size()), argv.data());
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
  }
  std::string IniValue(const std::string& key) {
    std::ifstream in(testsupport::SampleWorldOnce::Folder() / "BIN" / "kq7.ini");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("." + key + " ", 0) == 0) {
        std::istringstream words(line);
        std::string k, v;
        words >> k >> v;
        return v;
      }
    return "";
  }
  fs::path out;
};

TEST_F(ScreenTest, ScriptSetsTheOptionsAndTheFileKeepsThem) {
  Outcome o = Run(
      "push 3D OPTIONS\nhit 308 HIT3\nhit 301 HIT1\nshot page3d\npush OK\n"
      "push GAMEPLAY\nhit 501 HIT2\nhit 507 HIT3\npress ENTER\n"
      "push SOUND\nhit 402 HIT3\npush CANCEL\npush BACK\n");
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.out.find("screen closed, state 0"), std::string::npos) << o.out;
  EXPECT_TRUE(fs::exists(out / "shots" / "page3d.bmp"));
  EXPECT_EQ(IniValue("FontSize"), "2");
  EXPECT_EQ(IniValue("ObjectDetail"), "0");
  EXPECT_EQ(IniValue("BlackOut"), "No");
  EXPECT_EQ(IniValue("GunAccuracy"), "2");
  EXPECT_EQ(IniValue("SimEffectVolume"), "127");
  o = Run("push 3D OPTIONS\ndump\nend\n");
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.out.find("input line 2: control 308 3\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("input line 2: control 301 1\n"), std::string::npos) << o.out;
}

TEST_F(ScreenTest, BadScriptsAndOpenScreens) {
  struct Case { const char* script; int code; const char* says; };
  const Case cases[] = {
      {"push 3D OPTIONS\nfrobnicate 3\n", 2, "line 2: unknown word \"frobnicate\""},
      {"wait frames 1\nwait splash 1\n", 2, "line 2: expected wait frames"},
      {"hit\n", 2, "line 1: expected hit ID [CELL]"},
      {"push 3D OPTIONS\n", 3, "options still open 600 frames after the script's last line"},
  };
  for (const Case& c : cases) {
    Outcome o = Run(c.script);
    EXPECT_EQ(o.code, c.code) << c.script;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << c.script << o.err;
    EXPECT_EQ(o.out.find("screen closed"), std::string::npos) << c.script;
  }
}

// A push for a window that never shows waits, then ends the host as an unmet wait does.
TEST(ScreenScript, UnmetPushEndsAfterTheWaitLimit) {
  struct Host : InputScriptHost {
    InputScriptHostKind Kind() const override { return kInputHostScreen; }
    bool RunWord(const InputScriptLine&, const InputScriptStep&) override { return true; }
  } host;
  InputScript script;
  std::string error;
  ASSERT_TRUE(InputScriptParse("push NOWHERE\n", &script, &error)) << error;
  InputScriptPlayer player(std::move(script));
  double wall = 0;
  player.wallClock = [&] { return wall; };
  ASSERT_TRUE(player.Start(&host, &error)) << error;
  EXPECT_EQ(player.Step(0, 0), 0);
  EXPECT_EQ(player.Step(0.1, 1), 0);
  wall = 121;
  testing::internal::CaptureStderr();
  EXPECT_EQ(player.Step(121, 2), InputScriptPlayer::kExitWaitUnmet);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("input line 1: push NOWHERE not met after 120 s"),
            std::string::npos);
  // Fly refuses the GUI words.
  ASSERT_TRUE(InputScriptParse("menu 1 2\n", &script, &error));
  EXPECT_FALSE(InputScriptCheckHost(script, kInputHostFly, &error));
}

}  // namespace
