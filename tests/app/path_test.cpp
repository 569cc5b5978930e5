#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <string>

#include "app/path.h"
#include "platform/files.h"
#include "res_fixture.h"

namespace {

using testsupport::TempFolderTest;
using testsupport::Windows;
namespace fs = std::filesystem;

TEST(PathText, SplitTable) {
  struct Case {
    const char* path;
    bool withDrive;
    const char *drive, *folder, *name, *ext;
  } cases[] = {
      {"C:\\GAME\\DATA\\A.BMP", true, "C:", "\\GAME\\DATA\\", "A", ".BMP"},
      {"C:\\GAME\\DATA\\A.BMP", false, "", "C:\\GAME\\DATA\\", "A", ".BMP"},
      {"C:\\GAME\\DATA\\", true, "C:", "\\GAME\\", "DATA", ""},
      {"<CD2>\\movies\\*.wve", true, "<CD2>", "\\movies\\", "*", ".wve"},
      {"missions/Previous.MIS", true, "", "missions/", "Previous", ".MIS"},
      {"C:\\GAME.V2\\README", true, "C:", "\\GAME.V2\\", "README", ""},  // a dot in a folder
      {"A.B.SQS", true, "", "", "A.B", ".SQS"},
      {"plain", true, "", "", "plain", ""},
  };
  for (const auto& c : cases) {
    char drive[kPathMax], folder[kPathMax], name[kPathMax], ext[kPathMax];
    ASSERT_EQ(PathSplit(c.path, c.withDrive ? drive : nullptr, folder, name, ext), 1) << c.path;
    if (c.withDrive) EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(folder, c.folder) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
  }
  char name[kPathMax];
  ASSERT_EQ(PathSplit("C:\\X\\A.BMP", nullptr, nullptr, name, nullptr), 1);
  EXPECT_STREQ(name, "A.BMP");  // no extension output: the name keeps it
  EXPECT_EQ(PathSplit(std::string(300, 'a').c_str(), nullptr, nullptr, name, nullptr), 0);
}

TEST(PathText, JoinReplaceCollapse) {
  char out[kPathMax];
  EXPECT_EQ(PathJoin(out, sizeof out, "D:\\", nullptr, "\\MOVIES\\A.WVE", nullptr), 1);
  EXPECT_STREQ(out, "D:\\MOVIES\\A.WVE");
  EXPECT_EQ(PathJoin(out, sizeof out, "C:", "\\GAME", "A", "BMP"), 1);
  EXPECT_STREQ(out, "C:\\GAME\\A.BMP");
  EXPECT_EQ(PathJoin(out, 8, "C:", "\\GAME", "A", ".BMP"), 0);  // does not fit

  char p[kPathMax] = "<CD2>\\movies\\<CD2>x";
  EXPECT_EQ(PathReplace(p, "<CD2>", nullptr), 1);
  EXPECT_STREQ(p, "\\movies\\x");
  std::strcpy(p, "aXa");
  EXPECT_EQ(PathReplace(p, "a", "aa"), 1);  // the replacement is not scanned again
  EXPECT_STREQ(p, "aaXaa");
  EXPECT_EQ(PathReplace(p, "zz", "y"), 0);
  std::strcpy(p, "ab");
  EXPECT_EQ(PathReplace(p, "b", std::string(300, 'b').c_str()), 0);  // would not fit
  EXPECT_STREQ(p, "ab");

  struct Case {
    const char *in, *out;
  } collapse[] = {
      {"C:\\A\\B\\..\\C", "C:\\A\\C"},
      {"C:\\A\\B\\..\\..\\C", "C:\\C"},
      {"\\\\SERVER\\\\X", "\\\\SERVER\\X"},
      {"C:\\BIN\\..\\data\\x.sqi", "C:\\data\\x.sqi"},
      {"C:\\A..\\B", "C:\\A..\\B"},  // ".." inside a name is no parent step
      // At the root a parent step removes only itself: the drive stays.
      {"C:\\..\\DATA\\x", "C:\\DATA\\x"},
      {"C:\\A\\..\\..\\B", "C:\\B"},
      {"<CD2>\\..\\movies\\a.wve", "<CD2>\\movies\\a.wve"},
      {"\\..\\x", "\\x"},
      {"..\\x", "x"},
  };
  for (const auto& c : collapse) {
    std::strcpy(p, c.in);
    EXPECT_EQ(PathCollapse(p), 1);
    EXPECT_STREQ(p, c.out) << c.in;
  }
}

TEST(PathText, WildcardsAndNames) {
  struct Case {
    const char *pattern, *name;
    int match;
  } cases[] = {
      {"*.SQI", "terrain.sqi", 1}, {"*.SQS", "A.B.SQS", 0},   {"*", "anything", 1},
      {"A?C", "abc", 1},           {"A?C", "ac", 0},          {"*.TZK", "demo.tzk.bak", 0},
      {"DEMO*", "DEMO.TZK", 1},    {"*X", "ABC", 0},          {"ABC", "ABCD", 0},
      {"", "A", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PathMatchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  for (const char* bad : {"a/b", "a?", "*", "<x", "x>", "a\"b"}) EXPECT_EQ(PathIsValidName(bad), 0) << bad;
  EXPECT_EQ(PathIsValidName("previous.mis"), 1);
  EXPECT_EQ(PathHasWildcard("a*"), 1);
  EXPECT_EQ(PathHasWildcard("a"), 0);
}

class PathFilesTest : public TempFolderTest {};

TEST_F(PathFilesTest, WindowsPathsFindFilesWithoutRegardToCase) {
  datakit::WriteText(dir_ / "missions" / "previous.mis", "x\r\n");
  fs::create_directories(dir_ / "Data" / "Sub");
  EXPECT_EQ(PathFileExists("MISSIONS\\Previous.MIS"), 1);
  EXPECT_EQ(PathFileExists("missions/previous.mis"), 1);
  EXPECT_EQ(PathFileExists((Windows(dir_) + "\\Missions\\PREVIOUS.mis").c_str()), 1);  // drive C:
  EXPECT_EQ(PathFileExists("DATA\\SUB"), 0);  // a folder is no file
  EXPECT_EQ(PathExists("DATA\\SUB\\"), 1);    // the trailing backslash is ignored
  EXPECT_EQ(PathExists("missions\\*.MIS"), 1);
  EXPECT_EQ(PathExists("missions\\*.xyz"), 0);
  EXPECT_EQ(PathFileExists("missions\\*.mis"), 0);  // no wildcards here
  EXPECT_EQ(PathExists("Q:\\anything"), 0);        // no such drive
}

TEST_F(PathFilesTest, ReadOnlyAndDeletion) {
  datakit::WriteText(dir_ / "locked.txt", "x");
  EXPECT_EQ(PathIsReadOnly("LOCKED.TXT"), 0);
  EXPECT_NE(PathSetReadOnly("LOCKED.TXT", 1), 0);
  EXPECT_EQ(PathIsReadOnly("locked.txt"), 1);
  EXPECT_EQ(PathDeleteFile("Locked.Txt"), 1);
  EXPECT_FALSE(fs::exists(dir_ / "locked.txt"));
  fs::create_directories(dir_ / "folder");
  datakit::WriteText(dir_ / "keep.txt", "x");
  for (const char* path : {"missing.txt", "folder", "*.txt"}) EXPECT_EQ(PathDeleteFile(path), 1) << path;
  EXPECT_TRUE(fs::exists(dir_ / "folder"));
  EXPECT_TRUE(fs::exists(dir_ / "keep.txt"));
}

TEST_F(PathFilesTest, DrivesExeFolderAndDiscFolders) {
  char drives[64];
  int len = PathGetDrives(sizeof drives, drives);
  EXPECT_EQ(std::string(drives, static_cast<size_t>(len)), std::string("C:\\\0", 4));
  fs::create_directories(dir_ / "disc2" / "Movies");
  datakit::WriteText(dir_ / "disc2" / "Movies" / "intro.wve", "w");
  FilesSetCdFolder(2, (dir_ / "disc2").c_str());
  len = PathGetDrives(sizeof drives, drives);
  EXPECT_EQ(std::string(drives, static_cast<size_t>(len)), std::string("C:\\\0E:\\\0", 8));
  EXPECT_TRUE(FilesDriveIsCdrom('E'));
  EXPECT_FALSE(FilesDriveIsCdrom('D'));
  EXPECT_EQ(PathFileExists("E:\\MOVIES\\INTRO.WVE"), 1);
  EXPECT_EQ(PathFileExists("<CD2>\\movies\\intro.wve"), 1);

  char exe[kPathMax];
  ASSERT_EQ(PathGetExeFolder(exe, sizeof exe), 1);
  EXPECT_EQ(std::strncmp(exe, "C:\\", 3), 0);
  EXPECT_EQ(exe[std::strlen(exe) - 1], '\\');
  EXPECT_EQ(PathGetExeFolder(exe, 3), 0);
}

// Look-ups without regard to case read a folder once and follow what the program makes,
// renames and deletes there; what another program does is found by reading it again.
TEST_F(PathFilesTest, CaseFoldedLookupsFollowMadeRenamedAndDeletedFiles) {
  datakit::WriteText(dir_ / "data" / "Alpha.txt", "a");
  datakit::WriteText(dir_ / "data" / "fOO", "1");
  datakit::WriteText(dir_ / "data" / "Foo", "2");
  auto host = [](const char* path) { return FilesHostPath(path, true); };
  EXPECT_EQ(host("DATA\\ALPHA.TXT"), "data/Alpha.txt");
  const uint64_t reads = FilesListingReads();
  EXPECT_EQ(host("DATA\\FOO"), "data/Foo");  // of two spellings, the lower in byte order
  EXPECT_EQ(host("data\\alpha.TXT"), "data/Alpha.txt");
  EXPECT_EQ(FilesListingReads(), reads);  // one listing served them all

  // Made by the program: listed at once (the name was missing from the listing before, which
  // read the folder again then).
  ASSERT_TRUE(FilesWriteWhole("DATA\\Beta.Txt", "b", 1));
  const uint64_t made = FilesListingReads();
  EXPECT_EQ(host("data\\BETA.TXT"), "data/Beta.Txt");
  ASSERT_TRUE(FilesRename("data/Beta.Txt", "data/Gamma.txt"));
  EXPECT_EQ(host("DATA\\GAMMA.TXT"), "data/Gamma.txt");
  EXPECT_EQ(FilesListingReads(), made);
  EXPECT_EQ(host("DATA\\BETA.TXT"), "");
  ASSERT_TRUE(FilesDelete("data\\GAMMA.TXT"));
  EXPECT_EQ(host("data\\gamma.txt"), "");
  EXPECT_FALSE(fs::exists(dir_ / "data" / "Gamma.txt"));

  // Another program's changes: a new file is found, a removed spelling gives way to another.
  datakit::WriteText(dir_ / "data" / "Delta.txt", "d");
  EXPECT_EQ(host("DATA\\DELTA.TXT"), "data/Delta.txt");
  fs::remove(dir_ / "data" / "Alpha.txt");
  datakit::WriteText(dir_ / "data" / "ALPHA.TXT", "A");
  EXPECT_EQ(host("data\\alpha.txt"), "data/ALPHA.TXT");
  fs::remove(dir_ / "data" / "Foo");
  EXPECT_EQ(host("Data\\foo"), "data/fOO");
  // Files written through a path the look-up resolved keep their folder's listing whole.
  ASSERT_TRUE(FilesWriteWhole("DATA\\delta.txt", "e", 1));  // the existing file, rewritten
  EXPECT_EQ(host("DATA\\DELTA.TXT"), "data/Delta.txt");
  EXPECT_EQ(FilesDelete("DATA\\DELTA.TXT"), true);
  EXPECT_EQ(host("DATA\\DELTA.TXT"), "");

  // A folder last changed long ago is read once for finds and for names it lacks; a file
  // another program makes there changes its time, and the next find and look-up see it.
  fs::last_write_time(dir_ / "data", fs::file_time_type::clock::now() - std::chrono::hours(1));
  std::vector<FileFindEntry> found;
  ASSERT_TRUE(FilesFind("DATA\\*.TXT", found));
  const uint64_t settled = FilesListingReads();
  ASSERT_TRUE(FilesFind("data\\*", found));
  EXPECT_EQ(found.size(), 2u);  // ALPHA.TXT, fOO
  EXPECT_EQ(host("DATA\\MISSING.TXT"), "");
  EXPECT_EQ(FilesListingReads(), settled);
  datakit::WriteText(dir_ / "data" / "Epsilon.txt", "e");
  ASSERT_TRUE(FilesFind("DATA\\*.txt", found));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1].name, "Epsilon.txt");
  EXPECT_EQ(found[1].size, 1u);
  EXPECT_EQ(host("data\\EPSILON.TXT"), "data/Epsilon.txt");
}

}  // namespace
