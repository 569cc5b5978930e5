#include <strings.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <set>
#include <string>

#include "app/path.h"
#include "app/res.h"
#include "datakit/lib/archive.h"
#include "res_fixture.h"
#include "support/watchdog.h"

namespace {

using testsupport::Windows;
using testsupport::WorldTest;
namespace fs = std::filesystem;

std::string Load(const char* name) {
  uint32_t size = 0;
  void* data = ResLoadFile(name, &size, nullptr, 0);
  if (!data) return "<null>";
  std::string s(static_cast<const char*>(data), size);
  PoolFree(data);
  return s;
}

std::set<std::string> Walk(const char* pattern) {
  ResFindCursor cursor;
  std::snprintf(cursor.name, sizeof cursor.name, "%s", pattern);
  std::set<std::string> names;
  while (FileNode* n = ResFindNode(&cursor)) EXPECT_TRUE(names.insert(n->name).second) << "twice: " << n->name;
  EXPECT_EQ(ResFindNode(&cursor), nullptr);
  return names;
}

class ResTest : public WorldTest {};

TEST_F(ResTest, NodeKeysAndOrder) {
  FileNode a, b;
  std::strcpy(a.name, "A.BM");
  EXPECT_EQ(FileNodeMakeKey(&a), 8710317u);
  std::strcpy(b.name, "A.BMPXYZ");
  std::strcpy(a.name, "A.BMP");
  EXPECT_EQ(FileNodeMakeKey(&a), FileNodeMakeKey(&b));  // only the first five characters
  a.key = FileNodeMakeKey(&a);
  b.key = FileNodeMakeKey(&b);
  EXPECT_TRUE(FileNodeCompare(&a, &b));
  EXPECT_FALSE(FileNodeCompare(&b, &a));
}

TEST_F(ResTest, MountsArchivesAndLooseFilesFoundByBareName) {
  EXPECT_EQ(ResMountPattern("*.sqi"), 0);  // not created yet
  EXPECT_EQ(ResLoadFile("readme.txt", nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(ResMount("*.sqi"), 1);
  EXPECT_EQ(ResMountPattern("DATA\\demo.sqg"), 2);  // the archive and its member
  // The data folder's text files: LOOSE.TXT and whatever else the sample world lays there.
  std::set<std::string> expected{"BASE.SQI", "README.TXT", "PACKED.TXT", "DEMO.SQG", "DEMO.TXT"};
  int texts = 0;
  for (const auto& entry : fs::directory_iterator("DATA")) {
    std::string name = entry.path().filename().string();
    if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".txt") != 0) continue;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    expected.insert(name);
    texts++;
  }
  ASSERT_TRUE(expected.count("LOOSE.TXT"));
  EXPECT_EQ(ResMountPattern("data/*.TXT"), texts);
  EXPECT_EQ(ResMountPattern("DATA\\*.none"), 0);
  EXPECT_EQ(ResMountPattern("NOWHERE\\*.txt"), 0);
  EXPECT_EQ(Walk("*"), expected);

  EXPECT_EQ(Load("Readme.Txt").rfind("; sample data", 0), 0u);
  EXPECT_EQ(Load("LOOSE.TXT"), "a loose file in the data folder\r\n");
  EXPECT_EQ(Load("demo.txt"), Load("README.TXT"));
  std::string packed = Load("packed.txt");
  EXPECT_EQ(packed.rfind("line 0 of the imploded sample member\r\n", 0), 0u);
  EXPECT_EQ(packed.size(), 40u * 38u);
  EXPECT_EQ(Load("missing.txt"), "<null>");
  EXPECT_EQ(Load("*.SQG"), Load("DEMO.SQG"));  // a wildcard takes the first match

  uint32_t size = 7;
  EXPECT_EQ(ResLoadFile("missing.txt", &size, nullptr, 0), nullptr);
  EXPECT_EQ(size, 0u);
}

TEST_F(ResTest, RemountingReplacesNodesAndTheLaterArchiveWins) {
  ResMount("DATA\\demo.sqg");
  ResMountPattern("DATA\\demo.sqg");
  EXPECT_EQ(Walk("DEMO.*"), (std::set<std::string>{"DEMO.SQG", "DEMO.TXT"}));
  EXPECT_EQ(Load("demo.txt").rfind("; sample", 0), 0u);

  datakit::WriteArchive(dir_ / "DATA" / "one.sqd", {{"same.txt", datakit::Bytes("first archive"), false},
                                                    {"same.txt", datakit::Bytes("second entry"), false}});
  datakit::WriteArchive(dir_ / "DATA" / "two.sqd", {{"SAME.TXT", datakit::Bytes("later archive"), false}});
  EXPECT_EQ(ResMountPattern("DATA\\one.sqd"), 3);
  EXPECT_EQ(Load("same.txt"), "first archive");  // the first of two equal names in one directory
  EXPECT_EQ(ResMountPattern("DATA\\two.sqd"), 2);
  EXPECT_EQ(Load("same.txt"), "later archive");
  // Remounting the first archive brings its member back; the replaced archive node that the
  // old members pointed to stays valid.
  EXPECT_EQ(ResMountPattern("DATA\\one.sqd"), 3);
  EXPECT_EQ(Load("same.txt"), "first archive");
}

TEST_F(ResTest, DataIsFoundThroughTheProgramsFolder) {
  fs::path elsewhere = testsupport::UniqueTempDir("elsewhere");
  fs::current_path(elsewhere);
  char folder[kPathMax], name[kPathMax];
  EXPECT_EQ(ResResolvePath("*.sqi", folder, name), 3);  // BIN\..\*.sqi
  EXPECT_EQ(std::string(folder), Windows(dir_) + "\\");
  EXPECT_STREQ(name, "*.sqi");
  EXPECT_EQ(ResResolvePath("demo.sqg", folder, nullptr), 3);  // BIN\..\data\demo.sqg
  EXPECT_EQ(strcasecmp(folder, (Windows(dir_) + "\\DATA\\").c_str()), 0) << folder;
  EXPECT_EQ(ResResolvePath("<EXE>..\\DATA\\demo.sqg", nullptr, nullptr), 3);
  EXPECT_EQ(ResResolvePath("..\\data\\loose.txt", nullptr, nullptr), 3);
  EXPECT_EQ(ResResolvePath("data/loose.txt", folder, name), 3);
  EXPECT_EQ(strcasecmp(folder, (Windows(dir_) + "\\DATA\\").c_str()), 0) << folder;
  EXPECT_EQ(ResResolvePath("nothing.here", folder, name), 0);
  EXPECT_STREQ(folder, "");
  ResMount("*.sqi");
  EXPECT_EQ(Load("readme.txt").rfind("; sample", 0), 0u);
  fs::current_path(dir_);
  fs::remove_all(elsewhere);
}

TEST_F(ResTest, DiscTagsSearchTheCdDrivesAndRememberTheOneFound) {
  fs::create_directories(dir_ / "disc1");
  datakit::WriteText(dir_ / "disc2" / "MOVIES" / "intro.wve", "movie two");
  FilesSetCdFolder(1, (dir_ / "disc1").c_str());
  FilesSetCdFolder(2, (dir_ / "disc2").c_str());
  char folder[kPathMax], name[kPathMax];
  EXPECT_EQ(ResResolvePath("<CD3>\\nothing\\*.wve", folder, name), 0);
  EXPECT_EQ(ResResolvePath("<CD5>\\movies\\*.wve", folder, name), 0);
  EXPECT_EQ(ResResolvePath("<CD2>\\movies\\*.wve", folder, name), 5);
  EXPECT_STREQ(folder, "E:\\movies\\");  // the first drive (D:) was skipped
  EXPECT_STREQ(ResDiscDrive(2), "E:\\");
  ResMount("<CD2>\\movies\\*.wve");
  EXPECT_EQ(Load("INTRO.WVE"), "movie two");
  char path[kPathMax];
  ResFindCursor cursor;
  std::strcpy(cursor.name, "intro.wve");
  FileNode* node = ResFindNode(&cursor);
  ASSERT_NE(node, nullptr);
  EXPECT_STREQ(node->folder, "<CD2>\\movies\\");  // the tag is kept, not the drive
  ASSERT_EQ(ResLooseFilePath(node, path, sizeof path), 1);
  EXPECT_STREQ(path, "E:\\movies\\INTRO.WVE");
  // The same disc now also in the first drive: the remembered drive is tried first.
  datakit::WriteText(dir_ / "disc1" / "movies" / "intro.wve", "movie one");
  EXPECT_EQ(ResResolvePath("<CD2>\\movies\\intro.wve", folder, nullptr), 5);
  EXPECT_STREQ(folder, "E:\\movies\\");
}

TEST_F(ResTest, LongNamesThatCollideAreReported) {
  std::string stem(31, 'n');
  datakit::WriteText(dir_ / "DATA" / "long" / (stem + "_one.txt"), "one");
  datakit::WriteText(dir_ / "DATA" / "long" / (stem + "_two.txt"), "two");
  testing::internal::CaptureStderr();
  ResMount("DATA\\long\\*.txt");
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("cut to 31 characters"), std::string::npos) << log;
  EXPECT_NE(log.find("replaces a file of the same cut name"), std::string::npos) << log;
  std::string upper(31, 'N');
  EXPECT_EQ(Walk("N*"), std::set<std::string>{upper});
  // Looked up by its long name, the cut name is found, and the file is still read from disk.
  EXPECT_NE(Load((stem + "_two.txt").c_str()), "<null>");
}

// A fatal error raised while a load holds the resource lock runs the release sequence on the
// same thread, whose ResShutdown takes the lock again: the program must still end with its
// message and the fatal code, not hang.
using ResFatalDeathTest = ResTest;

TEST_F(ResFatalDeathTest, AFatalErrorWhileALoadHoldsTheLockStillEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Case {
    const char* what;
    void (*load)();
  } const cases[] = {
      {"an allocation fails inside the load",
       [] {
         HeapKitSetAllocLimit(16);
         uint32_t size = 0;
         ResLoadFile("readme.txt", &size, nullptr, 0);
       }},
      {"a dropped pool is passed to the load",
       [] {
         PoolHandle gone = PoolCreate(0);
         PoolDestroy(gone);
         uint32_t size = 0;
         ResLoadFile("readme.txt", &size, gone, 0);
       }},
  };
  ResMount("*.sqi");
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          testsupport::Watchdog dog(std::chrono::seconds(20), c.what);
          c.load();
          std::_Exit(3);  // not reached: the load ends the program
        },
        ::testing::ExitedWithCode(255), "Fatal Error: Memory pool error: Pool ")
        << c.what;
  }
}

TEST_F(ResTest, ShutdownDropsEverything) {
  EXPECT_EQ(ResShutdown(), 0);  // never created
  ResMount("*.sqi");
  uint32_t size = 0;
  void* kept = ResLoadFile("readme.txt", &size, nullptr, 0);  // in "FILM": goes with the pool
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(ResShutdown(), 1);
  EXPECT_FALSE(ResCreated());
  EXPECT_EQ(PoolFILM, nullptr);
  EXPECT_EQ(Load("readme.txt"), "<null>");
  ResMount("*.sqi");  // and can start again
  EXPECT_NE(Load("readme.txt"), "<null>");
}

}  // namespace
