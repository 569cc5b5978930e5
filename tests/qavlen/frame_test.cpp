// The library frame: version, result-code texts, preferences with their owners and ranges,
// the open and close orders, and load and unload.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/random.h"
#include "qavlen/frame/frame.h"
#include "qavlen/mem/mem.h"
#include "qavlen/frame/services.h"
#include "qavlen/qavlen.h"

namespace {

// The buffer is filled with 'x' first, so the terminator has to come from the call. The optional
// known receives the return value, 1 for a code that has a text and 0 for one that has none.
std::string Text(uint32_t code, uint32_t* known = nullptr) {
  char buffer[QAVLEN_ERROR_STRING_BYTES];
  std::memset(buffer, 'x', sizeof buffer);
  uint32_t k = QAVLEN_GetErrorString(code, buffer);
  if (known) *known = k;
  return buffer;
}

// The mixer counts too, since opening DIGOUT starts it and closing has to stop it again.
bool AllClosed() {
  auto& f = qavlen::Frame();
  return !f.memActive && !f.lnkActive && !qavlen::TimerActive() && !qavlen::DigoutActive() && !qavlen::MixerActive();
}

}  // namespace

TEST(QavlenFrame, VersionAndTest) {
  EXPECT_EQ(QAVLEN_GetVersion(), 9602u);
  EXPECT_EQ(QAVLEN_Test(), 0u);
}

TEST(QavlenFrame, ErrorStringsOfKnownAndUnknownCodes) {
  uint32_t known = 9;
  EXPECT_EQ(Text(300, &known), "QAVLEN 300: MEMMGR - Service Is Not Active!");
  EXPECT_EQ(known, 1u);
  EXPECT_EQ(Text(600, &known), "QAVLEN 600: DIGOUT - Service Is Inactive!");
  EXPECT_EQ(known, 1u);
  EXPECT_EQ(Text(12345, &known), "QAVLEN 12345: Unknown Result Code!");
  EXPECT_EQ(known, 0u);
  EXPECT_EQ(Text(0), "QAVLEN 0: No Error!");
  EXPECT_EQ(Text(10001), "QAVLEN 10001: FAILURE - DirectSound Code Failure!");

  // Every text fits the documented buffer, and the sized form never writes past its size.
  int texts = 0;
  // Codes without a text return 0 and are skipped, so texts counts the known codes. The expected
  // total below has to change when a code is added or removed.
  for (uint32_t code = 0; code <= 10001; ++code) {
    char buffer[200];
    if (!QAVLEN_GetErrorStringSized(code, buffer, sizeof buffer)) continue;
    ++texts;
    EXPECT_LT(std::strlen(buffer), QAVLEN_ERROR_STRING_BYTES) << code;
  }
  EXPECT_EQ(texts, 130);
  char small[12];
  std::memset(small, 'x', sizeof small);
  // Ten bytes hold nine characters and the terminator, so the text of code 201 is cut inside its
  // number, and the 'x' at index 10 shows that nothing was written just past the given size. The
  // return value still reports whether the code is known, even for a null buffer of size 0.
  EXPECT_EQ(QAVLEN_GetErrorStringSized(201, small, 10), 1u);
  EXPECT_STREQ(small, "QAVLEN 20");
  EXPECT_EQ(small[10], 'x');
  EXPECT_EQ(QAVLEN_GetErrorStringSized(201, nullptr, 0), 1u);
  EXPECT_EQ(QAVLEN_GetErrorStringSized(4242, small, 0), 0u);
}

TEST(QavlenFrame, PreferencesKeepTheirRangesAndOwners) {
  uint32_t v = 0;
  EXPECT_EQ(QAVLEN_SetPref(303, 12), QAVLEN_ERR_PREF_RANGE);
  EXPECT_EQ(QAVLEN_SetPref(308, 0), QAVLEN_ERR_PREF_RANGE);
  EXPECT_EQ(QAVLEN_SetPref(308, 21), QAVLEN_ERR_PREF_RANGE);
  EXPECT_EQ(QAVLEN_SetPref(302, 44101), QAVLEN_ERR_PREF_RANGE);
  EXPECT_EQ(QAVLEN_SetPref(999, 0), QAVLEN_ERR_PREF_UNKNOWN);
  EXPECT_EQ(QAVLEN_GetPref(999, &v), QAVLEN_ERR_PREF_UNKNOWN);
  EXPECT_EQ(QAVLEN_SetPref(303, 16), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_SetPref(306, 0xFFFFFFFFu), QAVLEN_OK) << "no limit";

  // LNK is left out so that the test has both kinds of owner: 300, 101 and 500 are refused while
  // their services are active, and 200 is accepted because its service is closed.
  ASSERT_EQ(QAVLEN_Open(nullptr, QAVLEN_SERVICE_MEM | QAVLEN_SERVICE_DIGOUT | QAVLEN_SERVICE_TIMER), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_SetPref(300, 2), QAVLEN_ERR_PREF_SERVICE_ACTIVE);
  EXPECT_EQ(QAVLEN_SetPref(101, 4096), QAVLEN_ERR_PREF_SERVICE_ACTIVE);
  EXPECT_EQ(QAVLEN_SetPref(500, 10), QAVLEN_ERR_PREF_SERVICE_ACTIVE);
  EXPECT_EQ(QAVLEN_SetPref(200, 10), QAVLEN_OK) << "LNK is closed";
  EXPECT_EQ(QAVLEN_SetPref(401, 5), QAVLEN_OK) << "at any time";
  EXPECT_EQ(QAVLEN_SetPref(0, 0), QAVLEN_OK) << "at any time";
  // LNK is masked out because closing a service that is not open returns an error code.
  ASSERT_EQ(QAVLEN_Close(QAVLEN_SERVICE_ALL & ~QAVLEN_SERVICE_LNK), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_GetPref(401, &v), QAVLEN_OK);
  EXPECT_EQ(v, 5u);

  // Unload and load: every preference is back at its default.
  qavlen::Detach();
  ASSERT_TRUE(qavlen::Attach());
  EXPECT_FALSE(qavlen::Attach()) << "a second attach is refused";
  // The first element fixes the pair type for the others. All of these except 100 were changed
  // above, for example 303 to 16 and 401 to 5, so an old value that survives the reload would
  // show.
  for (auto [id, value] : {std::pair{303, 8u}, {401, 1u}, {0, 1u}, {200, 64u}, {306, 16384u}, {100, 512u}}) {
    EXPECT_EQ(QAVLEN_GetPref(static_cast<uint16_t>(id), &v), QAVLEN_OK);
    EXPECT_EQ(v, value) << id;
  }
}

TEST(QavlenFrame, OpenStopsAtTheFirstFailureInItsOrder) {
  ASSERT_EQ(QAVLEN_OpenMEMServices(), QAVLEN_OK);
  // MEM comes first in the order and is already open, so the call fails there and the checks below
  // find that nothing after it was opened.
  EXPECT_EQ(QAVLEN_Open(nullptr, QAVLEN_SERVICE_ALL), QAVLEN_ERR_MEM_ACTIVE);
  auto& f = qavlen::Frame();
  EXPECT_FALSE(qavlen::TimerActive());
  EXPECT_FALSE(f.lnkActive);
  EXPECT_FALSE(qavlen::DigoutActive());
  ASSERT_EQ(QAVLEN_OpenTMServices(), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_Open(nullptr, QAVLEN_SERVICE_LNK | QAVLEN_SERVICE_TIMER | QAVLEN_SERVICE_DIGOUT),
            QAVLEN_ERR_TM_ACTIVE);
  EXPECT_FALSE(f.lnkActive) << "TIMER comes before LNK";
  EXPECT_EQ(QAVLEN_Open(nullptr, QAVLEN_SERVICE_LNK | QAVLEN_SERVICE_DIGOUT), QAVLEN_OK);
  EXPECT_TRUE(qavlen::MixerActive()) << "DIGOUT opens the mixer";
  // By now MEM and TIMER are open from their own calls and LNK and DIGOUT from the combined one,
  // so closing all of them reports no error.
  EXPECT_EQ(QAVLEN_Close(QAVLEN_SERVICE_ALL), QAVLEN_OK);
  EXPECT_TRUE(AllClosed());
}

TEST(QavlenFrame, CloseTriesEveryServiceAndReportsTheFirstFailure) {
  ASSERT_EQ(QAVLEN_Open(nullptr, QAVLEN_SERVICE_MEM | QAVLEN_SERVICE_LNK | QAVLEN_SERVICE_DIGOUT), QAVLEN_OK);
  // TIMER is not open: its code comes back, and the services that are open still close.
  EXPECT_EQ(QAVLEN_Close(QAVLEN_SERVICE_ALL), QAVLEN_ERR_TM_INACTIVE);
  EXPECT_TRUE(AllClosed());
  EXPECT_EQ(QAVLEN_Close(QAVLEN_SERVICE_MEM), QAVLEN_ERR_MEM_INACTIVE);
  EXPECT_EQ(QAVLEN_Close(0), QAVLEN_OK);
}

TEST(QavlenFrame, UnloadClosesEveryOpenService) {
  ASSERT_EQ(QAVLEN_Open(nullptr, QAVLEN_SERVICE_ALL), QAVLEN_OK);
  uint32_t handle = 0;
  ASSERT_EQ(QAVLEN_AllocMEMBuffer(nullptr, QAVLEN_MEM_GLOBAL, 64, nullptr, &handle), QAVLEN_OK);
  qavlen::Detach();  // the global-memory buffer goes with the service (no leak)
  EXPECT_TRUE(AllClosed());
  // Attached again so that the tests that run later find the library loaded.
  ASSERT_TRUE(qavlen::Attach());
}

// Linked statically (data kit, tests) the library shares the process with the game: opening it
// and drawing its own names must leave the game's random numbers as they were.
TEST(QavlenFrame, TheLibraryKeepsARandomGeneratorOfItsOwn) {
  RandomSeed(7);
  // A braced list is evaluated from left to right, so the three draws are stored in order. The
  // seed is set again before the library does its work, so a draw it took from the game's
  // generator would shift the sequence compared at the end.
  int expected[3] = {RandomRuntime(), RandomRuntime(), RandomRuntime()};
  RandomSeed(7);
  qavlen::Detach();
  ASSERT_TRUE(qavlen::Attach());
  char names[2][9];
  qavlen::MemFreshName(names[0]);
  qavlen::MemFreshName(names[1]);
  EXPECT_STRNE(names[0], names[1]);
  for (int e : expected) EXPECT_EQ(RandomRuntime(), e);
}
