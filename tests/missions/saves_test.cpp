// Every file the game saves over an old one: the settings, the key file, a campaign's status, a
// saved mission and a mission received from a peer. A save that runs out of room half-way
// fails, leaves the old file as it was and leaves nothing beside it; a save with room replaces
// the file whole.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <set>

#include "app/config.h"
#include "app/packed.h"
#include "app/path.h"
#include "app/res.h"
#include "datakit/lib/archive.h"
#include "mission_fixture.h"
#include "missions/campaign.h"
#include "views/keys.h"

using namespace missiontest;

namespace {

// The disk holds no more than `bytes` of any file written while it lives (as when it is full):
// a write past that fails with an error instead of ending the program.
class FullDisk {
 public:
  explicit FullDisk(rlim_t bytes) {
    old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_signal_);
  }

 private:
  rlimit old_{};
  void (*old_signal_)(int) = nullptr;
};

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

}  // namespace

class Saves : public MissionTest {};

TEST_F(Saves, ASaveThatRunsOutOfRoomKeepsTheOldFile) {
  ASSERT_EQ(MissionRead(Write("m.mis", Mission(Plane("P51", 1, ".IsPlayer"))).c_str(), 0), 1);
  const std::string packedText(600, 'w');
  const std::vector<uint8_t> packed = datakit::PackedImage(datakit::Bytes(packedText));
  struct Case {
    const char* what;
    const char* file;  // in the test's folder
    std::function<bool(const std::string& path)> save;
  };
  const Case cases[] = {
      {"settings", "kq7.ini", [](const std::string& p) { return ConfigWrite(p.c_str(), ConfigKeys) == 1; }},
      {"key file", "kq7keys.txt", [](const std::string& p) { return KeyBindingsWriteFile(p.c_str()); }},
      {"campaign status", "tsave.csd",
       [](const std::string& p) {
         ResMountPattern(p.c_str());
         CampaignProgress = CampaignProgressRecord{1, 0, 1, {}, 1, -1, -1, 3, 4};
         return CampaignWriteCsd("tsave.csd", 0) == 1;
       }},
      {"saved mission", "saved.mis", [](const std::string& p) { return MissionSave(p.c_str()) == 1; }},
      {"mission from a peer", "peer.mis",
       [&](const std::string& p) {
         return FileSaveCompressed(packed.data(), uint32_t(packed.size()), p.c_str(), uint32_t(packedText.size())) == 1;
       }},
  };
  const std::string old = "old contents, kept\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.file == std::string("peer.mis") && !datakit::CodecAvailable()) continue;  // no codec in this build
    const fs::path folder = dir_ / c.what;
    fs::create_directories(folder);
    const std::string path = (folder / c.file).string();
    std::ofstream(path, std::ios::binary) << old;
    bool saved;
    {
      FullDisk full(8);  // room for a few bytes of the new file
      saved = c.save(path);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(Slurp(path), old);
    EXPECT_EQ(Names(folder), std::set<std::string>{c.file});  // no half-written file beside it
    PathSetReadOnly(path.c_str(), 0);  // the campaign leaves its status read-only

    EXPECT_TRUE(c.save(path));
    std::string now = Slurp(path);
    EXPECT_NE(now, old);
    EXPECT_GT(now.size(), 8u);
    EXPECT_EQ(Names(folder), std::set<std::string>{c.file});
    PathSetReadOnly(path.c_str(), 0);
  }
}
