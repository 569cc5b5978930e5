// `datakit check` calls a file in which nothing parses, or whose size does not fit its format,
// an error, and says how much of a cut sound is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "datakit/lib/datakit.h"
#include "datakit/lib/sounds.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// Finds the format by name and runs its checker. An unknown name records a failure besides
// returning false, so a misspelt name can't pass for a file that the checker refused.
bool Check(const char* format, const fs::path& path, std::string* report) {
  for (const auto& f : datakit::Formats())
    if (f.name == format) return f.check(path, *report);
  ADD_FAILURE() << "no format " << format;
  return false;
}

// Bytes that no writer makes: a fixed scramble.
std::vector<uint8_t> Noise(size_t n) {
  std::vector<uint8_t> out(n);
  // The same seed on each call makes the bytes repeat from run to run, and makes Noise(16) the
  // start of Noise(200). The first byte is 220.
  uint32_t x = 12345;
  for (auto& b : out) {
    x = x * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short cycles, so bits 16 to 23 are taken.
    b = static_cast<uint8_t>(x >> 16);
  }
  return out;
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

const datakit::SoundSpec& Sample(const char* name) {
  for (const datakit::SoundSpec& s : datakit::SampleSounds())
    if (s.name == name) return s;
  // The reference returned needs something to refer to, so a missing sample throws. That happens
  // while the case table is built, before a file is written.
  throw std::runtime_error(name);
}

TEST(DatakitCheck, GarbageAndCutFilesAreErrors) {
  const fs::path dir = testsupport::UniqueTempDir("garbage-check");
  struct Case {
    const char* format;
    const char* file;
    std::vector<uint8_t> bytes;
    bool ok;
    const char* mentions;
  } cases[] = {
      {"config", "kq7.ini", Noise(200), false, "nothing in the file is a setting"},
      {"config", "kq7.ini", Bytes("// only a comment\n\n[Sound]\n"), true, "0 keys read"},
      {"config", "kq7.ini", Bytes(".Shadows No\n"), true, "1 keys read"},
      {"preset", "MODE2.PRE", Noise(16), false, "12 bytes long"},
      {"preset", "MODE2.PRE", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0}, true, "constant 2.0000"},
      {"buildings", "demobuildings.dat", Noise(64), false, "not a text file"},
      {"bridges", "bridges.dat", Bytes("Bridges\n"), true, "0 bridges"},
      {"sound", "cut.wav", Cut(datakit::SoundFile(Sample("hit2.wav")), 1500), false, "truncated: 364 of 701 frames"},
      {"sound", "cut.aif", Cut(datakit::SoundFile(Sample("flak.aif")), 2000), false, "truncated: 486 of 901 frames"},
      {"sound", "whole.aif", datakit::SoundFile(Sample("flak.aif")), true, "901 frames"},
  };
  // A case tests both the verdict and the wording, so an accepted file must also report what was
  // read from it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path path = dir / c.file;
    datakit::WriteFile(path, c.bytes.data(), c.bytes.size());
    std::string report;
    EXPECT_EQ(Check(c.format, path, &report), c.ok) << report;
    EXPECT_NE(report.find(c.mentions), std::string::npos) << report;
  }
  // Failed EXPECTs don't end the test, so the folder is removed after them too.
  fs::remove_all(dir);
}

}  // namespace
