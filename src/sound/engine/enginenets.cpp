// Building the engine and wind networks in the audio library, and the operations on a built one.
#include "sound/engine/enginenets.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>


namespace {

// Builds sound networks from static descriptions and operates a built one through its handle.
// Build loads the waves and resources, makes the shared voice request, hands the object and net
// lists to the audio library, and then sets loops, named inputs, volume and pan. The handle
// reaches the caller only if each of these steps worked. Later operations either send a named
// input or ask the network for its driver's voice and act on that voice. Library error codes are
// passed up unchanged, with 0 meaning success.
constexpr uint32_t kPistonWaves[] = {19, 21, 23, 25, 37, 39, 41, 43, 50};
constexpr uint32_t kPistonResources[] = {5, 7, 10, 12, 17, 35, 31, 49, 54, 57, 29, 47, 3, 4, 18, 36};
// These are object indices, like the wave and resource lists. A loop object sits one place after
// its wave, here 51 after wave 50, so the eight ignition and compression waves are not looped.
constexpr uint32_t kPistonLoops[] = {51};
constexpr uint32_t kJetWaves[] = {4, 12, 14, 16, 18, 29};
constexpr uint32_t kJetResources[] = {8, 11, 22, 25, 28, 33, 36, 40, 38, 3};
constexpr uint32_t kJetLoops[] = {5, 13, 15, 17, 19, 30};
constexpr uint32_t kWindWaves[] = {6, 20, 28};
constexpr uint32_t kWindResources[] = {10, 12, 16, 18, 24, 27, 32, 35, 4, 5, 13, 19};
constexpr uint32_t kWindLoops[] = {7, 21, 29};
// The order counts: Build sends the first namedBefore names ahead of setting the voice's volume
// and pan, and the others afterwards. For the engines that puts RPM first.
const char* const kEngineNamed[] = {"RPM", "DAMAGE", "TORQUE"};
const char* const kWindNamed[] = {"AIRSPEED", "TURBULENCE", "FLAPS", "DIVE"};

template <class T, size_t N>
constexpr uint32_t Count(const T (&)[N]) {
  return N;
}

// The piston records chosen per aircraft: the three envelopes by engine family, the waves by
// aircraft.
const char* const kPistonAircraft[6] = {"BF109", "FW190", "P38", "P47", "P51", "SPITFIRE"};
// The table is built on the first call and not changed afterwards, so the returned pointers stay
// valid. It has 61 entries per variant: variant 3 and object 10 lead to entry 193, RPM2.ENV. There
// is no range check here; EngineSoundRecord makes sure that variant is below 6 and object below
// 61. An empty entry comes back as null.
const char* PistonVariantRecord(uint32_t variant, uint32_t object) {
  static std::vector<std::string> names = [] {
    std::vector<std::string> out(6 * 61);
    const char* const waves[9][2] = {{"IGNITION1_", ""}, {"IGNITION2_", ""}, {"IGNITION3_", ""}, {"IGNITION4_", ""},
                                     {"COMPRESS1_", ""}, {"COMPRESS2_", ""}, {"COMPRESS3_", ""}, {"COMPRESS4_", ""},
                                     {"LOOP_", ""}};
    for (uint32_t v = 0; v < 6; v++) {
      // Variants 0 to 2 share family 3, variant 3 uses family 2, and variants 4 and 5 use family
      // 1.
      const char* family = v <= 2 ? "3" : v == 3 ? "2" : "1";
      out[v * 61 + 10] = std::string("RPM") + family + ".ENV";
      out[v * 61 + 17] = std::string("IGN-RPM") + family + ".ENV";
      out[v * 61 + 35] = std::string("CMP-RPM") + family + ".ENV";
      // Row i of waves belongs to object kPistonWaves[i], so both lists must keep the same order.
      // For variant 0 and i = 0, object 19 becomes IGNITION1_BF109EXT.WAV.
      for (uint32_t i = 0; i < 9; i++) {
        // The Spitfire's propeller loop is the one wave with the short family name.
        const char* aircraft = (i == 8 && v == 5) ? "SPIT" : kPistonAircraft[v];
        out[v * 61 + kPistonWaves[i]] = std::string(waves[i][0]) + aircraft + "EXT.WAV";
      }
    }
    return out;
  }();
  const std::string& n = names[variant * 61 + object];
  return n.empty() ? nullptr : n.c_str();
}

// A library memory buffer with its lock state. There is no destructor, so each way out of Build
// after a successful Alloc has to call Release.
struct Buffer {
  uint32_t handle = 0;
  bool locked = false;
  void* address = nullptr;
  uint32_t Alloc(uint32_t size) { return QAVLEN_AllocMEMBuffer(nullptr, 3, size, nullptr, &handle); }
  uint32_t Lock() {
    uint32_t rc = QAVLEN_LockMEMBuffer(nullptr, handle, 2, &address);
    locked = rc == 0;
    return rc;
  }
  // Unlocks before freeing, and only if Lock succeeded. Clearing the handle makes a second call
  // harmless.
  void Release() {
    if (!handle) return;
    if (locked) QAVLEN_UnlockMEMBuffer(nullptr, handle, 2);
    QAVLEN_FreeMEMBuffer(nullptr, handle);
    handle = 0;
    locked = false;
  }
};

uint32_t SendNamed(uint32_t network, const char* name, uint32_t value) {
  LnkNamedValue v{};
  // The value was zeroed and the copy stops one byte short, so a long name is cut but still
  // terminated.
  std::strncpy(v.name, name, sizeof v.name - 1);
  v.value = value;
  return QAVLEN_SendLNKNetwork(LNKCMD_SETNAMED, &v, network);
}

uint32_t VoiceOf(uint32_t network, uint32_t driver, uint16_t* voice) {
  return QAVLEN_SendLNKNetFunc(LNKCMD_GETVOICE, voice, network, driver);
}

// The fields around the group name take 56 bytes, which leaves 32 for the group. A change to
// either must be matched here, as PutVoiceSpec does not check for overrun.
constexpr uint32_t kVoiceSpecBytes = 88;

// The voice request as the library stores it: its fields in order, little-endian.
void PutVoiceSpec(uint8_t* out, const DoVoiceSpec& v) {
  std::memset(out, 0, kVoiceSpecBytes);
  size_t at = 0;
  // Writes the low byte first whatever the host's byte order, and keeps the layout independent of
  // compiler padding. The value 0x0102 in two bytes becomes 02 01.
  auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++) out[at++] = static_cast<uint8_t>(value >> (8 * i));
  };
  put(v.voice, 2), put(0, 2), put(v.is3D, 4), put(v.isStatic, 4), put(v.user, 4);
  std::memcpy(out + at, v.group, sizeof v.group);
  at += sizeof v.group;
  put(v.priority, 4), put(v.minimumPriority, 4), put(v.decay, 4), put(v.volumeWeight, 4);
  put(static_cast<uint32_t>(v.volume), 4), put(v.frequency, 4), put(static_cast<uint32_t>(v.pan), 4);
  put(v.instanceLimit, 2), put(0, 2), put(v.keepOpen, 4), put(v.reuse, 4);
}

// The voice request buffer: made and filled once, shared by every network of its kind.
uint32_t MakeRequest(const char* name) {
  NamePair pair{};
  std::strncpy(pair.file, name, sizeof pair.file - 1);
  uint32_t handle = 0;
  // A buffer found under this name was already filled by an earlier build, so there is nothing
  // left to do. It is not freed with a network, since others may still refer to it.
  if (QAVLEN_GetMEMHandle(&pair, &handle) == 0) return 0;
  if (uint32_t rc = QAVLEN_AllocMEMBuffer(&pair, 2, kVoiceSpecBytes, nullptr, &handle)) return rc;
  void* at = nullptr;
  if (uint32_t rc = QAVLEN_LockMEMBuffer(&pair, handle, 2, &at)) {
    QAVLEN_FreeMEMBuffer(&pair, handle);  // a later build makes it anew
    return rc;
  }
  DoVoiceSpec voiceSpec{};
  std::strncpy(voiceSpec.group, QAVLEN_NOGROUP, sizeof voiceSpec.group - 1);
  voiceSpec.priority = voiceSpec.minimumPriority = 0xFFFFFFFFu;
  voiceSpec.keepOpen = 1;
  PutVoiceSpec(static_cast<uint8_t*>(at), voiceSpec);
  QAVLEN_UnlockMEMBuffer(&pair, handle, 2);
  return 0;
}

uint32_t Build(uint32_t* network, const char* libraryPath, uint32_t variant, const EngineSoundDescription& d) {
  if (!network || !libraryPath) return QAVLEN_ERR_INVALID_ARGUMENT;
  // A path that does not fit a name field is refused: cut short it would name another file.
  if (std::strlen(libraryPath) > 63) return QAVLEN_ERR_LNK_NAME;
  // Names an object as the pair of library path and record. The record stays empty if
  // EngineSoundRecord has none for this object and variant.
  auto pairOf = [&](uint32_t object, NamePair* pair) {
    std::memset(pair, 0, sizeof *pair);
    std::strncpy(pair->file, libraryPath, sizeof pair->file - 1);
    const char* record = EngineSoundRecord(d, variant, object);
    if (record) std::strncpy(pair->record, record, sizeof pair->record - 1);
  };
  NamePair pair;
  for (uint32_t i = 0; i < d.waveCount; i++) {
    pairOf(d.waves[i], &pair);
    if (uint32_t rc = QAVLEN_LoadDOWave(&pair, 3, nullptr)) return rc;
  }
  for (uint32_t i = 0; i < d.resourceCount; i++) {
    pairOf(d.resources[i], &pair);
    uint32_t handle = 0;
    // A resource already in memory is not loaded again, so a second engine can use what the first
    // one brought in.
    if (QAVLEN_GetMEMHandle(&pair, &handle) == 0) continue;
    if (uint32_t rc = QAVLEN_LoadResource(&pair, 3, nullptr, &handle)) return rc;
  }
  // Must come before the network is created, because the object list refers to the request by this
  // same name.
  if (uint32_t rc = MakeRequest(d.objects[d.requestObject].a)) return rc;
  Buffer objects, nets;
  if (uint32_t rc = objects.Alloc(4 + (d.objectCount + 1) * sizeof(LnkObjectRecord))) return rc;
  if (uint32_t rc = objects.Lock()) {
    objects.Release();
    return rc;
  }
  // The list is a 4-byte count followed by the records, so record i begins at 4 + i * sizeof r.
  // The net list has the same shape.
  auto* list = static_cast<uint8_t*>(objects.address);
  std::memcpy(list, &d.objectCount, 4);
  for (uint32_t i = 0; i < d.objectCount; i++) {
    LnkObjectRecord r{};
    r.kind = d.objects[i].kind;
    std::strncpy(r.a, d.objects[i].a, sizeof r.a - 1);
    std::strncpy(r.b, d.objects[i].b, sizeof r.b - 1);
    // Resource and constant objects get the same path and record as the loading loops above, so
    // the library can find them. The request object keeps its own name, as it does not come from
    // the archive.
    const bool listed = (r.kind == LNKOBJ_RESOURCE || r.kind == LNKOBJ_CONSTVALUE) && i != d.requestObject;
    if (listed) {
      pairOf(i, &pair);
      std::strncpy(r.a, pair.file, sizeof r.a - 1);
      std::strncpy(r.b, pair.record, sizeof r.b - 1);
    }
    std::memcpy(list + 4 + i * sizeof r, &r, sizeof r);
  }
  if (uint32_t rc = nets.Alloc(4 + (d.netCount + 1) * sizeof(LnkNetRecord))) {
    objects.Release();
    return rc;
  }
  if (uint32_t rc = nets.Lock()) {
    nets.Release();
    objects.Release();
    return rc;
  }
  auto* netList = static_cast<uint8_t*>(nets.address);
  std::memcpy(netList, &d.netCount, 4);
  std::memcpy(netList + 4, d.nets, d.netCount * sizeof(LnkNetRecord));
  uint32_t handle = 0;
  uint32_t rc = QAVLEN_CreateLNKNetwork(static_cast<const LnkObjectList*>(objects.address),
                                        static_cast<const LnkNetList*>(nets.address), &handle);
  if (rc == 0) {
    rc = QAVLEN_InitLNKNetwork(handle);
    // A network that failed to initialise is destroyed without a shutdown; after a successful
    // initialisation the failure path below does both.
    if (rc) QAVLEN_DestroyLNKNetwork(handle);
  }
  // Reached on success and failure alike; the lists are not needed once creation and
  // initialisation have returned.
  nets.Release();
  objects.Release();
  if (rc) return rc;
  uint32_t one = 1;
  // Each step from here on runs only while rc is 0, so the first error skips the others and ends
  // in the common teardown.
  for (uint32_t i = 0; i < d.loopCount && rc == 0; i++) rc = QAVLEN_SendLNKNetFunc(LNKCMD_SETLOOPING, &one, handle, d.loops[i]);
  for (uint32_t i = 0; i < d.namedBefore && rc == 0; i++) rc = SendNamed(handle, d.named[i], 0);
  uint16_t voice = 0xFFFF;
  if (rc == 0) rc = VoiceOf(handle, d.driver, &voice);
  if (rc == 0) rc = QAVLEN_SetMIXVoiceVolume(voice, 0);
  if (rc == 0) rc = VoiceOf(handle, d.driver, &voice);
  if (rc == 0) rc = QAVLEN_SetMIXVoicePan(voice, 0);
  for (uint32_t i = d.namedBefore; i < d.namedCount && rc == 0; i++) rc = SendNamed(handle, d.named[i], 0);
  // The caller's handle is untouched on failure. EngineSoundBuildPlayer relies on this: it zeroes
  // the handles first, and a failed network stays 0.
  if (rc) {
    QAVLEN_ShutDownLNKNetwork(handle);
    QAVLEN_DestroyLNKNetwork(handle);
    return rc;
  }
  *network = handle;
  return 0;
}

// Tells the two engine kinds apart by the object count in the network's own block: the jet's count
// selects the jet driver and any other the piston driver. The two counts must therefore stay
// different, and a wind handle must not come through here, as it would be taken for a piston
// engine.
uint32_t EngineDriver(uint32_t network, uint32_t* driver) {
  void* at = nullptr;
  if (uint32_t rc = QAVLEN_LockMEMBuffer(nullptr, network, 0, &at)) return rc;
  const uint32_t count = static_cast<const LnkNetworkBlock*>(at)->objectCount;
  if (uint32_t rc = QAVLEN_UnlockMEMBuffer(nullptr, network, 0)) return rc;
  *driver = count == kJetObjectCount ? kJetDriver : kPistonDriver;
  return 0;
}

// The voice is set to 0xFFFF first, the value the slot walks treat as no voice, so a failed lookup
// does not leave an old number behind.
uint32_t Start(uint32_t network, uint32_t driver, uint16_t* voice) {
  *voice = 0xFFFF;
  if (uint32_t rc = VoiceOf(network, driver, voice)) return rc;
  return QAVLEN_StartDOVoice(*voice, 1);
}

uint32_t Stop(uint32_t network, uint32_t driver) {
  uint16_t voice = 0xFFFF;
  if (uint32_t rc = VoiceOf(network, driver, &voice)) return rc;
  return QAVLEN_StopDOVoice(voice);
}

// The voice is asked for on each call rather than remembered, so callers need to keep only the
// network handle.
uint32_t Volume(uint32_t network, uint32_t driver, int32_t volume) {
  uint16_t voice = 0xFFFF;
  if (uint32_t rc = VoiceOf(network, driver, &voice)) return rc;
  return QAVLEN_SetMIXVoiceVolume(voice, volume);
}

uint32_t Pan(uint32_t network, uint32_t driver, int32_t pan) {
  uint16_t voice = 0xFFFF;
  if (uint32_t rc = VoiceOf(network, driver, &voice)) return rc;
  return QAVLEN_SetMIXVoicePan(voice, pan);
}

}  // namespace

// The 61 objects must match the stride of the table in PistonVariantRecord. The request object is
// the last one, index 60; the closing 1 and 3 mean one named input before volume and pan, and
// three in all.
const EngineSoundDescription PistonDescription = {
    PistonObjects, 61, PistonNets, 82, kPistonWaves, Count(kPistonWaves), kPistonResources, Count(kPistonResources),
    kPistonLoops,  Count(kPistonLoops), 60, kPistonDriver, kEngineNamed, 1, 3};
const EngineSoundDescription JetDescription = {
    JetObjects, 44, JetNets, 59, kJetWaves, Count(kJetWaves), kJetResources, Count(kJetResources),
    kJetLoops,  Count(kJetLoops), 43, kJetDriver, kEngineNamed, 1, 3};
// Here all four named inputs are sent before volume and pan, so the second sending loop in Build
// does nothing.
const EngineSoundDescription WindDescription = {
    WindObjects, 39, WindNets, 48, kWindWaves, Count(kWindWaves), kWindResources, Count(kWindResources),
    kWindLoops,  Count(kWindLoops), 38, kWindDriver, kWindNamed, 4, 4};

// Any variant other than the jet gets the piston description, even one out of range;
// EngineSoundBuildNetwork rejects those beforehand.
const EngineSoundDescription& EngineSoundDescriptionOf(uint32_t variant) {
  return variant == kEngineVariantJet ? JetDescription : PistonDescription;
}

const char* EngineSoundRecord(const EngineSoundDescription& d, uint32_t variant, uint32_t object) {
  if (object >= d.objectCount || object == d.requestObject) return nullptr;
  const EngineObjectDescription& o = d.objects[object];
  if (o.kind != LNKOBJ_RESOURCE && o.kind != LNKOBJ_CONSTVALUE) return nullptr;
  // A record fixed in the description wins over one chosen by aircraft.
  if (o.record && *o.record) return o.record;
  // The test compares addresses, so the choice by aircraft works with PistonDescription itself and
  // not with a copy of it.
  if (&d == &PistonDescription && variant < 6) return PistonVariantRecord(variant, object);
  return nullptr;
}

uint32_t EngineSoundBuildNetwork(uint32_t* network, const char* libraryPath, uint32_t variant) {
  if (variant >= kEngineVariantCount) return QAVLEN_ERR_INVALID_ARGUMENT;
  return Build(network, libraryPath, variant, EngineSoundDescriptionOf(variant));
}

uint32_t WindSoundBuildNetwork(uint32_t* network, const char* libraryPath) {
  return Build(network, libraryPath, 0, WindDescription);
}

uint32_t EngineSoundDestroy(uint32_t network) {
  // If the shutdown fails, the network is not destroyed and the error goes back to the caller.
  if (uint32_t rc = QAVLEN_ShutDownLNKNetwork(network)) return rc;
  return QAVLEN_DestroyLNKNetwork(network);
}

uint32_t EngineSoundDriverVoice(uint32_t network, uint16_t* voice) {
  uint32_t driver = 0;
  if (uint32_t rc = EngineDriver(network, &driver)) return rc;
  return VoiceOf(network, driver, voice);
}

// Expands to several statements ending in a return, so it has to be the last thing in a function
// that has a parameter called network.
#define ENGINE_DRIVER_OP(call)                                  \
  uint32_t driver = 0;                                          \
  if (uint32_t rc = EngineDriver(network, &driver)) return rc; \
  return call

uint32_t EngineSoundStart(uint32_t network, uint16_t* voice) {
  *voice = 0xFFFF;
  ENGINE_DRIVER_OP(Start(network, driver, voice));
}
uint32_t EngineSoundStop(uint32_t network) { ENGINE_DRIVER_OP(Stop(network, driver)); }
uint32_t EngineSoundSetVolume(uint32_t network, int32_t volume) { ENGINE_DRIVER_OP(Volume(network, driver, volume)); }
uint32_t EngineSoundSetPan(uint32_t network, int32_t pan) { ENGINE_DRIVER_OP(Pan(network, driver, pan)); }
#undef ENGINE_DRIVER_OP
// The value is 16.16 fixed point, as EngineSoundToFixed makes it; the other named inputs take the
// same form.
uint32_t EngineSoundSetRpm(uint32_t network, uint32_t value) { return SendNamed(network, "RPM", value); }
uint32_t EngineSoundSetDamage(uint32_t network, uint32_t value) { return SendNamed(network, "DAMAGE", value); }
uint32_t EngineSoundSetTorque(uint32_t network, uint32_t value) { return SendNamed(network, "TORQUE", value); }

// The wind network has one fixed driver, so the wind calls skip the lookup by object count.
uint32_t WindSoundStart(uint32_t network, uint16_t* voice) { return Start(network, kWindDriver, voice); }
uint32_t WindSoundStop(uint32_t network) { return Stop(network, kWindDriver); }
uint32_t WindSoundSetVolume(uint32_t network, int32_t volume) { return Volume(network, kWindDriver, volume); }
uint32_t WindSoundSetPan(uint32_t network, int32_t pan) { return Pan(network, kWindDriver, pan); }
uint32_t WindSoundSetAirspeed(uint32_t network, uint32_t value) { return SendNamed(network, "AIRSPEED", value); }
uint32_t WindSoundSetTurbulence(uint32_t network, uint32_t value) { return SendNamed(network, "TURBULENCE", value); }
uint32_t WindSoundSetFlaps(uint32_t network, uint32_t value) { return SendNamed(network, "FLAPS", value); }
uint32_t WindSoundSetDive(uint32_t network, uint32_t value) { return SendNamed(network, "DIVE", value); }

// Gives a null-terminated list of the record names of all engine variants and the wind, each once,
// in order of first appearance. It is built on the first call and stays valid afterwards.
const char* const* EngineSoundRecordNames() {
  static const std::vector<const char*> names = [] {
    std::vector<const char*> out;
    // Compares text and not pointers: variants 0, 1 and 2 each hold their own copy of RPM3.ENV,
    // which should be listed once.
    std::set<std::string> seen;
    auto add = [&](const EngineSoundDescription& d, uint32_t variant) {
      for (uint32_t o = 0; o < d.objectCount; o++)
        if (const char* r = EngineSoundRecord(d, variant, o))
          if (seen.insert(r).second) out.push_back(r);
    };
    for (uint32_t v = 0; v < kEngineVariantCount; v++) add(EngineSoundDescriptionOf(v), v);
    add(WindDescription, 0);
    out.push_back(nullptr);
    return out;
  }();
  return names.data();
}
