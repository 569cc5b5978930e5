// `datakit screen ref`: the P-51 topic driven by a script as a player would (an entry, the page
// corner twice, Esc, the test flight), its pictures, dump lines and closing line; a bad topic.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "datakit/lib/datakit.h"
#include "datakit/lib/screen.h"
#include "support/sample_world.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// A BMP as read by Load, taken to be uncompressed, 24 bits a pixel and stored bottom row first.
// Sum doesn't check its coordinates, so the size must be known before pixels are read.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;  // the whole file
  size_t offset = 0;
  // Red + green + blue at (x, y), y from the top.
  int Sum(int x, int y) const {
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16,
    // while 800 needs 2400 and takes no padding.
    size_t row = (size_t(width) * 3 + 3) & ~size_t(3);
    // The bottom row comes first in the file, so in a picture 600 high y = 0 is stored row 599.
    const uint8_t* p = bytes.data() + offset + size_t(height - 1 - y) * row + size_t(x) * 3;
    return p[0] + p[1] + p[2];
  }
  // Pixels darker than the page in the rectangle.
  int Dark(int left, int top, int right, int bottom) const {
    // Dark means a channel sum under 200 of at most 765. The right and bottom edges are not
    // counted.
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += Sum(x, y) < 200;
    return n;
  }
};

Picture Load(const fs::path& path) {
  Picture p;
  std::vector<unsigned char> b = datakit::ReadFile(path);
  p.bytes.assign(b.begin(), b.end());
  // Too short for the 14-byte file header and the 40-byte info header: width and height stay 0,
  // which the tests' size check then catches.
  if (p.bytes.size() < 54) return p;
  // Little-endian read. The top byte is widened to unsigned first, since shifting a promoted int
  // by 24 could reach the sign bit.
  auto u32 = [&](size_t at) { return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24); };
  p.offset = u32(10);
  p.width = int(u32(18));
  p.height = int(u32(22));
  return p;
}

class ScreenRefTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::SampleWorldOnce::Write("screen-ref"); }
  static void TearDownTestSuite() { testsupport::SampleWorldOnce::Remove(); }
  void SetUp() override { out = testsupport::UniqueTempDir("screen-ref-out"); }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(out, ec);
  }
  // Keeps the two output streams apart, so that a test can look for a refusal in stderr alone. The
  // words go straight after "ref", with the topic number first, and the output folder comes last.
  int Run(const std::vector<std::string>& words, const std::string& script, std::string* stdoutText,
          std::string* stderrText) {
    fs::path file = out / "script.txt";
    std::ofstream(file) << script;
    std::vector<std::string> args = {"datakit", "screen", "ref"};
    args.insert(args.end(), words.begin(), words.end());
    for (const std::string& a : {std::string("--world"), testsupport::SampleWorldOnce::Folder().string(),
                                 std::string("--script"), file.string(), (out / "shots").string()})
      args.push_back(a);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = datakit::ScreenMain(int(argv.size()), argv.data());
    *stdoutText = testing::internal::GetCapturedStdout();
    *stderrText = testing::internal::GetCapturedStderr();
    return code;
  }
  fs::path out;
};

TEST_F(ScreenRefTest, ThePlayersWalkThroughTheP51Topic) {
  // Each dump reports the state after the step before it: page 2, then page 3, then page 0 of 0
  // once ESC has left the entry. The frame waits let the screen change before a shot or dump.
  const std::string script =
      "@5 shot topic.bmp\n"
      "push Development\n"
      "wait frames 3\n"
      "shot page1.bmp\n"
      "click 784 554\n"
      "wait frames 3\n"
      "shot page2.bmp\n"
      "dump\n"
      "click 784 554\n"
      "wait frames 3\n"
      "shot page3.bmp\n"
      "dump\n"
      "press ESC\n"
      "wait frames 3\n"
      "dump\n"
      "push Test Flight\n";
  std::string o, e;
  ASSERT_EQ(Run({"1"}, script, &o, &e), 0) << e;
  EXPECT_NE(o.find("ref topic 1 entries 5 entry 0 page 2 of 3"), std::string::npos) << o;
  EXPECT_NE(o.find("ref topic 1 entries 5 entry 0 page 3 of 3"), std::string::npos) << o;
  EXPECT_NE(o.find("ref topic 1 entries 5 entry 0 page 0 of 0"), std::string::npos) << o;
  EXPECT_NE(o.find("screen closed, state 4 kind 6"), std::string::npos) << o;
  std::vector<Picture> shots;
  // The order matters: shots[1] to shots[3] are pages 1 to 3, and the loop below compares each
  // picture with the one before it.
  for (const char* name : {"topic.bmp", "page1.bmp", "page2.bmp", "page3.bmp"}) {
    ASSERT_TRUE(fs::exists(out / "shots" / name)) << name;
    shots.push_back(Load(out / "shots" / name));
    // An ASSERT, because the rectangles read below reach x 512 and y 526 and would run past the
    // data of a smaller picture.
    ASSERT_EQ(shots.back().width, 800) << name;
    ASSERT_EQ(shots.back().height, 600) << name;
  }
  // Equal neighbours would mean that a push or a corner click had changed nothing on the screen.
  for (size_t i = 1; i < shots.size(); ++i) EXPECT_NE(shots[i].bytes, shots[i - 1].bytes) << i;
  // Page 1: dark text in the first and the second column, none in the gutters between.
  const Picture& page1 = shots[1];
  EXPECT_GT(page1.Dark(31, 131, 263, 527), 2000);
  EXPECT_GT(page1.Dark(281, 131, 513, 527), 2000);
  // The strip from x 266 to 278 lies between the two columns, so a single dark pixel here means
  // text running out of its column.
  EXPECT_EQ(page1.Dark(266, 131, 279, 527), 0);
  // Page 2: the text column beside the picture, its caption below it.
  EXPECT_GT(shots[2].Dark(31, 131, 263, 527), 1000);
  EXPECT_GT(shots[2].Dark(281, 309, 513, 329), 50);
}

// 12 is the first number past the range of 0 to 11. The script is empty, as the refusal has to
// come from the topic alone.
TEST_F(ScreenRefTest, ATopicOutOfRangeIsRefused) {
  std::string o, e;
  EXPECT_EQ(Run({"12"}, "", &o, &e), 1);
  EXPECT_NE(e.find("0 to 11"), std::string::npos) << e;
}

}  // namespace
