// The shared audio library exports its C API and nothing else: the defined names of its
// dynamic symbol table are exactly the functions its public headers mark for export (no C++
// names, no private copies of the program's own functions).
#include <elf.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

fs::path ProgramFolder() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : self.parent_path();
}

fs::path SourceRoot() {
  if (const char* env = std::getenv("KQ7_SOURCE_DIR")) return env;
  fs::path here = __FILE__;  // tests/qavlen/exports_test.cpp, maybe relative to the build folder
  if (here.is_relative()) here = ProgramFolder() / here;
  return here.parent_path().parent_path().parent_path();
}

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Names of the defined global and weak symbols of an ELF64 file's dynamic symbol table.
std::set<std::string> DefinedDynamicSymbols(const std::vector<uint8_t>& elf) {
  std::set<std::string> names;
  Elf64_Ehdr eh;
  if (elf.size() < sizeof eh) return names;
  std::memcpy(&eh, elf.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return names;
  auto section = [&](size_t i) {
    Elf64_Shdr sh{};
    const size_t at = eh.e_shoff + i * sizeof(Elf64_Shdr);
    if (i < eh.e_shnum && at + sizeof sh <= elf.size()) std::memcpy(&sh, elf.data() + at, sizeof sh);
    return sh;
  };
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr sym = section(i);
    if (sym.sh_type != SHT_DYNSYM || sym.sh_entsize != sizeof(Elf64_Sym)) continue;
    const Elf64_Shdr str = section(sym.sh_link);
    for (size_t at = sym.sh_offset; at + sizeof(Elf64_Sym) <= sym.sh_offset + sym.sh_size && at + sizeof(Elf64_Sym) <= elf.size();
         at += sizeof(Elf64_Sym)) {
      Elf64_Sym s;
      std::memcpy(&s, elf.data() + at, sizeof s);
      const int bind = ELF64_ST_BIND(s.st_info);
      if (s.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK) || s.st_name >= str.sh_size) continue;
      const char* name = reinterpret_cast<const char*>(elf.data() + str.sh_offset + s.st_name);
      names.insert(std::string(name, strnlen(name, str.sh_size - s.st_name)));
    }
  }
  return names;
}

// The functions that the public headers mark QAVLEN_EXPORT.
std::set<std::string> DeclaredExports(const fs::path& folder) {
  std::set<std::string> names;
  const std::regex declaration(R"(^QAVLEN_EXPORT\s+[^(]*?\b(\w+)\s*\()");
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".h") continue;
    std::ifstream in(entry.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_search(line, m, declaration)) names.insert(m[1]);
  }
  return names;
}

TEST(Exports, TheSharedLibraryExportsExactlyTheCApi) {
  const fs::path library = ProgramFolder() / "libqavlen.so";
  ASSERT_TRUE(fs::exists(library)) << library;
  const std::set<std::string> exported = DefinedDynamicSymbols(ReadAll(library));
  const std::set<std::string> declared = DeclaredExports(SourceRoot() / "src" / "qavlen");
  ASSERT_GT(declared.size(), 140u);
  for (const std::string& name : exported) {
    EXPECT_TRUE(declared.count(name)) << "exported but not part of the C API: " << name;
    EXPECT_NE(name.rfind("_Z", 0), 0u) << name;
  }
  for (const std::string& name : declared) EXPECT_TRUE(exported.count(name)) << "not exported: " << name;
  for (const char* mine : {"FilesHostPath", "RandomSeed", "MixTimerTick"})
    for (const std::string& name : exported) EXPECT_EQ(name.find(mine), std::string::npos) << name;
}

}  // namespace
