// Music and narration: a playlist of titles streamed one at a time on one voice, faded in and
// out; a narration on a second stream holds the music while it speaks.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/random.h"
#include "qavlen/qavlen.h"
#include "render/ticks.h"
#include "sound/music.h"
#include "sound/sound.h"
#include "sound/soundstate.h"

// Chooses, opens and fades streamed titles for a screen or for flight, and lets a spoken narration
// interrupt them. The entry points for screens and flight pick a kind, row and volume, and
// MusicStart turns those into a playlist and opens its first title. When a title ends,
// MusicStreamEnded opens the next one from the library's thread, so starting, pausing, stopping
// and both end callbacks take musicLock around the shared MusicState. Each stream gets its end
// callback before it starts and loses it before it is closed by hand.
const MusicSet MusicSets[4] = {
    {0, {{"dolomite.wav", "MorviStomp.wav", "tuxedo.wav", "atrain.wav", "opus.wav"}, {}, {}}},
    {1, {{"tuxedo.wav", "BigBandBoogie.wav", "harlem.wav", "FlyingHigh.wav", "jersey.wav"}, {}, {}}},
    {2, {{"atrain.wav", "perdidio.wav", "Overboard.wav", "Zatarain.wav", "daddy.wav"}, {}, {}}},
    {3, {{"demo.wav"}, {"demo.wav"}, {"demo.wav"}}},
};

namespace {
constexpr ScreenMusicEntry Kind(int32_t screen, int32_t kind) { return {screen, kind, nullptr}; }
constexpr ScreenMusicEntry Narration(int32_t screen, const char* wave) { return {screen, 0, wave}; }
}  // namespace

// MusicPlayForScreen indexes this table directly by screen number, so each entry must stand at the
// position its first field names.
const ScreenMusicEntry ScreenMusic[kScreenMusicCount] = {
    Kind(0, -1),
    Kind(1, -1),
    Kind(2, 1),
    Kind(3, 1),
    Kind(4, 2),
    Kind(5, 0),
    Kind(6, 2),
    Kind(7, 2),
    Narration(8, "p47_e.wav"),
    Narration(9, "p47_w.wav"),
    Narration(10, "p47_c.wav"),
    Kind(11, 2),
    Narration(12, "109_w.wav"),
    Narration(13, "109_c.wav"),
    Narration(14, "109_e.wav"),
    Kind(15, 2),
    Narration(16, "p51_w.wav"),
    Narration(17, "p51_e.wav"),
    Narration(18, "p51_c.wav"),
    Kind(19, 2),
    Narration(20, "262_w.wav"),
    Narration(21, "262_e.wav"),
    Narration(22, "262_c.wav"),
    Kind(23, 2),
    Narration(24, "P38_w.wav"),
    Narration(25, "P38_e.wav"),
    Narration(26, "P38_c.wav"),
    Kind(27, 2),
    Narration(28, "spit_w.wav"),
    Narration(29, "spit_e.wav"),
    Narration(30, "spit_c.wav"),
    Kind(31, 2),
    Narration(32, "190_w.wav"),
    Narration(33, "190_e.wav"),
    Narration(34, "190_c.wav"),
};

// The music voice can be stopped for two separate reasons, paused and heldForNarration. It is
// started again only when neither applies, so clearing one must respect the other.
MusicStateRecord MusicState;

namespace {

constexpr uint16_t kVoicePlaying = 3;

DoVoiceSpec MusicRequest(uint8_t volume, uint32_t looping) {
  DoVoiceSpec r{};
  // The request is zeroed and one byte is left out of the copy, so the group name stays terminated
  // even if it is cut.
  std::strncpy(r.group, QAVLEN_NOGROUP, sizeof r.group - 1);
  r.priority = r.minimumPriority = 400u << 16;
  r.volume = MIDIVolToMIXVol(volume);
  r.instanceLimit = 100;
  r.user = looping;
  return r;
}

bool Playing(uint16_t voice) {
  uint16_t status = 0;
  // A failed status query counts as not playing.
  return QAVLEN_GetDOVoiceStatus(voice, &status) == 0 && status == kVoicePlaying;
}

// Opens a title or narration stream; the request receives its voice. False on any error.
bool OpenStream(const char* wave, DoVoiceSpec* request) {
  NamePair pair;
  if (!wave || !SoundArchiveNamePair(0, wave, &pair)) return false;
  uint32_t network = 0;
  return QAVLEN_OpenDOStream(&pair, request, &network) == 0;
}

void CloseStream(uint16_t voice) {
  // The callback goes first, so that a deliberate close is not handled as a natural end that steps
  // the playlist or releases the music.
  QAVLEN_SetMIXCallback(voice, nullptr, 0);
  QAVLEN_CloseDOStream(voice);
}

// Leaves held music stopped; a caller that wants it back calls ReleaseHeldMusic afterwards.
void CloseNarration() {
  if (!MusicState.narrationOpen) return;
  CloseStream(MusicState.narrationVoice);
  MusicState.narrationOpen = 0;
}

void CloseMusic() {
  if (!MusicState.musicOpen) return;
  CloseStream(MusicState.currentVoice);
  MusicState.musicOpen = MusicState.paused = MusicState.heldForNarration = 0;
}

// The music voice goes on after a narration held it.
void ReleaseHeldMusic() {
  // Paused music is not started here, but its hold is still dropped, so a later MusicResume finds
  // no hold and starts it.
  if (MusicState.heldForNarration && MusicState.musicOpen && !MusicState.paused)
    QAVLEN_StartDOVoice(MusicState.currentVoice, 1);
  MusicState.heldForNarration = 0;
}

bool ShellMusic() { return SoundState.open && SoundState.shellMusicOn; }

}  // namespace

void MusicStateInit() {
  SoundNoteClosed("MusicStateInit");
  // Row 3 lies outside the playable rows 0..2, so no request for a real row matches it as already
  // playing.
  MusicState.currentRow = 3;
}

void MusicStart(int32_t kind, int32_t mode, int32_t row, uint8_t volume, int quick) {
  if (!SoundState.open || kind < 0 || kind > 3) return;
  if (kind == 3 ? !SoundState.simMusicReady : !SoundState.shellMusicOn) return;
  SfxScopedLock hold(SoundState.musicLock);
  MusicStateRecord& m = MusicState;
  if (volume == 0) {
    CloseNarration();
    return;
  }
  // The same music is not restarted; at most, a narration speaking over it is cut off.
  if (m.musicOpen && kind == m.currentKind && mode == m.currentMode && row == m.currentRow) {
    if (m.narrationOpen) {
      CloseNarration();
      // The flag is set because ReleaseHeldMusic starts the voice only when it finds it; a paused
      // voice still stays stopped.
      m.heldForNarration = 1;
      ReleaseHeldMusic();
    }
    return;
  }
  const MusicSet& set = MusicSets[kind];
  // The range test must come before the indexing. The replaced row is also the one stored in
  // currentRow below.
  if (row < 0 || row > 2 || !set.rows[row][0] || !*set.rows[row][0]) row = 0;
  const char* const* names = set.rows[row];
  if (mode == 0 || mode == 1) {
    const char* pool[5] = {};
    int count = 0;
    while (count < 5 && names[count] && *names[count]) pool[count] = names[count], count++;
    if (mode == 1) {
      for (int i = 0; i < count; i++) m.playlist[i] = pool[i];
    } else {
      int out = 0;
      // Draws without repeats: the last unused title fills the gap of the one taken. With A B C D
      // E and a first draw of 1, B is played first, E moves into its place, and the next draw is
      // among A E C D.
      for (int n = count; n >= 1; n--) {
        uint32_t at = RandomBelow(static_cast<uint32_t>(n));
        m.playlist[out++] = pool[at];
        pool[at] = pool[n - 1];
      }
    }
    m.playlistCount = count;
  }
  m.playlistIndex = 0;
  if (m.playlistCount <= 0) return;
  const uint32_t fade = quick ? 500 : 1000;
  // Opened on a request of its own: when the title cannot open, the music playing keeps the
  // request its end callback is matched by.
  DoVoiceSpec request = MusicRequest(volume, m.playlistCount == 1 ? 1 : 0);
  if (!OpenStream(m.playlist[0], &request)) return;
  const uint16_t voice = request.voice;
  m.musicRequest = request;
  CloseNarration();
  if (m.musicOpen) {
    // The outgoing voice must not step the new playlist when its fade ends. MusicStreamEnded also
    // compares voices, which covers a call already waiting for the lock.
    QAVLEN_SetMIXCallback(m.currentVoice, nullptr, 0);
    if (Playing(m.currentVoice) && QAVLEN_FadeOutDOVoice(m.currentVoice, fade) == 0) {
      // The library stops and closes it at the end of the fade.
    } else {
      // Held for a narration or paused: it would never be released, so it is closed here.
      QAVLEN_CloseDOStream(m.currentVoice);
    }
    m.musicOpen = 0;
  }
  m.heldForNarration = 0;
  // A single title gets no end callback; its request carries the looping value 1 instead.
  if (m.playlistCount > 1) QAVLEN_SetMIXCallback(voice, MusicStreamEnded, 1);
  if (QAVLEN_FadeInDOVoice(voice, 1, fade) != 0) {
    CloseStream(voice);
    m.musicOpen = 0;
    return;
  }
  // Recorded only after a successful start. After a failure musicOpen is 0, so the same request is
  // tried afresh rather than taken as already playing.
  m.currentVoice = voice;
  m.musicOpen = 1;
  m.currentMode = mode;
  m.currentRow = row;
  m.currentKind = kind;
  m.paused = 0;
}

void MusicStreamEnded(uint32_t voice, uint32_t) {
  SfxScopedLock hold(SoundState.musicLock);
  MusicStateRecord& m = MusicState;
  if (!m.musicOpen || voice != m.musicRequest.voice || m.playlistCount <= 0) return;
  // Wraps to the start: with five titles, index 4 gives (4 + 1) % 5 = 0.
  m.playlistIndex = (m.playlistIndex + 1) % m.playlistCount;
  DoVoiceSpec request = m.musicRequest;
  if (!OpenStream(m.playlist[m.playlistIndex], &request)) {
    // The ended stream is closed by the library: nothing plays until the next music.
    m.musicOpen = m.paused = 0;
    return;
  }
  m.musicRequest = request;
  m.currentVoice = request.voice;
  QAVLEN_SetMIXCallback(request.voice, MusicStreamEnded, 1);
  // If a pause got the lock before this callback, the next title is opened but left stopped, and
  // MusicResume starts it.
  if (!m.paused && QAVLEN_FadeInDOVoice(request.voice, 1, 1000) != 0) {
    CloseStream(request.voice);
    m.musicOpen = 0;
  }
}

void MusicPlayNarration(const char* wave) {
  if (!ShellMusic()) return;
  SfxScopedLock hold(SoundState.musicLock);
  MusicStateRecord& m = MusicState;
  // The previous narration ends and its held music returns before the new wave is opened, so a
  // wave that cannot open leaves the music playing.
  CloseNarration();
  ReleaseHeldMusic();
  DoVoiceSpec request = MusicRequest(SoundState.narrationVolume, 0);
  if (!OpenStream(wave, &request)) return;
  const uint16_t voice = request.voice;
  // The end callback is set for every narration, so that its end always clears the flag.
  QAVLEN_SetMIXCallback(voice, MusicNarrationEnded, 1);
  // Only music that is really sounding is held; paused music must not be started by the
  // narration's end.
  if (m.musicOpen && !m.paused && Playing(m.currentVoice)) {
    QAVLEN_StopDOVoice(m.currentVoice);
    m.heldForNarration = 1;
  }
  if (QAVLEN_StartDOVoice(voice, 1) != 0) {
    CloseStream(voice);
    ReleaseHeldMusic();  // a narration that cannot start gives the music back
    return;
  }
  // An end callback arriving at once waits for the lock, so it sees this voice and flag already
  // stored.
  m.narrationVoice = voice;
  m.narrationOpen = 1;
}

void MusicNarrationEnded(uint32_t voice, uint32_t) {
  SfxScopedLock hold(SoundState.musicLock);
  MusicStateRecord& m = MusicState;
  // A late end from a narration since replaced has another voice and must not release the music.
  if (!m.narrationOpen || voice != m.narrationVoice) return;
  ReleaseHeldMusic();
  m.narrationOpen = 0;  // the library closes the ended stream itself
}

void MusicPlayForScreen(int32_t screen) {
  MusicStateRecord& m = MusicState;
  if (screen < 0 || screen >= kScreenMusicCount) return;
  if ((m.musicOpen && screen == m.lastScreen) || m.paused) return;
  m.lastScreen = screen;
  const ScreenMusicEntry& e = ScreenMusic[screen];
  if (e.narration) {
    MusicPlayNarration(e.narration);
  } else if (e.music >= 0 && ShellMusic()) {
    // With inFlight at 0, MusicApplyVolumes gives the music narrationVolume, the same setting used
    // to start it here.
    m.inFlight = 0;
    MusicStart(e.music, 0, 0, SoundState.narrationVolume, 0);
  }
}

void MusicInFlightTick() {
  if (!SoundState.open || !SoundState.simMusicReady || !TickTimers.ticks[5]) return;
  MusicStateRecord& m = MusicState;
  const uint32_t now = SoundMilliseconds();
  // Tries are at least 4000 ms apart: after a start at 10000, a call at 13000 returns and one at
  // 14000 goes on. Unsigned subtraction keeps this right when the clock wraps. Row 1 is this
  // function's own music, so once it is current nothing more is done; a failed start leaves the
  // row unchanged and is retried.
  if (now - m.lastInFlightStart < 4000 || m.currentRow == 1) return;
  m.lastInFlightStart = now;
  m.inFlight = 1;
  m.paused = 0;
  MusicStart(3, 0, 1, SoundState.musicVolume, 0);
}

void MusicOptionsChanged() {
  MusicStateRecord& m = MusicState;
  if (m.inFlight && m.musicOpen) {
    QAVLEN_SetDOVoiceVolume(m.currentVoice, SoundState.musicVolume);
    if (m.narrationOpen) QAVLEN_SetDOVoiceVolume(m.narrationVoice, SoundState.narrationVolume);
    return;
  }
  // Restarting the interval here gives the row 2 music at least 4000 ms before MusicInFlightTick
  // may replace it.
  m.lastInFlightStart = SoundMilliseconds();
  m.inFlight = 1;
  m.paused = 0;
  // Makes the request below differ from the current music, so MusicStart opens it anew.
  m.currentRow = 3;
  MusicStart(3, 1, 2, SoundState.musicVolume, 1);
}

void MusicApplyVolumes() {
  MusicStateRecord& m = MusicState;
  if (m.musicOpen)
    QAVLEN_SetDOVoiceVolume(m.currentVoice, m.inFlight ? SoundState.musicVolume : SoundState.narrationVolume);
  if (m.narrationOpen) QAVLEN_SetDOVoiceVolume(m.narrationVoice, SoundState.narrationVolume);
}

void MusicPause() {
  SoundNoteClosed("MusicPause");
  if (!SoundState.open) return;
  SfxScopedLock hold(SoundState.musicLock);
  // Only the music is stopped; a narration speaks on. If it ends during the pause, the music waits
  // for MusicResume.
  if (MusicState.musicOpen && !MusicState.paused) {
    QAVLEN_StopDOVoice(MusicState.currentVoice);
    MusicState.paused = 1;
  }
}

void MusicResume() {
  SoundNoteClosed("MusicResume");
  if (!SoundState.open) return;
  SfxScopedLock hold(SoundState.musicLock);
  if (MusicState.musicOpen && MusicState.paused) {
    MusicState.paused = 0;
    // A title held for a narration still speaking stays held until the narration ends.
    if (!MusicState.heldForNarration) QAVLEN_StartDOVoice(MusicState.currentVoice, 1);
  }
}

void MusicStopAll() {
  SoundNoteClosed("MusicStopAll");
  if (!SoundState.open || !(SoundState.shellMusicOn || SoundState.simMusicReady)) return;
  SfxScopedLock hold(SoundState.musicLock);
  // Also clears the pause and the hold, so nothing is left to restart; the next MusicStart opens a
  // new stream.
  CloseMusic();
  CloseNarration();
}

const char* const* MusicWaveNames() {
  // Built once, on the first call, so the returned array stays valid and unchanged for later
  // callers.
  static const std::vector<const char*> names = [] {
    std::vector<const char*> out;
    std::set<std::string> seen;
    auto add = [&](const char* n) {
      std::string u = n;
      // Names are compared in ASCII upper case, so spellings differing only in case count as one
      // and the first is kept. "tuxedo.wav" stands in two sets but is listed once.
      for (char& c : u) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      if (seen.insert(u).second) out.push_back(n);
    };
    for (const MusicSet& s : MusicSets)
      for (const auto& row : s.rows)
        for (const char* n : row)
          if (n && *n) add(n);
    for (const ScreenMusicEntry& e : ScreenMusic)
      if (e.narration) add(e.narration);
    out.push_back(nullptr);
    return out;
  }();
  return names.data();
}
