// The built kq7 in a sample installation under SDL's offscreen driver: it shows a frame of the
// flight (not the start-up box) within 10 s, and SIGTERM ends it with exit code 0; closed during
// a flight on the software device, it leaves nothing unreleased.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/picture.h"
#include "support/sample_world.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Starts kq7 in the folder with the environment given; its output goes to the file. With an
// input script the sample flight is entered by its view setting instead of KQ7_SHOT.
pid_t Start(const fs::path& program, const fs::path& folder, const fs::path& output, const std::string& shot,
            const std::string& script = "", const std::vector<std::pair<std::string, std::string>>& env = {}) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
  if (::chdir(folder.c_str()) != 0) std::_Exit(120);
  int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) ::dup2(fd, 1), ::dup2(fd, 2);
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  if (script.empty()) {
    ::setenv("KQ7_SHOT", shot.c_str(), 1);
    ::setenv("KQ7_SHOT_SECONDS", "0", 1);
  } else {
    ::setenv("KQ7_VIEW", "6", 1);
    ::setenv("KQ7_INPUT", script.c_str(), 1);
  }
  ::execl(program.c_str(), "kq7", static_cast<char*>(nullptr));
  std::_Exit(121);
}

// Waits for the process to end, at most `limit`; -1 when it did not (then it is killed).
int WaitFor(pid_t pid, std::chrono::seconds limit, int* status) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    pid_t done = ::waitpid(pid, status, WNOHANG);
    if (done == pid) return 0;
    std::this_thread::sleep_for(50ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, status, 0);
  return -1;
}

std::string Text(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The sample world with the built kq7 and its audio library in its program folder.
fs::path InstalledWorld() {
  const char* build = KQ7_PROGRAM_DIR;  // where the build put kq7 and its audio library
  testsupport::SampleWorldOnce::Write("kq7program");
  fs::path world = testsupport::SampleWorldOnce::Folder();
  for (const char* file : {"kq7", "libqavlen.so"})
    fs::copy_file(fs::path(build) / file, world / "BIN" / file, fs::copy_options::overwrite_existing);
  return world;
}

TEST(Program, ShowsTheFlightWithinTenSecondsAndEndsWithZeroOnSigterm) {
  fs::path world = InstalledWorld();
  fs::path shot = world / "shot", output = world / "kq7.out";

  pid_t pid = Start(world / "BIN" / "kq7", world / "BIN", output, shot.string());
  ASSERT_GT(pid, 0);
  // The picture is written from the first frame of the flight; its line follows.
  auto end = std::chrono::steady_clock::now() + 10s;
  bool shown = false;
  while (!shown && std::chrono::steady_clock::now() < end) {
    shown = Text(output).find("kq7: picture of the flight: " + shot.string() + ".bmp") != std::string::npos;
    if (!shown) std::this_thread::sleep_for(100ms);
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(WaitFor(pid, 60s, &status), 0) << "kq7 did not end on SIGTERM\n" << Text(output);
  EXPECT_TRUE(shown) << "no frame of the flight within 10 s\n" << Text(output);
  ASSERT_TRUE(WIFEXITED(status)) << Text(output);
  EXPECT_EQ(WEXITSTATUS(status), 0) << Text(output);

  testsupport::Picture p;
  ASSERT_TRUE(testsupport::ReadBmp(shot.string() + ".bmp", &p));
  // The flight, not the grey start-up box. It opens with the start camera, which flies in
  // from 2000 m around the P-51 looking down on the sample region (how far it has come by the
  // picture depends on the frame rate), and then shows the cockpit view: either way the
  // picture is the world's grass, road, sky and clouds, with the aircraft in the middle.
  EXPECT_GT(p.Share(0, p.height, [](const uint8_t* c) {
              return testsupport::LooksLikeSky(c) || testsupport::LooksLikeCloud(c) || testsupport::LooksLikeGround(c);
            }),
            0.8);
  EXPECT_GT(p.Share(0, p.height, testsupport::LooksLikeGround), 0.05);
  testsupport::SampleWorldOnce::Remove();
}

// Esc ends the sample flight and the shell follows on the info room: its pictures are drawn (the
// sample flight skipped the splash screens, which mount the shell's pictures, and the shell
// came up black).
TEST(Program, TheShellShowsItsPicturesAfterTheSampleFlight) {
  fs::path world = InstalledWorld();
  fs::path shot = world / "shell", output = world / "kq7.out", script = world / "input.txt";
  std::ofstream(script) << "wait state 3\nwait frames 5\npress ESC\nwait state 1\nwait frames 5\nshot " << shot.string()
                        << "\nend\n";

  pid_t pid = Start(world / "BIN" / "kq7", world / "BIN", output, "", script.string());
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(WaitFor(pid, 120s, &status), 0) << "kq7 did not end\n" << Text(output);
  ASSERT_TRUE(WIFEXITED(status)) << Text(output);
  EXPECT_EQ(WEXITSTATUS(status), 0) << Text(output);
  testsupport::Picture p;
  ASSERT_TRUE(testsupport::ReadBmp(shot.string() + ".bmp", &p)) << Text(output);
  // The info room's panel: hardly any of it black.
  EXPECT_LT(p.Share(0, p.height, [](const uint8_t* c) { return c[0] < 8 && c[1] < 8 && c[2] < 8; }), 0.5)
      << Text(output);
  testsupport::SampleWorldOnce::Remove();
}

// Closed during a flight on the software device (3DAPI 2), kq7 releases the device's surfaces
// and textures: the leak check finds nothing (they were all left behind).
TEST(Program, ClosedInFlightOnTheSoftwareDeviceLeavesNothingUnreleased) {
  fs::path world = InstalledWorld();
  fs::path ini = world / "BIN" / "kq7.ini", output = world / "kq7.out", script = world / "input.txt";
  std::string settings = Text(ini);
  size_t at = settings.find(".3DAPI");
  ASSERT_NE(at, std::string::npos) << settings;
  settings.replace(at, settings.find('\n', at) - at, ".3DAPI 2");
  std::ofstream(ini) << settings;
  std::ofstream(script) << "wait state 3\nwait frames 10\nend\n";
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=1";
  pid_t pid = Start(world / "BIN" / "kq7", world / "BIN", output, "", script.string(), {{"ASAN_OPTIONS", options}});
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(WaitFor(pid, 120s, &status), 0) << "kq7 did not end\n" << Text(output);
  std::string log = Text(output);
  EXPECT_NE(log.find("input line 1: wait state 3 met"), std::string::npos) << log;
  EXPECT_EQ(log.find("LeakSanitizer"), std::string::npos) << log.substr(0, 4000);
  ASSERT_TRUE(WIFEXITED(status)) << log.substr(0, 4000);
  EXPECT_EQ(WEXITSTATUS(status), 0) << log.substr(0, 4000);
  testsupport::SampleWorldOnce::Remove();
}

}  // namespace
