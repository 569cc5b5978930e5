// Game sound on the null sink with the manual clock, over a sound library the data kit writes
// (every effect wave, music title, narration and network record; switch01.aif cut to one frame, RotaryKb.aif to 32), in a folder of its own; the game's
// millisecond clock is held by hand.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/clock.h"
#include "app/config.h"
#include "app/mem.h"
#include "app/res.h"
#include "datakit/lib/archive.h"
#include "datakit/lib/datakit.h"
#include "datakit/lib/effectsounds.h"
#include "datakit/lib/sounds.h"
#include "platform/audio.h"
#include "qavlen/mixer/mixoutput.h"
#include "qavlen/timer/tmclock.h"
#include "qavlen/timer/tmservice.h"
#include "render/ticks.h"
#include "sound/effects/sfxeffects.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "sound/soundstate.h"
#include "support/tempdir.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/types.h"

namespace soundtest {

namespace fs = std::filesystem;

inline int64_t& FakeNow() {
  static int64_t now = 0;
  return now;
}
inline int64_t ReadFakeNow() { return FakeNow(); }

// The library's bytes, made once per process.
inline const std::vector<uint8_t>& LibraryBytes() {
  static const std::vector<uint8_t> bytes = [] {
    auto members = datakit::EffectWaveMembers();
    for (auto& [name, data] : members)
      if (name == "switch01.aif" || name == "RotaryKb.aif") {
        datakit::SoundSpec s;
        s.name = name;
        s.kind = datakit::SoundKind::Aiff;
        s.frames = name == "switch01.aif" ? 1 : 32;
        s.rate = 11025;
        data = datakit::SoundFile(s);
      }
    for (auto& record : datakit::MusicWaveMembers()) members.push_back(std::move(record));
    std::set<std::string> have;
    for (const auto& m : members) {
      std::string u = m.first;
      for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      have.insert(u);
    }
    for (auto& record : datakit::EngineRecordMembers(have)) members.push_back(std::move(record));
    return datakit::SoundLibrary(members);
  }();
  return bytes;
}

// A type record per entity kind used by the tests.
inline EntityType* TypeOf(uint32_t classWord, uint32_t subtype) {
  static std::vector<std::unique_ptr<EntityType>> types;
  for (auto& t : types)
    if (t->classWord == classWord && t->subtype == subtype) return t.get();
  auto t = std::make_unique<EntityType>();
  std::memset(t.get(), 0, sizeof(EntityType));
  t->classWord = classWord;
  t->subtype = subtype;
  types.push_back(std::move(t));
  return types.back().get();
}

class SoundTest : public ::testing::Test {
 public:
  enum class Library { Loose, Missing, InArchive };

 protected:
  void SetUp() override { Open(Library::Loose); }

  void Open(Library library) {
    saved_ = fs::current_path();
    dir_ = testsupport::UniqueTempDir("sound");
    fs::create_directories(dir_ / "DATA");
    if (library == Library::Loose) {
      datakit::WriteFile(dir_ / "DATA" / "demo.tzk", LibraryBytes().data(), LibraryBytes().size());
    } else if (library == Library::InArchive) {
      std::vector<uint8_t> small = datakit::SoundLibrary({{"knob01.aif", datakit::EffectWaveFile("knob01.aif")}});
      datakit::WriteArchive(dir_ / "DATA" / "sounds.sqd", {{"demo.tzk", small, false}});
    }
    fs::current_path(dir_);
    MemInit();
    ResMount("DATA\\*.*");
    ConfigSetDefaults();
    ConfigValues.engineSound = 0;
    FakeNow() = 1000000;  // one second in
    TimerSetCounter(ReadFakeNow, 1000000);
    TimerInit();
    FakeNow() += 5000000;
    audio::DeviceDesc desc;
    desc.sink = audio::Sink::Null;
    desc.clock = audio::Clock::Manual;
    MixSetOutputDevice(desc);
    TmSetManualClock(true, 1000);
    SfxEffectTableInit();
    std::memset(&ViewMain, 0, sizeof ViewMain);
    ViewMain.mode = 1;
    ViewedEntity = nullptr;
    PlayerAircraft = nullptr;
    HeadYaw = 0;
    std::memset(&TickTimers.ticks, 0, sizeof TickTimers.ticks);
    started_ = SoundStartup(nullptr);
  }

  void TearDown() override {
    SoundShutdown();
    SoundSetVersionSource(nullptr);
    TmSetManualClock(false, 0);
    audio::DeviceDesc card;
    card.sink = audio::Sink::Card;
    card.clock = audio::Clock::RealTime;
    MixSetOutputDevice(card);
    PlayerAircraft = nullptr;
    ViewedEntity = nullptr;
    TimerSetCounter(nullptr, 0);
    ResShutdown();
    MemShutdown();
    fs::current_path(saved_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void AdvanceMs(uint32_t ms) { FakeNow() += int64_t(ms) * 1000; }

  // Plays the output on for `ms` milliseconds, in service passes of 10 ms; the mean square of
  // the samples mixed meanwhile, on the 16-bit scale.
  double PlayOn(uint32_t ms) {
    double sum = 0;
    size_t count = 0;
    for (uint32_t t = 0; t < ms; t += 10) {
      libraryMs_ += 10;
      TmSetManualClock(true, libraryMs_);
      if (audio::Device* d = MixOutputDevice()) {
        audio::DeviceAdvance(d, 221);
        const std::vector<uint8_t> bytes = audio::DeviceTakeCapture(d);
        const bool wide = audio::DevicePrimaryFormat(d).bits == 16;
        for (size_t i = 0; i + (wide ? 1 : 0) < bytes.size(); i += wide ? 2 : 1, count++) {
          const double v = wide ? int16_t(bytes[i] | bytes[i + 1] << 8) : (int(bytes[i]) - 128) * 256;
          sum += v * v;
        }
      }
      TmServicePass();
    }
    return count ? sum / double(count) : 0;
  }

  // Plays the output on in steps of 10 ms until `done` holds; false when it still does not after
  // `wallSeconds` of real time. The library's own service thread runs passes of its own beside
  // these (a pass here waits for one of its own in progress), so an event may come a pass
  // earlier than the count of passes says: a test waits for the event.
  bool PlayOnUntil(const std::function<bool()>& done, double wallSeconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      PlayOn(10);
    }
    return true;
  }

  // The slot of a voice in use for the id, or null.
  SfxVoiceSlot* SlotOf(uint32_t id, const Entity* owner) {
    for (int i = 0; i < SfxManager.slotCount; i++) {
      SfxVoiceSlot* s = &SfxManager.slots[i];
      if (s->inUse && s->effectId == id && s->owner == owner) return s;
    }
    return nullptr;
  }

  template <class T>
  std::unique_ptr<T> Make(uint32_t classWord, uint32_t subtype, float x = 0, float y = 0, float z = 0) {
    auto e = std::make_unique<T>();
    e->type = TypeOf(classWord, subtype);
    e->position[0] = x, e->position[1] = y, e->position[2] = z;
    return e;
  }

  fs::path dir_, saved_;
  int started_ = 0;
  uint32_t libraryMs_ = 1000;
};

}  // namespace soundtest
