// Model files, model lists, mesh groups, the model cache and part names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../world/session_fixture.h"
#include "datakit/lib/models.h"
#include "render/model.h"
#include "render/partnames.h"

namespace {

using datakit::ModelDesc;
using datakit::ModelVertexDesc;

// The model cache is global state that outlasts a test, so it is emptied both before and after
// each one. Otherwise a model cached under the same name would be returned in place of the one a
// test has just written.
class ModelTest : public worldtest::DataTest {
 protected:
  void SetUp() override {
    worldtest::DataTest::SetUp();
    MakeShapePools();
    ModelCacheForget();
  }
  // The cache is emptied before the base fixture is torn down, the reverse of the order in SetUp.
  void TearDown() override {
    ModelCacheForget();
    worldtest::DataTest::TearDown();
  }
  // Encodes the model into the session's DATA folder and then mounts it. The mount makes the new
  // file visible to ModelLoad, which is given the bare name without the folder.
  void Write(const std::string& name, const ModelDesc& m) {
    std::vector<uint8_t> bytes = datakit::EncodeModel(m);
    datakit::WriteFile(dir_ / "DATA" / name, bytes.data(), bytes.size());
    ResMountPattern(("DATA\\" + name).c_str());
  }
  // Parses from memory, bypassing the files and the cache. The model is zeroed first because the
  // tests reuse one object, and it needs a name because ModelParse groups faces differently for
  // some names.
  static bool Parse(const std::vector<uint8_t>& bytes, Model* m, std::string* error) {
    std::memset(m, 0, sizeof *m);
    std::strcpy(m->name, "test.q5d");
    return ModelParse(bytes.data(), bytes.size(), m, 1.0f, error);
  }
};

// One node whose faces are separate triangles (three vertices each) with the given texture bytes.
ModelDesc Strip(const std::vector<uint8_t>& textures, int textureCount) {
  // Face f owns vertices 3f to 3f + 2 and shares none with its neighbours, so a group of n faces
  // must end up with exactly 3n vertices. The indices are 16-bit, which the largest use here, 401
  // faces and 1203 vertices, fits easily.
  ModelDesc m;
  for (int t = 0; t < textureCount; t++) m.textures.push_back("t" + std::to_string(t));
  std::vector<ModelVertexDesc> v;
  std::vector<uint16_t> tri;
  for (size_t f = 0; f < textures.size(); f++) {
    float x = static_cast<float>(f);
    v.push_back({x, 0, 0, 0, 1, 0, 0, 0});
    v.push_back({x, 0, 1, 0, 1, 0, 0, 1});
    v.push_back({x + 1, 0, 0, 0, 1, 0, 1, 0});
    for (int k = 0; k < 3; k++) tri.push_back(static_cast<uint16_t>(f * 3 + k));
  }
  m.AddNode("Base_Grp", -1, nullptr, v, tri, textures);
  return m;
}

// The scale 1.65 must reach positions and node offsets alike, or parts would drift from their
// joints: the offset's z of 3 becomes 4.95 and vertex x of 1 becomes 1.65. The normal must stay at
// unit length, and the texture coordinates are left alone as well.
TEST_F(ModelTest, LoadScalesPositionsAndOffsetsButNotNormals) {
  ModelDesc m;
  m.textures = {"wall"};
  float offset[3] = {1, 2, 3};
  std::vector<ModelVertexDesc> v = {{1, 2, 3, 0, 1, 0, 0.25f, 0.5f}, {2, 2, 3, 0, 1, 0, 0, 0}, {1, 2, 4, 0, 1, 0, 0, 0}};
  int root = m.AddNode("Base_Grp", -1, nullptr, {}, {}, {});
  m.AddNode("AileronL", root, offset, v, {0, 2, 1}, {0});
  m.AddNode("o87", -1, nullptr, {}, {}, {});
  Write("scaled.q5d", m);
  Model* model = ModelLoad("scaled.q5d", 1.65f);
  ASSERT_EQ(model->nodeCount, 3);
  EXPECT_EQ(model->nodes[0].partId, kPartRoot);  // a root, whatever its name gives
  EXPECT_EQ(model->nodes[1].partId, 1u);
  EXPECT_EQ(model->nodes[2].partId, 417u);       // o87 keeps its id as a root
  EXPECT_EQ(model->nodes[1].parent, &model->nodes[0]);
  EXPECT_EQ(model->nodes[0].child, &model->nodes[1]);
  EXPECT_FLOAT_EQ(model->nodes[1].offset[2], 3 * 1.65f);
  MeshGroup* g = model->nodes[1].groups;
  ASSERT_NE(g, nullptr);
  EXPECT_FLOAT_EQ(g->vertices[0].x, 1.65f);
  EXPECT_FLOAT_EQ(g->vertices[0].ny, 1.0f);
  EXPECT_FLOAT_EQ(g->vertices[0].u, 0.25f);
  EXPECT_EQ(g->textureIndex, 0);
  // The cache is keyed by name alone. This second load asks for scale 1.0 but gets the same model,
  // still scaled by 1.65, so the first load of a name fixes its size.
  EXPECT_EQ(ModelLoad("scaled.q5d", 1.0f), model);  // cached, whatever the scale
}

// Faces are gathered by texture even when they are not adjacent. In the sample, faces 0, 1 and 3
// use texture 2 and form one group of 3 faces and 9 vertices, while face 2 has the byte 0xFF,
// meaning no texture, and gets a group of its own with index -1.
TEST_F(ModelTest, GroupsMergeByTextureAndSplitAt200Faces) {
  Model m;
  std::string error;
  ASSERT_TRUE(Parse(datakit::EncodeModel(Strip({2, 2, 0xFF, 2}, 3)), &m, &error)) << error;
  MeshGroup* g = m.nodes[0].groups;
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->next, nullptr);
  EXPECT_EQ(g->textureIndex, 2);
  EXPECT_EQ(g->faceCount, 3);
  EXPECT_EQ(g->vertexCount, 9);
  EXPECT_EQ(g->next->textureIndex, -1);
  EXPECT_EQ(g->next->faceCount, 1);
  EXPECT_EQ(g->next->next, nullptr);

  // 401 faces of a single texture, enough to go past the limit of 200 twice over.
  std::vector<uint8_t> many(401, 0);
  for (const char* name : {"big.q5d", "GermPilot.q5d"}) {
    std::memset(&m, 0, sizeof m);
    std::strcpy(m.name, name);
    std::vector<uint8_t> bytes = datakit::EncodeModel(Strip(many, 1));
    ASSERT_TRUE(ModelParse(bytes.data(), bytes.size(), &m, 1.0f, &error)) << error;
    std::vector<int> faces;
    for (MeshGroup* q = m.nodes[0].groups; q; q = q->next) {
      faces.push_back(q->faceCount);
      EXPECT_EQ(q->vertexCount, q->faceCount * 3) << "only the vertices the group uses";
      // Indices are renumbered within each group, so they count from the group's own first vertex
      // and not from the node's.
      for (int i = 0; i < q->faceCount * 3; i++) EXPECT_LT(q->indices[i], q->vertexCount);
    }
    // The model name switches splitting off: GermPilot keeps all 401 faces in one group. Under the
    // other name the sizes match repeated halving, 401 into 201 and 200, then 201 into 101 and
    // 100. A group of exactly 200 is left whole.
    if (std::strstr(name, "GermPilot"))
      EXPECT_EQ(faces, std::vector<int>({401}));
    else
      EXPECT_EQ(faces, std::vector<int>({101, 100, 200}));
  }
}

// A list loads as a run of neighbours on the cache's own next chain: the levels in order, then the
// damaged model. The damaged model has an empty listName and is not counted in levelCount, so code
// walking the levels must stop by the count and not at the end of the chain.
TEST_F(ModelTest, ListChainsLevelsThenDamagedModel) {
  Model* first = ModelLoad("house.LST", 1.0f);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "house.q5d");
  EXPECT_STREQ(first->listName, "house.LST");
  EXPECT_EQ(first->levelCount, 2);
  EXPECT_FLOAT_EQ(first->switchSize, 40.0f);
  ASSERT_NE(first->next, nullptr);
  EXPECT_STREQ(first->next->name, "house_lo.q5d");
  ASSERT_NE(first->next->next, nullptr);
  EXPECT_STREQ(first->next->next->name, "house_dam.q5d");
  EXPECT_STREQ(first->next->next->listName, "");
  EXPECT_EQ(ModelLoad("house.LST", 1.0f), first);
  EXPECT_EQ(ModelLoad("house_lo.q5d", 1.0f), first->next);  // a plain name finds the level
  Model* church = ModelLoad("church.q5d", 1.0f);
  EXPECT_EQ(first->next->next->next, church);  // appended after the damaged model
}

// The text starts with the number of levels, followed by one name and switch size per level. A
// DAMVERSION line may stand between levels without counting as one.
TEST_F(ModelTest, ListTextIsChecked) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"1\na.q5d 10\n", true},
      {"3\na.q5d 80\nDAMVERSION d.q5d\nb.q5d 20.5\nc.q5d 2\n", true},
      {"2\na.q5d 10\n", false},                           // a level missing
      {"0\n", false},
      {"x\n", false},
      {"1\na.q5d\n", false},                              // no switch size
      {"1\naaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.q5d 1\n", false},  // name too long
      {"1\na.q5d nan\n", false},                         // switch sizes are finite numbers
      {"1\na.q5d inf\n", false},
  };
  for (const Case& c : cases) {
    ModelListText list;
    std::string error;
    EXPECT_EQ(ModelListParse(c.text, std::strlen(c.text), &list, &error), c.ok) << c.text << error;
  }
  ModelListText list;
  const char* three = cases[1].text;
  ASSERT_TRUE(ModelListParse(three, std::strlen(three), &list, nullptr));
  EXPECT_EQ(list.levels, std::vector<std::string>({"a.q5d", "b.q5d", "c.q5d"}));
  EXPECT_EQ(list.damaged, "d.q5d");
  // The DAMVERSION line before b.q5d takes no slot, so names and switch sizes keep the same index.
  EXPECT_FLOAT_EQ(list.switchSizes[1], 20.5f);
}

// Each case damages one field of a valid image, and the parser must both refuse it and give a
// message.
TEST_F(ModelTest, BadModelsAreRefused) {
  ModelDesc good = Strip({0, 0}, 1);
  float up[3] = {0, 1, 0};
  good.AddNode("Child", 0, up, {}, {}, {});
  std::vector<uint8_t> base = datakit::EncodeModel(good);
  // Offsets into the image of the sample: 6 vertices, 2 faces, 1 texture, 2 nodes.
  const size_t faces = 16 + 6 * 40, names = faces + 2 * 6, nodes = names + 32, texBytes = nodes + 2 * 96;
  // Writes the low byte first, the order in which the image stores its numbers.
  auto put32 = [](std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
  };
  // Copies the bit pattern, so that NaN and infinity reach the image unchanged.
  auto putF = [&](std::vector<uint8_t>& b, size_t at, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put32(b, at, static_cast<int32_t>(bits));
  };
  // The image is a 16-byte header of counts, then 40 bytes a vertex, 6 a face, 32 a texture name,
  // 96 a node, and one texture byte a face. "Child twice" sets the root's sibling link to node 1,
  // which is already its child, so a walk would reach that node by two ways. The names filled with
  // 32 letters have no room left for a terminator.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
  } cases[] = {
      {"truncated", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
      {"huge count", [&](std::vector<uint8_t>& b) { put32(b, 0, 0x7FFFFFFF); }},
      {"no nodes", [&](std::vector<uint8_t>& b) { put32(b, 12, 0); }},
      {"face vertex", [&](std::vector<uint8_t>& b) { b[faces] = 200; }},
      {"texture index", [&](std::vector<uint8_t>& b) { b[texBytes] = 1; }},
      {"texture name", [&](std::vector<uint8_t>& b) { std::memset(&b[names], 'a', 32); }},
      {"node name", [&](std::vector<uint8_t>& b) { std::memset(&b[nodes], 'a', 32); }},
      {"link range", [&](std::vector<uint8_t>& b) { put32(b, nodes + 96 + 60, 5); }},
      {"sibling cycle", [&](std::vector<uint8_t>& b) { put32(b, nodes + 96 + 60, 1); }},
      {"parent cycle", [&](std::vector<uint8_t>& b) { put32(b, nodes + 68, 1); }},
      {"child twice", [&](std::vector<uint8_t>& b) { put32(b, nodes + 60, 1); }},
      {"face range", [&](std::vector<uint8_t>& b) { b[nodes + 76] = 3; }},
      {"NaN position", [&](std::vector<uint8_t>& b) { putF(b, 16 + 40 + 4, std::nanf("")); }},
      {"infinite normal", [&](std::vector<uint8_t>& b) { putF(b, 16 + 5 * 40 + 20, INFINITY); }},
      {"infinite texture v", [&](std::vector<uint8_t>& b) { putF(b, 16 + 36, -INFINITY); }},
      {"NaN offset", [&](std::vector<uint8_t>& b) { putF(b, nodes + 96 + 36, std::nanf("")); }},
      {"infinite rotation", [&](std::vector<uint8_t>& b) { putF(b, nodes + 52, INFINITY); }},
  };
  Model m;
  std::string error;
  // The undamaged image must parse first, or the refusals below would prove nothing about the
  // damaged field.
  ASSERT_TRUE(Parse(base, &m, &error)) << error;
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = base;
    c.spoil(bytes);
    // Cleared so that a message left by the previous case cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(Parse(bytes, &m, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  std::vector<uint8_t> bytes = base;
  bytes[faces] = 200;
  datakit::WriteFile(dir_ / "DATA" / "bad.q5d", bytes.data(), bytes.size());
  ResMountPattern("DATA\\bad.q5d");
  // The same fault met through the file path: the load returns null with the parser's reason.
  // Neither this nor the missing file may leave an entry in the cache.
  EXPECT_EQ(ModelTryLoad("bad.q5d", 1.0f, &error), nullptr);
  EXPECT_NE(error.find("vertex"), std::string::npos) << error;
  EXPECT_EQ(ModelTryLoad("missing.q5d", 1.0f, &error), nullptr);
  EXPECT_EQ(ModelCacheHead, nullptr);
  // A position that is finite in the file but not once scaled is refused too.
  bytes = base;
  // Overwrites x of the first vertex. 3.0e38 fits a float, whose largest value is about 3.4e38,
  // but 1.65 times that is 4.95e38 and overflows to infinity.
  putF(bytes, 16, 3.0e38f);
  EXPECT_TRUE(Parse(bytes, &m, &error)) << error;
  std::memset(&m, 0, sizeof m);
  EXPECT_FALSE(ModelParse(bytes.data(), bytes.size(), &m, 1.65f, &error));
}

TEST_F(ModelTest, FindNodeOffsetSumsTheChainAndStopsAtItsDepthLimit) {
  ModelDesc m;
  // The two offsets use different axes, so x counts the nodes summed along the chain and y shows
  // whether FlapL was wrongly included.
  float one[3] = {1, 0, 0}, ten[3] = {0, 10, 0};
  int root = m.AddNode("Base_Grp", -1, one, {}, {}, {});
  m.AddNode("FlapL", root, ten, {}, {}, {});          // a sibling before the wanted part
  int gun = m.AddNode("Rudder", root, one, {}, {}, {});
  int parent = gun;
  for (int d = 0; d < 70; d++) parent = m.AddNode(d == 69 ? "PilotHead" : "Seg", parent, one, {}, {}, {});
  Model model;
  std::string error;
  ASSERT_TRUE(Parse(datakit::EncodeModel(m), &model, &error)) << error;
  // Starting from -1 shows that a found part overwrites the output instead of adding to it, and
  // that a failed search leaves it untouched.
  float out[3] = {-1, -1, -1};
  ASSERT_EQ(ModelFindNodeOffset(model.nodes, 195, 1, out), 1);  // Rudder
  EXPECT_FLOAT_EQ(out[0], 2);
  EXPECT_FLOAT_EQ(out[1], 0);  // the earlier sibling's offset is not in the sum
  out[0] = -1;
  EXPECT_EQ(ModelFindNodeOffset(model.nodes, 148, 1, out), 0);  // 72 levels down
  EXPECT_FLOAT_EQ(out[0], -1);
  EXPECT_EQ(ModelFindNodeOffset(model.nodes, 39, 1, out), 1);  // still consistent after
  EXPECT_FLOAT_EQ(out[1], 10);
}

// Letter case is ignored for AileronL but matters for the _Grp ending, since Something_GRP gives
// 0. WingDamGrp counts as a group although it also contains Dam. A known name with the ending can
// carry both facts: PropEffect_Grp is 0x96 with the group bit 0x10000 set.
TEST(PartNames, TableRowsAndWordRules) {
  struct Case {
    const char* name;
    uint32_t id;
  } cases[] = {
      {"AileronL", 1},         {"aIlErOnl", 1},          {"EngineFntNsp", 37},     {"PropEffect_Grp", 0x10096},
      {"Something_Grp", 0x10000}, {"Something_GRP", 0},  {"WingDamGrp", 0x10000},  {"xo88y", 416},
      {" HpvtRgt ", 133},      {"HpvtRgt", 133},         {"RpvtLft07", 177},       {"mark_GE10_Rgt_Grp", 252},
      {"HpvtLft03", 0x40081},  {"GearTailTirePnt", 0x40006E}, {"SomeDam", kPartDamage}, {"Nothing", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(PartIdFromName(c.name), c.id) << c.name;
}

}  // namespace
