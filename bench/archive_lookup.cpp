// Finding a file by its bare name among the members of mounted archives, and loading a small
// member.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/mem.h"
#include "app/res.h"
#include "datakit/lib/archive.h"

namespace {

// Times two operations on one mounted archive of generated members: finding a node by bare name,
// and loading a small member then freeing it. Both benchmarks call TheWorld first, which on its
// first call writes the archive to a per-process temporary folder and mounts it. That state is
// then shared until the program exits.
constexpr int kMembers = 5000;

std::string MemberName(int i) {
  char name[32];
  // Index 1234 gives "tile1234_m.q5t", since 1234 % 26 is 12, the letter m.
  std::snprintf(name, sizeof name, "tile%04d_%c.q5t", i, 'a' + i % 26);
  return name;
}

struct World {
  World() {
    dir = std::filesystem::temp_directory_path() / ("kq7-bench-archive-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<datakit::ArchiveMember> members;
    for (int i = 0; i < kMembers; ++i)
      members.push_back({MemberName(i), datakit::Bytes("member " + std::to_string(i) + " data"), false});
    datakit::WriteArchive(dir / "bench.sqi", members);
    // The mount below uses a relative name, so the working directory must change first.
    std::filesystem::current_path(dir);
    MemInit();
    ResMount("bench.sqi");
  }
  ~World() {
    ResShutdown();
    MemShutdown();
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
};

World& TheWorld() {
  static World world;
  return world;
}

void BM_FindByBareName(benchmark::State& state) {
  TheWorld();
  std::vector<ResFindCursor> cursors(256);
  // The stride of 19 spreads the names over the archive; the last index, 255 * 19 = 4845, stays
  // below kMembers.
  for (int i = 0; i < 256; ++i) std::snprintf(cursors[i].name, sizeof cursors[i].name, "%s", MemberName(i * 19).c_str());
  size_t i = 0;
  for (auto _ : state) {
    FileNode* node = ResFindNode(&cursors[i++ & 255]);
    benchmark::DoNotOptimize(node);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindByBareName);

void BM_LoadSmallMember(benchmark::State& state) {
  TheWorld();
  std::string name = MemberName(1234);
  for (auto _ : state) {
    uint32_t size = 0;
    void* data = ResLoadFile(name.c_str(), &size, nullptr, 0);
    benchmark::DoNotOptimize(data);
    // Freed on each pass, so loaded copies don't pile up over the run.
    PoolFree(data);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadSmallMember);

}  // namespace
