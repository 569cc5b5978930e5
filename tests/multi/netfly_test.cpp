// The data kit's networked flight, short: two peer processes join, fly their own aircraft for
// two simulated seconds and find each other's replica within the limit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "datakit/lib/netfly.h"
#include "support/watchdog.h"

namespace {

// Runs the flight with the peers' output (they write to this process's standard output)
// caught in a file; answers the exit code and the output.
int Fly(datakit::NetFlyOptions o, std::string* output) {
  const char* build = std::getenv("KQ7_BUILD_DIR");
  std::filesystem::path exe = std::filesystem::path(build ? build : ".") / "datakit";
  if (!std::filesystem::exists(exe)) return -1;
  o.port = 21796;
  std::filesystem::path caught = std::filesystem::temp_directory_path() / ("kq7-netfly-test-" + std::to_string(getpid()));
  std::fflush(stdout);
  int saved = dup(1);
  FILE* f = std::fopen(caught.c_str(), "w");
  dup2(fileno(f), 1);
  int code = datakit::NetFlyRun(o, exe.string());
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::fclose(f);
  std::ifstream in(caught);
  std::stringstream text;
  text << in.rdbuf();
  *output = text.str();
  std::filesystem::remove(caught);
  std::printf("%s", output->c_str());
  return code;
}

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void TwoPeers(uint32_t kind) {
  std::string out;
  datakit::NetFlyOptions o;
  o.peers = 2;
  o.kind = kind;
  o.seconds = 2;
  int code = Fly(o, &out);
  if (code == -1) GTEST_SKIP() << "no datakit program in the build folder";
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(Occurrences(out, "2 of 2 joined, 0 dropped, 60 frames"), 2) << out;
  EXPECT_EQ(Occurrences(out, "largest replica distance"), 3) << "one per peer and the summary\n" << out;
  EXPECT_EQ(Occurrences(out, "bytes sent per second:"), 2) << out;
  EXPECT_NE(out.find("netfly: ok"), std::string::npos) << out;
}

}  // namespace

TEST(NetFly, TwoPeersOverTcpSeeEachOtherWithinTheLimit) {
  testsupport::Watchdog dog(std::chrono::seconds(240), "netfly over TCP/IP");
  TwoPeers(4);
}

TEST(NetFly, TwoPeersOverIpxSeeEachOtherWithinTheLimit) {
  testsupport::Watchdog dog(std::chrono::seconds(240), "netfly over IPX/SPX");
  TwoPeers(1);
}

// One peer of three killed in the middle of the flight: the other two drop it, fly on in step
// to the end with each other's replica within the limit, and the run fails naming the lost one.
TEST(NetFly, AKilledPeerIsNamedAndTheOthersFinish) {
  testsupport::Watchdog dog(std::chrono::seconds(240), "netfly with a killed peer");
  std::string out;
  datakit::NetFlyOptions o;
  o.peers = 3;
  o.seconds = 3;
  o.kill = 3;
  o.killAt = 1;
  int code = Fly(o, &out);
  if (code == -1) GTEST_SKIP() << "no datakit program in the build folder";
  EXPECT_EQ(code, 1) << out;
  EXPECT_NE(out.find("netfly: FAILED: peer 3 (Pilot3) lost: killed by signal 9 as asked; 2 of 3 peers finished"), std::string::npos)
      << out;
  EXPECT_EQ(Occurrences(out, "90 frames (3.00 s)"), 2) << "both others flew to the end\n" << out;
  EXPECT_EQ(Occurrences(out, "): lost on the way, not measured"), 2) << out;
  EXPECT_EQ(Occurrences(out, "Pilot3 lost at"), 2) << out;
  EXPECT_EQ(Occurrences(out, "\n  ok"), 2) << "the others' replicas of each other within the limit\n" << out;
}
