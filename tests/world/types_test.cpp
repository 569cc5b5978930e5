/*
 * Checks how entity types are found by name, built from the rows of a CSV table and, for aircraft
 * and vehicles, from parameter files, and then kept in a cache. Most tests work on a data
 * directory of their own, which they change or strip to show when files are read; a name must be
 * asked for before its file is removed if the cache is to answer for it. Building a type also
 * posts a notice, so tests drain the queue before they count new ones. The last test sets up
 * memory, archive, pool and cache itself and takes them down in reverse.
 */
#include <cstring>

#include "support/world_copy.h"
#include "fixture.h"

using Types = WorldTest;

TEST_F(Types, AliasWorksOnACopyAndTheCacheReadsAndPostsNothingTheSecondTime) {
  // A writable array rather than a literal, so that a lookup which changed the caller's text would
  // show.
  char name[] = "me109";
  EntityType* t = EntityTypeGet(name);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->name, "BF109");
  EXPECT_EQ(t->subtype, 0x1003u);
  EXPECT_STREQ(name, "me109");  // the caller's buffer stays as it was
  EXPECT_EQ(DrainTypes(), (std::vector<uint32_t>{kEventTypeNeeded}));

  // The table and the parameter file are gone: a cached name still answers, quietly.
  std::filesystem::remove(dir_ / "DATA" / "KQ7EntData.csv");
  std::filesystem::remove(dir_ / "DATA" / "bf109.flt");
  EXPECT_EQ(EntityTypeGet("BF109"), t);
  EXPECT_EQ(EntityTypeGet("Me109"), t);
  EXPECT_TRUE(DrainTypes().empty());
  EXPECT_EQ(EntityTypeGet("P51"), nullptr);  // never built: it needed the file
}

TEST_F(Types, RowsAndParameterFilesFillTheRecordsByClass) {
  // The casts in this test are unchecked: a name must belong to the class whose record it is read
  // as.
  auto* p51 = static_cast<AircraftType*>(EntityTypeGet("P51"));
  ASSERT_NE(p51, nullptr);
  EXPECT_EQ(p51->valueD, 1);
  EXPECT_STREQ(p51->modelName, "p51.q5d");
  EXPECT_STREQ(p51->dataFile, "p51.flt");
  EXPECT_FLOAT_EQ(p51->fm.S, 233.0f);
  EXPECT_FLOAT_EQ(p51->fm.maxRPM, 3000.0f);
  // The file's value is scaled on reading: 300 becomes about 134.5.
  EXPECT_FLOAT_EQ(p51->fm.AIL[0], 300.0f * 0.44843048f);

  auto* b17 = EntityTypeGet("B17");
  ASSERT_NE(b17, nullptr);
  EXPECT_EQ(b17->valueD, 4);
  EXPECT_EQ(b17->valueE, 3);

  auto* tiger = static_cast<VehicleType*>(EntityTypeGet("KINGTIGER"));
  ASSERT_NE(tiger, nullptr);
  EXPECT_EQ(tiger->classWord, 0x3000u);
  EXPECT_FLOAT_EQ(tiger->params.gasScaleFactor, 0.0353f);  // 9 m/s at full throttle
  EXPECT_FLOAT_EQ(tiger->params.turnTightness, 0.01f);     // 1 rad/s per radian of heading error
  EXPECT_FLOAT_EQ(tiger->params.momentOfInertia, 100000.0f);

  // A short name of eight or more characters is cut to eight and still terminated.
  auto* barracks = EntityTypeGet("LGGERMANBARRACKS");
  ASSERT_NE(barracks, nullptr);
  EXPECT_STREQ(barracks->shortName, "LGGERMAN");

  auto* round = EntityTypeGet("20MM");
  ASSERT_NE(round, nullptr);
  EXPECT_EQ(round->valueA, 0);
  EXPECT_EQ(round->valueC, 1);

  auto* flight = EntityTypeGet("Flight");
  ASSERT_NE(flight, nullptr);
  EXPECT_STREQ(flight->modelName, "");

  EXPECT_EQ(EntityTypeGet("NOSUCHKIND"), nullptr);
  // Throws away the notices of the types built above, so that the one counted below belongs to
  // ODDKIND.
  DrainTypes();
  // A row whose name the type-name table lacks builds nothing, and its notice ends there.
  {
    std::FILE* f = std::fopen((dir_ / "DATA" / "KQ7EntData.csv").c_str(), "ab");
    std::fputs("Type,ODDKIND,ODD,0,odd.q5d,0,0,0,0,0,0,0,0\r\n", f);
    std::fclose(f);
  }
  EXPECT_EQ(EntityTypeGet("ODDKIND"), nullptr);
  EXPECT_EQ(DrainTypes(), (std::vector<uint32_t>{kEventTypeNeeded}));
  EXPECT_EQ(EntityTypeGet("ODDKIND"), nullptr);
  EventHandleAll();
  // Once the posted notices are handled, nothing is left waiting in the game queue.
  EXPECT_EQ(EventNext(EventGameQueue), nullptr);
  EXPECT_EQ(EntityTypeGetByCodes(0x8000, 0x8000)->name, std::string("WPMARKFRIEND"));
}

TEST_F(Types, StaticTableLooksUpCodesAndDisplayNames) {
  // Both start at 7, a value the test can recognise, to show that a failed lookup leaves the
  // caller's class code alone.
  uint32_t cls = 7, sub = 7;
  EXPECT_EQ(EntityTypeLookupCodes("nosuch", &cls, &sub), 0);
  EXPECT_EQ(cls, 7u);
  EXPECT_EQ(EntityTypeLookupCodes("kingtiger", &cls, &sub), 1);
  EXPECT_EQ(cls, 0x3000u);
  EXPECT_EQ(sub, 0x3000u);
  Entity* tiger = Make("KINGTIGER", 0);
  EXPECT_STREQ(EntityTypeStaticRecord(tiger), "Tiger");
  // The used rows end at the first zero class word, or at the table's size if there is none.
  int rows = 0;
  while (rows < kTypeNameRows && TypeNameTable[rows].classWord) rows++;
  EXPECT_EQ(rows, 193);
  EXPECT_STREQ(TypeNameTable[rows - 7].name, "LGBARRACKS1");
  EXPECT_FLOAT_EQ(TypeNameTable[rows - 7].extents[2], 40.0f);
}

TEST_F(Types, ParameterFileRules) {
  FlightModelData fm{};
  // One value is enough for .CMq: the first, 0.5, fills the whole array. The .AIL numbers are
  // scaled, 223 * 0.44843048 being about 100.
  const char text[] = ".CMq 0.5 0.6 0.7\n.AIL 223 223\n.CYR " ;
  std::string flt = text;
  // The 84 numbers run from 0 to 83, and the twelve that are kept are 36 to 47, the fourth dozen
  // of seven.
  for (int i = 0; i < 84; i++) flt += std::to_string(i) + " ";
  flt += "\n.engine 1 2 3";  // the file ends inside the keyword's values
  // The length leaves out the terminator, so the parser has to stop inside .engine: the three
  // values present are stored, and the fourth keeps the zero that fm started with.
  FlightModelParse(flt.data(), static_cast<uint32_t>(flt.size()), &fm);
  for (float v : fm.CMq) EXPECT_FLOAT_EQ(v, 0.5f);
  EXPECT_NEAR(fm.AIL[0], 100.0f, 1e-4);
  EXPECT_NEAR(fm.AIL[1], 100.0f, 1e-4);
  for (int i = 0; i < 12; i++) EXPECT_FLOAT_EQ(fm.CYR[i], 36.0f + i);
  EXPECT_FLOAT_EQ(fm.engine[0][2], 3.0f);
  EXPECT_FLOAT_EQ(fm.engine[0][3], 0.0f);

  // An aircraft whose flight-model file is missing gets a zeroed tail.
  std::filesystem::remove(dir_ / "DATA" / "p47.flt");
  // This is the first request for P47 in the test, so the missing file is really looked for; the
  // type is built all the same.
  auto* p47 = static_cast<AircraftType*>(EntityTypeGet("P47"));
  ASSERT_NE(p47, nullptr);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&p47->fm);
  // Comparing bytes covers every field of the record without naming them.
  for (size_t i = 0; i < sizeof p47->fm; i++) ASSERT_EQ(bytes[i], 0) << i;
}

TEST_F(Types, DataKitFilesPassTheirChecks) {
  for (const auto& [name, text] : datakit::EntityDataFiles()) {
    auto path = dir_ / "DATA" / name;
    const datakit::Format* format = nullptr;
    for (const auto& f : datakit::Formats())
      if (f.claims && f.claims(path)) {
        // The first format that claims the path does the check. A format may have no claims
        // function, so that is tested before the call.
        format = &f;
        break;
      }
    ASSERT_NE(format, nullptr) << name;
    std::string report;
    EXPECT_TRUE(format->check(path, report)) << name << ": " << report;
  }
  // A flight model with a single keyword is not complete enough to pass.
  datakit::WriteText(dir_ / "bad.flt", ".S 1\n");
  std::string report;
  for (const auto& f : datakit::Formats())
    if (f.name == "flightmodel") EXPECT_FALSE(f.check(dir_ / "bad.flt", report));
}

// The sample world as the data kit lays it out: the game finds its types in the archive it
// mounts at start.
TEST(TypesInTheSampleWorld, ReadFromTheArchiveMountedAtStart) {
  auto old = std::filesystem::current_path();
  // The process id keeps two runs at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("kq7-world-sample-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  testsupport::WriteSampleWorld(dir);
  // The archive is mounted by a relative name, so the working directory has to change first.
  std::filesystem::current_path(dir);
  ASSERT_EQ(MemInit(), 1);
  EXPECT_EQ(ResMount("demo.sqd"), 1);
  PoolSimNoFree = PoolCreate(PoolFlagSerialize);
  EntityTypeCacheReset();
  for (const char* name : {"P51", "P47", "P38", "SPITFIRE", "BF109", "FW190", "ME262", "B17", "B24", "B26", "C47",
                           "AR234", "HE111", "JU88"}) {
    auto* t = static_cast<AircraftType*>(EntityTypeGet(name));
    ASSERT_NE(t, nullptr) << name;
    // A missing flight-model file leaves zeros, so values above zero show that each aircraft's
    // file was found in the archive.
    EXPECT_GT(t->fm.S, 0) << name;
    EXPECT_GT(t->fm.weight, 0) << name;
  }
  auto* truck = static_cast<VehicleType*>(EntityTypeGet("GMCTRUCK"));
  ASSERT_NE(truck, nullptr);
  EXPECT_FLOAT_EQ(truck->params.gasScaleFactor, 0.0784f);  // 20 m/s at full throttle
  // The cache is emptied while the pool still exists, then the pool, the archive and the memory
  // go.
  EntityTypeCacheReset();
  PoolDestroy(PoolSimNoFree);
  PoolSimNoFree = nullptr;
  ResShutdown();
  MemShutdown();
  // The old directory is restored before the sample world is deleted, so the process is not left
  // in a directory that is gone.
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}
