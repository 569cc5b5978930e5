// Shared set-up of the audio library's tests: the memory service opened with small heaps,
// files in a fresh folder, and name pairs.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qavlen/qavlen.h"
#include "support/tempdir.h"

namespace qavtest {

namespace fs = std::filesystem;

inline NamePair Pair(const std::string& file, const std::string& record = "") {
  NamePair p{};
  std::strncpy(p.file, file.c_str(), sizeof p.file - 1);
  std::strncpy(p.record, record.c_str(), sizeof p.record - 1);
  return p;
}

inline void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline IffContext Context(const fs::path& path) {
  IffContext ctx{};
  std::strncpy(ctx.name, path.string().c_str(), sizeof ctx.name - 1);
  return ctx;
}

// Opens MEM with heaps of the given sizes (and directory slots) for one test, and closes it
// again with the preferences back at their defaults.
class MemTest : public ::testing::Test {
 protected:
  void OpenMem(uint32_t fixedBytes, uint32_t variableBytes, uint32_t slots = 64) {
    ASSERT_EQ(QAVLEN_SetPref(100, slots), QAVLEN_OK);
    ASSERT_EQ(QAVLEN_SetPref(101, fixedBytes), QAVLEN_OK);
    ASSERT_EQ(QAVLEN_SetPref(102, variableBytes), QAVLEN_OK);
    ASSERT_EQ(QAVLEN_OpenMEMServices(), QAVLEN_OK);
  }
  void SetUp() override {
    dir_ = testsupport::UniqueTempDir("qavlen");
    OpenMem(4096, 65536);
  }
  void TearDown() override {
    QAVLEN_CloseMEMServices();
    QAVLEN_SetPref(100, 512);
    QAVLEN_SetPref(101, 131072);
    QAVLEN_SetPref(102, 131072);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

}  // namespace qavtest
