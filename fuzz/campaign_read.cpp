// Fuzz target: the campaign and status file readers over arbitrary files, through the resource
// file system as the campaign list reads them. The first byte chooses the reader and the
// status the campaign is read with.
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/res.h"
#include "datakit/lib/terrain_scene.h"
#include "fuzz_world.h"
#include "missions/campaign.h"

namespace {

datakit::SampleWorldSession* World = nullptr;
std::string CmpPath, CsdPath;

void Open() {
  World = FuzzWorldOpen("fuzz-campaign");
  CmpPath = (datakit::fs::current_path() / "fuzz.cmp").string();
  CsdPath = (datakit::fs::current_path() / "fuzz.csd").string();
  for (const std::string& p : {CmpPath, CsdPath}) {
    if (std::FILE* f = std::fopen(p.c_str(), "wb")) std::fclose(f);
    ResMountPattern(p.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Open();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  bool status = data[0] & 1;
  std::FILE* f = std::fopen((status ? CsdPath : CmpPath).c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  if (status) {
    CampaignReadCsd("fuzz.csd", 0);
  } else {
    CampaignCount = 0;
    CampaignRecords[0].completed = (data[0] >> 1) & 7;
    CampaignRecords[0].branch1Choice = ((data[0] >> 4) & 3) - 1;
    CampaignRecords[0].branch2Choice = (data[0] >> 6) - 1;
    CampaignReadCmp("fuzz.cmp");
  }
  return 0;
}
