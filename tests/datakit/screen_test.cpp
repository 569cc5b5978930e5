// `datakit screen`: the options driven by an input script over the sample world, the values
// its kq7.ini then holds, the dump of a page, refused scripts, an unmet GUI word, a screen
// left open (by a box too) and SIGTERM.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "datakit/lib/datakit.h"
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
  Outcome Run(const std::string& script, const std::string& screen = "options",
              const std::vector<std::string>& options = {}) {
    fs::path file = out / "script.txt";
    std::ofstream(file) << script;
    std::string world = testsupport::SampleWorldOnce::Folder().string(), scriptArg = file.string(),
                outArg = (out / "shots").string();
    std::vector<std::string> args = {"datakit", "screen", screen, "--world", world, "--script", scriptArg};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(outArg);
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
  struct Case {
    const char* script;
    int code;
    const char* says;
    const char* screen = "options";
    std::vector<std::string> options = {};
  };
  const Case cases[] = {
      {"push 3D OPTIONS\nfrobnicate 3\n", 2, "line 2: unknown word \"frobnicate\""},
      {"wait frames 1\nwait splash 1\n", 2, "line 2: \"wait splash\" is not taken here"},
      {"hit\n", 2, "line 1: expected hit ID [CELL]"},
      {"push 3D OPTIONS\n", 3, "options still open 600 frames after the script's last line"},
      // The planner's FLY holds a box open when the script ends: its own loop runs the frames.
      {"@15 menu 1000 9999\n", 3, "planner still open 600 frames after the script's last line", "planner",
       {"--mission", "sa01.mis"}},
  };
  for (const Case& c : cases) {
    Outcome o = Run(c.script, c.screen, c.options);
    EXPECT_EQ(o.code, c.code) << c.script;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << c.script << o.err;
    EXPECT_EQ(o.out.find("screen closed"), std::string::npos) << c.script;
  }
}

// SIGTERM ends the command at once, also while a box is up (SDL took the signal as a quit
// event that nothing read).
TEST_F(ScreenTest, SigtermEndsTheCommand) {
  // The data kit beside the test program: CTest names the build folder, a run by hand starts there.
  const char* build = std::getenv("KQ7_BUILD_DIR");
  if (!build) build = ".";
  ASSERT_TRUE(fs::exists(fs::path(build) / "datakit"));
  fs::path script = out / "script.txt";
  std::ofstream(script) << "@15 menu 1000 9999\nwait seconds 100\n";
  std::string world = testsupport::SampleWorldOnce::Folder().string(), outArg = (out / "shots").string(),
              program = (fs::path(build) / "datakit").string(), scriptArg = script.string();
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 1), ::dup2(null, 2);
    ::execl(program.c_str(), "datakit", "screen", "planner", "--world", world.c_str(), "--mission", "sa01.mis",
            "--script", scriptArg.c_str(), outArg.c_str(), static_cast<char*>(nullptr));
    std::_Exit(121);
  }
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ::kill(pid, SIGTERM);
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 100 && done == 0; ++i) {
    done = ::waitpid(pid, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (done == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  EXPECT_EQ(done, pid) << "datakit screen still ran 5 s after SIGTERM";
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 121) << "datakit did not start";
}

// The mission editor as a user drives it: a flight placed from the menu, a plane added, its
// rows set, a trigger made and the mission saved; the file reads back as written and loads with
// what was set.
TEST_F(ScreenTest, PlannerRowsMakeAMissionThatLoadsBack) {
  fs::path mission = testsupport::SampleWorldOnce::Folder() / "MISSIONS" / "edit.mis";
  fs::remove(mission);
  Outcome o = Run(
      "@5 menu 8464 4096\nclick 287 320\nwait frames 3\nmenu 9248 9251\nwait frames 3\n"
      "row Altitude 10,000\nrow Speed \"300 mph\"\nrow Heading E\nrow \"Meter X\" 20000\n"
      "menu 9728 9729\nwait frames 3\nrow Logic OR\nmenu 8192 8450\nwait frames 5\nhit 4098\n"
      "press BACKSPACE\npress BACKSPACE\npress BACKSPACE\npress BACKSPACE\npress BACKSPACE\n"
      "type edit.mis\npush SAVE\nwait frames 5\nend\n",
      "planner");
  ASSERT_EQ(o.code, 0) << o.err;
  ASSERT_TRUE(fs::exists(mission)) << o.out;
  std::string report;
  bool checked = false;
  for (const datakit::Format& f : datakit::Formats())
    if (f.claims && f.check && f.claims(mission)) {
      EXPECT_TRUE(f.check(mission, report)) << report;
      checked = true;
      break;
    }
  EXPECT_TRUE(checked);
  EXPECT_NE(report.find("round trip: equal"), std::string::npos) << report;

  o = Run("@5 dump\nend\n", "planner", {"--mission", "edit.mis"});
  ASSERT_EQ(o.code, 0) << o.err;
  size_t at = o.out.find("flight side 1 ");
  ASSERT_NE(at, std::string::npos) << o.out;
  int members = 0;
  float above = 0, speed = 0, heading = 0, x = 0;
  ASSERT_EQ(std::sscanf(o.out.c_str() + at, "flight side 1 members %d above %f speed %f heading %f x %f", &members, &above,
                        &speed, &heading, &x),
            5);
  EXPECT_EQ(members, 2);
  EXPECT_NEAR(above, 3053.4f, 1);    // 10,000 feet
  EXPECT_NEAR(speed, 134.17f, 0.1f);  // 300 miles per hour
  EXPECT_NEAR(heading, 1.5708f, 0.001f);
  EXPECT_NEAR(x, 20000, 1);
  EXPECT_NE(o.out.find("trigger \"Trigger 1\" logic 1"), std::string::npos) << o.out;
  fs::remove(mission);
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
