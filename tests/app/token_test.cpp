/*
 * Tests the tokenizer, which cuts one line at whitespace, delimiters, quotes and comments, and the
 * token file on top of it, which feeds it line by line. A file is read in plain mode, straight
 * from its path, or in resource mode, by its bare name after mounting; several tests run both and
 * expect the same tokens. The fixture starts memory first, then the resource system whose pool
 * supplies the line buffers, and ends them in reverse order.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/mem.h"
#include "app/res.h"
#include "app/token.h"
#include "platform/files.h"
#include "datakit/lib/datakit.h"
#include "support/tempdir.h"
#include "datakit/lib/textcfg.h"

namespace fs = std::filesystem;

namespace {

using Tokens = std::vector<std::string>;

// Every token of one line, as TokenFileNextToken hands them out.
Tokens LineTokens(Tokenizer& t, const char* line) {
  Tokens out;
  TokenizerSetLine(&t, line);
  char token[kTokenSize];
  for (;;) {
    int32_t r = TokenizerNext(&t, token);
    // A negative result can still carry the last token of the line, and a result of 0 or more can
    // carry an empty token from a pair of quotes. So an empty token is dropped only when the
    // result is negative too: "" abc gives two tokens, a blank line none.
    if (r >= 0 || token[0]) out.push_back(token);
    if (r < 0) return out;
  }
}

Tokens FileTokens(TokenFile& f) {
  Tokens out;
  char token[kTokenSize];
  while (TokenFileNextToken(&f, token) == 1) out.push_back(token);
  // At the end of the file the buffer must come back empty, so that the previous token is not
  // taken for a new one.
  EXPECT_EQ(token[0], 0);
  return out;
}

Tokens Flatten(const std::vector<Tokens>& lines) {
  Tokens out;
  for (const auto& l : lines) out.insert(out.end(), l.begin(), l.end());
  return out;
}

class TokenFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::UniqueTempDir("token");
    ASSERT_EQ(MemInit(), 1);
    // Creates the resource file system and its "FILM" pool, which the line buffers come from.
    ResMount(FilesWindowsPath((dir_ / "*.none").string()).c_str());
  }
  void TearDown() override {
    ResShutdown();
    MemShutdown();
    fs::remove_all(dir_);
  }

  // Plain mode opens the path itself; resource mode finds the file by its bare name in the
  // resource file system, so the file is mounted first.
  int Open(TokenFile* f, const std::string& path, uint32_t plainMode) {
    if (plainMode) return TokenFileOpen(f, path.c_str(), plainMode);
    fs::path p = path;
    ResMount(FilesWindowsPath(p.string()).c_str());
    return TokenFileOpen(f, p.filename().string().c_str(), plainMode);
  }

  std::string Write(const std::string& name, const std::string& text) {
    fs::path p = dir_ / name;
    datakit::WriteText(p, text);
    return p.string();
  }

  // All tokens of a file read in one mode.
  Tokens Read(const std::string& path, uint32_t plainMode) {
    TokenFile f;
    TokenFileInit(&f, plainMode);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns Tokens.
    EXPECT_EQ(Open(&f, path, plainMode), 1) << path;
    Tokens tokens = FileTokens(f);
    TokenFileDestroy(&f);
    return tokens;
  }

  fs::path dir_;
};

}  // namespace

TEST(Tokenizer, CutsLinesByItsSets) {
  struct Case {
    const char* line;
    const char* addWhitespace;
    const char* addDelimiters;
    bool lineFeedDelimiter;
    Tokens expected;
  } cases[] = {
      {"KEYWORD \"text with  blanks\" // a comment", "", "", false, {"KEYWORD", "text with  blanks"}},
      {"a=1,,2", ",=", "", false, {"a", "1", "2"}},
      {"A B\n", "", "", true, {"A", "B", "\n"}},
      {"a/b", "", "", false, {"a/b"}},
      {"x//y", "", "", false, {"x//y"}},
      {"  last", "", "", false, {"last"}},
      {"last  \t\r\n", "", "", false, {"last"}},
      {"say \"unterminated text\n", "", "", false, {"say", "unterminated text"}},
      {"(a, b)", "", "(),", false, {"(", "a", ",", "b", ")"}},
      {"\"a\"b", "", "", false, {"a", "b"}},
      {"\"\" abc", "", "", false, {"", "abc"}},
      {"\"quoted // not a comment\" x", "", "", false, {"quoted // not a comment", "x"}},
      {"   \t ", "", "", false, {}},
      {"// only a comment", "", "", false, {}},
      {"", "", "", false, {}},
  };
  // Some rows hold a less obvious rule. Two slashes open a comment only where a token would start,
  // so x//y stays whole. A closing quote ends its token, so "a"b gives two. A run of whitespace
  // makes no empty tokens, so a=1,,2 with comma and equals sign added as whitespace gives three.
  for (const auto& c : cases) {
    Tokenizer t;
    TokenizerInit(&t);
    for (const char* p = c.addWhitespace; *p; ++p) TokenizerAddWhitespace(&t, *p);
    for (const char* p = c.addDelimiters; *p; ++p) TokenizerAddDelimiter(&t, *p);
    if (c.lineFeedDelimiter) {
      // The line feed starts out as whitespace; moved to the delimiters, it becomes a token of its
      // own.
      TokenizerRemoveWhitespace(&t, '\n');
      TokenizerAddDelimiter(&t, '\n');
    }
    EXPECT_EQ(LineTokens(t, c.line), c.expected) << c.line;
  }
}

TEST(Tokenizer, LongTokensAreCutToTheBuffer) {
  Tokenizer t;
  TokenizerInit(&t);
  // Both long tokens, one bare and one quoted, exceed the buffer. What does not fit is skipped,
  // not handed out as a further token, so four tokens come back.
  std::string line = std::string(300, 'x') + " next \"" + std::string(400, 'q') + "\" end";
  Tokens got = LineTokens(t, line.c_str());
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], std::string(kTokenSize - 1, 'x'));
  EXPECT_EQ(got[1], "next");
  EXPECT_EQ(got[2], std::string(kTokenSize - 1, 'q'));
  EXPECT_EQ(got[3], "end");

  char small[4];
  TokenizerSetLine(&t, "abcdef gh");
  // Four bytes hold three characters and the terminator, so "abc" is kept and "def" skipped. The
  // next call returns -1 although it delivers "gh", since nothing follows it; only -1 with an
  // empty buffer means that the line is used up.
  EXPECT_GE(TokenizerNext(&t, small, sizeof small), 0);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(TokenizerNext(&t, small, sizeof small), -1);
  EXPECT_STREQ(small, "gh");
  EXPECT_EQ(TokenizerNext(&t, small, sizeof small), -1);  // used up
  EXPECT_STREQ(small, "");
}

TEST(Tokenizer, SetsAreBoundedAndRemovalMovesTheLastCharacter) {
  Tokenizer t;
  TokenizerInit(&t);
  EXPECT_STREQ(t.whitespace, " \t\n\r");
  EXPECT_STREQ(t.delimiters, "");
  TokenizerRemoveWhitespace(&t, ' ');
  // The carriage return, last in the set, takes the place of the removed blank, so the order of
  // the set changes.
  EXPECT_STREQ(t.whitespace, "\r\t\n");
  TokenizerRemoveWhitespace(&t, 'z');  // absent: nothing changes
  EXPECT_STREQ(t.whitespace, "\r\t\n");
  // The sets are zero-terminated strings: 0 cannot be a member, and one place stays reserved for
  // the terminator.
  EXPECT_EQ(TokenizerAddDelimiter(&t, 0), 0);
  for (size_t i = 0; i < kTokenSetSize - 1; ++i) ASSERT_EQ(TokenizerAddDelimiter(&t, static_cast<char>('!' + i % 90)), 1) << i;
  EXPECT_EQ(TokenizerAddDelimiter(&t, '#'), 0);
  EXPECT_EQ(std::strlen(t.delimiters), kTokenSetSize - 1);
  const char* text = "ab\ncd";
  // The result lies past the line feed at index 2; the second line has none, so there it is the
  // terminator at index 5.
  EXPECT_EQ(TextSkipLine(text), text + 3);
  EXPECT_EQ(TextSkipLine(text + 3), text + 5);
}

TEST_F(TokenFiles, BothModesAndBothLineEndsReadTheSame) {
  std::string crlf = datakit::TokenSampleText(), lf;
  for (char c : crlf)
    if (c != '\r') lf += c;
  std::string crlfPath = Write("crlf.tok", crlf), lfPath = Write("lf.tok", lf);
  Tokens expected = Flatten(datakit::TokenSampleLines());
  for (uint32_t plain : {0u, 1u}) {
    EXPECT_EQ(Read(crlfPath, plain), expected) << "plain " << plain;
    EXPECT_EQ(Read(lfPath, plain), expected) << "plain " << plain;
  }
}

TEST_F(TokenFiles, ReadLineSkipsLinesWithoutTokensAndKeepsTheRestOfALine) {
  std::string path = Write("lines.tok", "\n  \n// c\n\"\"\n\"\" after\nlast");
  for (uint32_t plain : {0u, 1u}) {
    TokenFile f;
    TokenFileInit(&f, plain);
    ASSERT_EQ(Open(&f, path, plain), 1);
    // Four lines are skipped, the last of them holding nothing but an empty quoted token. The
    // fifth counts because another token follows its empty one, and position 0 shows that the
    // check has used up none of the line.
    ASSERT_EQ(TokenFileReadLine(&f), 1);
    EXPECT_STREQ(f.tokenizer.line, "\"\" after\n");
    EXPECT_EQ(f.tokenizer.position, 0);
    ASSERT_EQ(TokenFileReadLine(&f), 1);
    EXPECT_STREQ(f.tokenizer.line, "last");
    EXPECT_EQ(TokenFileReadLine(&f), -1);
    TokenFileDestroy(&f);
  }
}

// A line longer than the first line buffer is still one line in both modes: a long comment
// hides everything after it, a long token is cut, and the lines after it read as before.
TEST_F(TokenFiles, OverlongLinesStayWholeInBothModes) {
  // If the line were split at the buffer's end, QuitFlight, SPACE and the semicolon would show up
  // as tokens.
  const std::string comment = "// " + std::string(1000, 'x') + " QuitFlight SPACE ;";
  struct Case {
    std::string text;
    Tokens want;
  } cases[] = {
      {comment + "\nnext", {"next"}},
      {comment + "\r\n" + comment + "\r\nnext", {"next"}},  // the buffer grows once and stays
      {"KEY " + std::string(5000, 'a') + " tail // " + std::string(3000, 'z') + " hidden\n",
       {"KEY", std::string(kTokenSize - 1, 'a'), "tail"}},
      {std::string(1200, 'x') + " tail\r\n\"" + std::string(990, 'y') + "\"\nnext",
       {std::string(kTokenSize - 1, 'x'), "tail", std::string(kTokenSize - 1, 'y'), "next"}},
      {std::string(999, ' ') + "edge", {"edge"}},  // exactly the first buffer, no line feed
      {std::string(998, ' ') + "x\n" + std::string(2047, ' ') + "y", {"x", "y"}},
  };
  int i = 0;
  for (const Case& c : cases) {
    // The increment happens here, so the messages below count from 1: long0.tok is reported as
    // case 1.
    std::string path = Write("long" + std::to_string(i++) + ".tok", c.text);
    EXPECT_EQ(Read(path, 0), c.want) << "resource, case " << i;
    EXPECT_EQ(Read(path, 1), c.want) << "plain, case " << i;
  }
}

TEST_F(TokenFiles, ZeroBytesEndALineAndMissingFilesOpenNothing) {
  static const char image[] = "a\0b\nc";
  TokenFile f;
  TokenFileInit(&f, 0);
  // The block comes from PoolFILM, and after the adoption the test leaves it to the token file.
  // The size omits the literal's terminator: 5 bytes, whose inner zero ends the first line after
  // a.
  void* copy = PoolAlloc(PoolFILM, sizeof image - 1, 0);
  std::memcpy(copy, image, sizeof image - 1);
  ASSERT_EQ(TokenFileAdoptImage(&f, copy, sizeof image - 1), 1);
  EXPECT_EQ(FileTokens(f), (Tokens{"a", "b", "c"}));

  for (uint32_t plain : {0u, 1u}) {
    // This uses f again after the adopted image was read to its end; a failed open must leave
    // nothing to read and still clear the caller's stale buffer.
    EXPECT_EQ(Open(&f, (dir_ / "missing.tok").string(), plain), 0);
    EXPECT_EQ(TokenFileReadLine(&f), -1);
    char token[kTokenSize] = "stale";
    EXPECT_EQ(TokenFileNextToken(&f, token), -1);
    EXPECT_STREQ(token, "");
  }
  TokenFileDestroy(&f);
}

TEST_F(TokenFiles, PlainModeFollowsTheWindowsPathRules) {
  fs::create_directories(dir_ / "Missions");
  std::string path = Write("Missions/Plain.TOK", "KEY value\n");
  std::string windows = FilesWindowsPath(dir_.string());
  // Backslashes, and a name in another case than on disk, find the file as any other file.
  for (const std::string& name : {windows + "\\Missions\\Plain.TOK", windows + "\\MISSIONS\\plain.tok",
                                  (dir_ / "missions" / "PLAIN.tok").string()}) {
    TokenFile f;
    TokenFileInit(&f, 1);
    ASSERT_EQ(TokenFileOpen(&f, name.c_str(), 1), 1) << name;
    EXPECT_EQ(FileTokens(f), (Tokens{"KEY", "value"})) << name;
    TokenFileDestroy(&f);
  }
}

TEST_F(TokenFiles, DataKitTokenFilesRoundTripAndCheck) {
  std::vector<Tokens> lines{{"AIRBASE", "St. Truiden", "ALLIED"}, {"POS", "12.5", "-3"}, {"a//b", "x y"}};
  // "St. Truiden" and "x y" contain blanks, so they come back whole only if the writer quotes
  // them.
  std::string path = Write("written.tok", datakit::TokenText(lines, "\r\n"));
  EXPECT_EQ(Read(path, 0), Flatten(lines));

  // The first format that claims the path decides: a claim by another format, or by none, gives
  // false.
  auto check = [](const std::string& p, std::string& report) {
    for (const auto& f : datakit::Formats())
      if (f.claims && f.claims(p)) return f.name == "token" && f.check(p, report);
    return false;
  };
  std::string report;
  EXPECT_TRUE(check(path, report)) << report;
  // The reader would cut a token of this length and go on; the format check refuses the file and
  // names the line.
  std::string bad = Write("bad.tok", "ok\n" + std::string(1100, 'z') + "\n");
  EXPECT_FALSE(check(bad, report));
  EXPECT_NE(report.find("line 2"), std::string::npos) << report;
}
