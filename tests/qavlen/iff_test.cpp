// The IFF layer: forms and chunks written in both byte orders, chunk searches and walks,
// length-prefixed strings, 80-bit numbers and the identification of file types.
#include <cstring>

#include "datakit/lib/sounds.h"
#include "qavlen_fixture.h"

using namespace qavtest;

namespace {

// Unlike the audio fixture, this one holds no context: each test opens its own and closes it
// before the directory is removed.
class Iff : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::UniqueTempDir("qavlen-iff"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Serves as a form type and as a chunk id, and in some tests as an id that no chunk in the file
// has.
constexpr uint32_t kTest = QAVLEN_FOURCC('T', 'E', 'S', 'T');

}  // namespace

TEST_F(Iff, AFormWithAThreeByteChunkIsTwentyFourBytes) {
  IffContext ctx = Context(dir_ / "form.iff");
  ASSERT_EQ(IFF_CreateFile(&ctx, IFF_LITTLE_ENDIAN, 0), QAVLEN_OK);
  // Nothing is open yet, so both closes are refused. The second create calls below are refused in
  // turn, since a context holds one open form and one open chunk at a time.
  EXPECT_EQ(IFF_CloseForm(&ctx), QAVLEN_ERR_IFF_NO_FORM);
  EXPECT_EQ(IFF_CloseChunk(&ctx), QAVLEN_ERR_IFF_NO_CHUNK);
  ASSERT_EQ(IFF_CreateForm(&ctx, QAVLEN_FOURCC('R', 'I', 'F', 'F'), kTest), QAVLEN_OK);
  EXPECT_EQ(IFF_CreateForm(&ctx, QAVLEN_FOURCC('R', 'I', 'F', 'F'), kTest), QAVLEN_ERR_IFF_FORM_OPEN);
  ASSERT_EQ(IFF_CreateChunk(&ctx, QAVLEN_FOURCC('a', 'b', 'c', 'd')), QAVLEN_OK);
  EXPECT_EQ(IFF_CreateChunk(&ctx, kTest), QAVLEN_ERR_IFF_CHUNK_OPEN);
  const uint8_t three[3] = {7, 8, 9};
  ASSERT_EQ(IFF_Write8(&ctx, 3, three), QAVLEN_OK);
  ASSERT_EQ(IFF_CloseChunk(&ctx), QAVLEN_OK);
  ASSERT_EQ(IFF_CloseForm(&ctx), QAVLEN_OK);
  IFF_CloseFile(&ctx);
  // The form size of 16 is 4 bytes of type, 8 of chunk header, 3 of data and 1 of padding. The
  // chunk's own size stays 3, without the pad byte.
  EXPECT_EQ(ReadBytes(dir_ / "form.iff"),
            (std::vector<uint8_t>{'R', 'I', 'F', 'F', 16, 0, 0, 0, 'T', 'E', 'S', 'T', 'a', 'b', 'c', 'd', 3, 0, 0, 0, 7,
                                  8, 9, 0}));

  ASSERT_EQ(IFF_OpenFile(&ctx), QAVLEN_OK);
  EXPECT_EQ(ctx.fileType, IFF_TYPE_OTHER_RIFF);
  EXPECT_EQ(ctx.formSize, 16u);
  ASSERT_EQ(IFF_FindChunk(&ctx, QAVLEN_FOURCC('a', 'b', 'c', 'd')), QAVLEN_OK);
  // The form header takes 12 bytes and the chunk header 8, so the first data byte is at 20.
  EXPECT_EQ(ctx.position, 20u);
  EXPECT_EQ(ctx.chunkSize, 3u);
  // The chunk ends at 20 + 3 + 1 = 24, which is also the end of the form (8 + 16), so the search
  // has to stop there and not expect another header.
  EXPECT_EQ(IFF_FindChunk(&ctx, kTest), QAVLEN_ERR_IFF_CHUNK_NOT_FOUND) << "the chunks fill the form exactly";
  EXPECT_EQ(IFF_NextChunk(&ctx), QAVLEN_ERR_IFF_CHUNK_NOT_FOUND);
  IFF_CloseFile(&ctx);
}

TEST_F(Iff, BigEndianWritesSwapACopyAndReadsSwapBack) {
  IffContext ctx = Context(dir_ / "be.iff");
  ASSERT_EQ(IFF_CreateFile(&ctx, IFF_BIG_ENDIAN, 3), QAVLEN_OK);
  ASSERT_EQ(IFF_CreateForm(&ctx, QAVLEN_FOURCC('F', 'O', 'R', 'M'), QAVLEN_FOURCC('A', 'I', 'F', 'F')), QAVLEN_OK);
  ASSERT_EQ(IFF_CreateChunk(&ctx, kTest), QAVLEN_OK);
  uint16_t half = 0x1234;
  uint32_t word = 0xA1B2C3D4;
  ASSERT_EQ(IFF_Write16(&ctx, 1, &half), QAVLEN_OK);
  ASSERT_EQ(IFF_Write32(&ctx, 1, &word), QAVLEN_OK);
  EXPECT_EQ(half, 0x1234) << "the caller's value is unchanged";
  EXPECT_EQ(word, 0xA1B2C3D4u);
  // A string is stored as a length byte, its characters and a pad byte if that makes an odd total:
  // 1 + 4 + 1 for "four" and 1 + 5 for "fifth".
  ASSERT_EQ(IFF_WritePString(&ctx, "four"), QAVLEN_OK);   // 6 bytes
  ASSERT_EQ(IFF_WritePString(&ctx, "fifth"), QAVLEN_OK);  // 6 bytes
  std::vector<uint8_t> rate = datakit::Extended80(44100);
  ASSERT_EQ(IFF_Write8(&ctx, 10, rate.data()), QAVLEN_OK);
  ASSERT_EQ(IFF_CloseChunk(&ctx), QAVLEN_OK);
  ASSERT_EQ(IFF_CloseForm(&ctx), QAVLEN_OK);
  IFF_CloseFile(&ctx);
  auto bytes = ReadBytes(dir_ / "be.iff");
  ASSERT_EQ(bytes.size(), 12u + 8 + 6 + 12 + 10);
  EXPECT_EQ(bytes[4], 0);
  EXPECT_EQ(bytes[7], 40);  // form size, big-endian
  // The chunk holds 6 bytes of numbers, 12 of strings and 10 of rate. With its 8-byte header and
  // the 4-byte form type that makes the 40 checked above.
  EXPECT_EQ(bytes[19], 28);
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 20, bytes.begin() + 26)),
            (std::vector<uint8_t>{0x12, 0x34, 0xA1, 0xB2, 0xC3, 0xD4}));
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 26, bytes.begin() + 32)),
            (std::vector<uint8_t>{4, 'f', 'o', 'u', 'r', 0}));

  ASSERT_EQ(IFF_OpenFile(&ctx), QAVLEN_OK);
  EXPECT_EQ(ctx.byteOrder, IFF_BIG_ENDIAN);
  EXPECT_EQ(ctx.fileType, IFF_TYPE_AIFF);
  ASSERT_EQ(IFF_FindChunk(&ctx, kTest), QAVLEN_OK);
  ASSERT_EQ(IFF_Read16(&ctx, 1, &half), QAVLEN_OK);
  ASSERT_EQ(IFF_Read32(&ctx, 1, &word), QAVLEN_OK);
  EXPECT_EQ(half, 0x1234);
  EXPECT_EQ(word, 0xA1B2C3D4u);
  // The length prefix is one byte, so 255 characters and a terminator are the most a string can
  // need.
  char text[256];
  ASSERT_EQ(IFF_ReadPString(&ctx, text), QAVLEN_OK);
  EXPECT_STREQ(text, "four");
  ASSERT_EQ(IFF_ReadPString(&ctx, text), QAVLEN_OK);
  EXPECT_STREQ(text, "fifth");
  double value = 0;
  ASSERT_EQ(IFF_ReadLongDouble(&ctx, 1, &value), QAVLEN_OK);
  EXPECT_EQ(value, 44100.0);
  EXPECT_EQ(IFF_ReadLongDouble(&ctx, 1, &value), QAVLEN_ERR_FILE_READ) << "past the end";
  IFF_CloseFile(&ctx);
}

TEST_F(Iff, EightyBitNumbersInBothByteOrders) {
  struct Case {
    uint32_t value;
    double expected;
  };
  for (Case c : {Case{22050, 22050.0}, Case{44100, 44100.0}, Case{1, 1.0}, Case{8000, 8000.0}}) {
    // The little-endian form of the number is the same ten bytes in reverse order.
    std::vector<uint8_t> be = datakit::Extended80(c.value), le(be.rbegin(), be.rend());
    for (uint16_t order : {IFF_BIG_ENDIAN, IFF_LITTLE_ENDIAN}) {
      IffContext ctx = Context(dir_ / "n.bin");
      ASSERT_EQ(IFF_CreateFile(&ctx, order, 0), QAVLEN_OK);
      ASSERT_EQ(IFF_Write8(&ctx, 10, order == IFF_BIG_ENDIAN ? be.data() : le.data()), QAVLEN_OK);
      // The file holds no form, just the ten bytes. Reading starts at position, so it has to go
      // back to the start after the write.
      ctx.position = 0;
      double v = 0;
      ASSERT_EQ(IFF_ReadLongDouble(&ctx, 1, &v), QAVLEN_OK);
      EXPECT_EQ(v, c.expected) << c.value << " order " << order;
      IFF_CloseFile(&ctx);
    }
  }
  // A fraction below 1 and the sign.
  std::vector<uint8_t> half = {0xBF, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0};  // -0.5
  IffContext ctx = Context(dir_ / "h.bin");
  ASSERT_EQ(IFF_CreateFile(&ctx, IFF_BIG_ENDIAN, 0), QAVLEN_OK);
  ASSERT_EQ(IFF_Write8(&ctx, 10, half.data()), QAVLEN_OK);
  ctx.position = 0;
  double v = 0;
  ASSERT_EQ(IFF_ReadLongDouble(&ctx, 1, &v), QAVLEN_OK);
  // 0xBFFE has the sign bit set and the exponent 0x3FFE = 16382, one below the bias of 16383. The
  // mantissa 0x80 followed by zeros is 1.0, so the value is -1.0 / 2.
  EXPECT_EQ(v, -0.5);
  IFF_CloseFile(&ctx);
}

TEST_F(Iff, FileTypesFromTheFormHeader) {
  struct Case {
    const char* head;
    uint32_t result;
    uint16_t type, order;
  };
  // The sizes are octal escapes in the byte order of their header: the 4 comes first after RIFF
  // and last after FORM. The order column follows this, 0 for low byte first and 1 for high byte
  // first.
  const Case cases[] = {
      {"RIFF\4\0\0\0WAVE", 0, IFF_TYPE_WAVE, 0},     {"RIFF\4\0\0\0AVI ", 0, IFF_TYPE_AVI, 0},
      {"RIFF\4\0\0\0QVLB", 0, IFF_TYPE_LIBRARY, 0},  {"RIFF\4\0\0\0QVLX", 0, IFF_TYPE_LIBRARY_X, 0},
      {"RIFF\4\0\0\0ABCD", 0, IFF_TYPE_OTHER_RIFF, 0}, {"FORM\0\0\0\4AIFC", 0, IFF_TYPE_AIFC, 1},
      {"FORM\0\0\0\4AIFF", 0, IFF_TYPE_AIFF, 1},     {"FORM\0\0\0\4ILBM", 0, IFF_TYPE_ILBM, 1},
      {"FORM\0\0\0\4XXXX", 0, IFF_TYPE_OTHER_FORM, 1}, {"MThd\0\0\0\6\0\1\0\2", 0, IFF_TYPE_MIDI, 1},
      {"LIST\4\0\0\0INFO", QAVLEN_ERR_IFF_FILE_TYPE, 0, 0},
  };
  for (const Case& c : cases) {
    // The twelve bytes are copied by count, because the zero bytes in the size field would end a C
    // string early.
    WriteBytes(dir_ / "t.bin", std::vector<uint8_t>(c.head, c.head + 12));
    IffContext ctx = Context(dir_ / "t.bin");
    EXPECT_EQ(IFF_OpenFile(&ctx), c.result) << c.head;
    if (c.result) {
      EXPECT_EQ(ctx.file, nullptr) << "the file is closed again";
      continue;
    }
    EXPECT_EQ(ctx.fileType, c.type) << c.head;
    EXPECT_EQ(ctx.byteOrder, c.order) << c.head;
    // For MThd this is the header length of 6; in the other files the 4 bytes are the form type
    // alone.
    EXPECT_EQ(ctx.formSize, c.type == IFF_TYPE_MIDI ? 6u : 4u);
    if (c.type != IFF_TYPE_MIDI)
      EXPECT_EQ(IFF_FindChunk(&ctx, kTest), QAVLEN_ERR_IFF_CHUNK_NOT_FOUND) << "a form of size 4 has no chunks";
    IFF_CloseFile(&ctx);
  }
  IffContext missing = Context(dir_ / "none.wav");
  EXPECT_EQ(IFF_OpenFile(&missing), QAVLEN_ERR_FILE_NOT_FOUND);
  // Three bytes are too few for a form header, which gives a read error, distinct from the code
  // for a file that does not exist.
  WriteBytes(dir_ / "short.bin", {'R', 'I', 'F'});
  IffContext shortFile = Context(dir_ / "short.bin");
  EXPECT_EQ(IFF_OpenFile(&shortFile), QAVLEN_ERR_FILE_READ);
}

TEST_F(Iff, ChunkWalksAndSizesHeldToTheFile) {
  // Chunks of 1, 0 and "a lot" (past the end of the file) bytes.
  std::vector<uint8_t> file = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'T', 'E', 'S', 'T', 'o', 'n', 'e', ' ', 1, 0, 0, 0, 5, 0,
                               'n', 'o', 'n', 'e', 0, 0, 0, 0, 'b', 'i', 'g', ' ', 0xFF, 0xFF, 0xFF, 0x7F, 1, 2};
  // By offset: "one " starts at 12 with its data at 20 and a pad byte at 21, "none" starts at 22,
  // "big " starts at 30 with its data at 38, and the file ends at 40. The form size of 40 is too
  // large as well, since 32 bytes follow the size field.
  WriteBytes(dir_ / "walk.bin", file);
  IffContext ctx = Context(dir_ / "walk.bin");
  ASSERT_EQ(IFF_OpenFile(&ctx), QAVLEN_OK);
  ASSERT_EQ(IFF_FindChunk(&ctx, QAVLEN_FOURCC('o', 'n', 'e', ' ')), QAVLEN_OK);
  ASSERT_EQ(IFF_NextChunk(&ctx), QAVLEN_OK);
  EXPECT_EQ(ctx.chunkId, QAVLEN_FOURCC('n', 'o', 'n', 'e'));
  EXPECT_EQ(ctx.chunkStart, 22u);
  ASSERT_EQ(IFF_NextChunk(&ctx), QAVLEN_OK);
  EXPECT_EQ(ctx.chunkId, QAVLEN_FOURCC('b', 'i', 'g', ' '));
  // The stored size 0x7FFFFFFF is cut to 40 - 38 = 2.
  EXPECT_EQ(ctx.chunkSize, 2u) << "held to the bytes the file holds";
  EXPECT_EQ(IFF_NextChunk(&ctx), QAVLEN_ERR_IFF_CHUNK_NOT_FOUND);
  // A search still finds the chunk after the walk has run out, and it limits the size in the same
  // way as the walk does.
  ASSERT_EQ(IFF_FindChunk(&ctx, QAVLEN_FOURCC('b', 'i', 'g', ' ')), QAVLEN_OK);
  EXPECT_EQ(ctx.chunkSize, 2u);
  uint8_t many[64];
  // Asking for 64 bytes with 2 left is an error here, while IFF_Audio_LoadSamples hands over what
  // is there and returns its end-of-chunk code.
  EXPECT_EQ(IFF_Read8(&ctx, sizeof many, many), QAVLEN_ERR_FILE_READ);
  IFF_CloseFile(&ctx);
}
