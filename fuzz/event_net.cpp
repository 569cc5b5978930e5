// Fuzz target: game events arriving from another player. The input is the byte stream that
// player 1 sends; a small world of the data kit's kinds (a local aircraft, a replica of the
// peer's, a tank, a building, a flight) receives it, polls it and dispatches it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/mem.h"
#include "app/res.h"
#include "datakit/lib/entities.h"
#include "datakit/lib/models_world.h"
#include "fuzz_folder.h"
#include "render/model.h"
#include "world/netdriver.h"
#include "render/visual.h"
#include "world/classes.h"
#include "game/events.h"
#include "world/registry.h"
#include "world/types.h"

namespace {

const uint8_t* Stream;
size_t StreamSize, StreamPos;

void GetMasks(uint32_t* connected, uint32_t* waiting) {
  if (connected) *connected = 2;
  if (waiting) *waiting = StreamPos < StreamSize ? 2 : 0;
}
int PeekSize(int player) { return player == 1 && StreamPos < StreamSize ? Stream[StreamPos] : -1; }
int Receive(int player, void* buffer, int size, int wait) {
  if (player != 1 || size < 0) return -1;
  size_t left = StreamSize - StreamPos;
  if (wait && left < static_cast<size_t>(size)) return 0;
  size_t n = left < static_cast<size_t>(size) ? left : static_cast<size_t>(size);
  std::memcpy(buffer, Stream + StreamPos, n);
  StreamPos += n;
  return static_cast<int>(n);
}
int Send(int, const void*, int length, int) { return length; }
int Broadcast(const void*, int length, int) { return length; }
void ListPlayers(NetPlayerList* out) {
  std::memset(out, 0, sizeof *out);
  out->remoteMask = 2;
  out->count = 2;
}

std::filesystem::path TableDir;

bool Setup(int* argc, char*** argv) {
  TableDir = std::filesystem::temp_directory_path() / ("kq7-fuzz-events-" + std::to_string(getpid()));
  const auto& dir = TableDir;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(TableDir, ignored);
  });
  // The data kit's entity table with its parameter files and the models it names: creating an
  // entity sets up its visuals, which loads its model.
  std::filesystem::create_directories(dir / "DATA");
  for (const auto& [name, text] : datakit::EntityDataFiles()) datakit::WriteText(dir / "DATA" / name, text);
  datakit::WriteEntityModels(dir / "DATA");
  fuzzfolder::Enter(argc, argv, dir);
  MemInit();
  ResMount("DATA\\*.csv");
  ResMountPattern("DATA\\*.flt");
  ResMountPattern("DATA\\*.dat");
  ResMountPattern("DATA\\*.q5d");
  ResMountPattern("DATA\\*.LST");
  return true;
}

Entity* Add(Entity* e, const char* type, uint32_t id, bool remote) {
  e->type = EntityTypeGet(type);
  if (!e->type) __builtin_trap();  // the table must be mounted, or nothing here is tested
  EntitySetupVisual(e, 0);
  e->id = id;
  if (remote) {
    e->flags = kEntityReplica;
    EntityAddRemote(e);
  } else {
    EntityAdd(e, 0, -1);
  }
  return e;
}

}  // namespace

// The table and models are mounted from the current folder, a folder of the target's own.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv) ? 0 : 1; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  Stream = data;
  StreamSize = size;
  StreamPos = 0;
  NetDriver = NetDriverTable{};
  NetDriver.GetMasks = GetMasks;
  NetDriver.PeekSize = PeekSize;
  NetDriver.Receive = Receive;
  NetDriver.Send = Send;
  NetDriver.Broadcast = Broadcast;
  NetDriver.ListPlayers = ListPlayers;

  // The entity types and the models they load stay from one input to the next (reading them
  // again for every input held the target to some twenty inputs a second); the world, its
  // events and its entities are made anew.
  if (!PoolSimNoFree) {
    PoolSimNoFree = PoolCreate(PoolFlagSerialize);
    PoolSimShapeData = PoolCreateFixed(sizeof(Model), 100, 0);
    PoolSimShapeOther = PoolCreate(0);
    ModelCacheForget();
    EntityTypeCacheReset();
  }
  EntityIdBase = 0;
  EntityRegistry();
  EventBusInit();
  Add(EntityNew<Aircraft>(), "P51", 1, false);
  Add(EntityNew<Aircraft>(), "B17", 0x01000001, true);
  Add(EntityNew<GroundVehicle>(), "KINGTIGER", 2, false);
  Add(EntityNew<Structure>(), "CHATEAU", 3, false);
  Add(EntityNew<Structure>(), "FULCMPLX1", 4, false);
  Add(EntityNew<Aggregate>(), "Flight", 0x01000002, true);

  EventPollNetwork();
  EventHandleAll();
  EventPollNetwork();
  EventHandleAll();

  EventBusShutdown();
  EntityRegistryShutdown();
  NetDriver = NetDriverTable{};
  return 0;
}
