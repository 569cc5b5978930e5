// Model hierarchy drawing on the recording back-end: part filter answers, post-callbacks,
// never-drawn and group parts, balanced stacks and the tree drawer's texture pushes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "draw_fixture.h"
#include "gx/gxtex.h"
#include "render/drawnode.h"
#include "render/drawtree.h"
#include "world/entity.h"

namespace {

using datakit::ModelDesc;
using datakit::ModelVertexDesc;
using rendertest::DrawTest;

// Node answers of the test filter by node index, and the nodes whose post-callback ran.
std::map<int, int> Answers;
std::vector<int> Posts;
Model* Current;

void RecordPost(Entity*, ModelNode* node, int) { Posts.push_back(static_cast<int>(node - Current->nodes)); }

int TestFilter(PartPostFn* post, Entity*, ModelNode* node, int) {
  int index = static_cast<int>(node - Current->nodes);
  *post = RecordPost;
  auto it = Answers.find(index);
  return it == Answers.end() ? 0 : it->second;
}

class Hierarchy : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    BuildModel();
  }
  void BuildModel() {
    Answers.clear();
    Posts.clear();
    // Root 0 (a group) > A 1 (left) > A1 2 (middle); B 3 (right), a sibling of A. Each
    // drawing node owns one square at its own origin.
    ModelDesc d;
    const float zero[3] = {0, 0, 0}, a[3] = {-3, 0, 10 * forward_}, a1[3] = {3, 0, 0}, b[3] = {3, 0, 10 * forward_};
    std::vector<ModelVertexDesc> v;
    std::vector<uint16_t> t;
    Square(v, t, 0, 0, 0);
    int root = d.AddNode("Base_Grp", -1, zero, {}, {}, {});
    int na = d.AddNode(names_[0], root, a, v, t, {});
    d.AddNode(names_[1], na, a1, v, t, {});
    d.AddNode(names_[2], root, b, v, t, {});
    model_ = Current = Build(d);
    entity_.filterPart = TestFilter;
  }
  // Which of A, A1, B were drawn, by the screen x of their triangles.
  std::set<int> Drawn() {
    float centres[3][4] = {{-3, 0, 10 * forward_, 1}, {0, 0, 10 * forward_, 1}, {3, 0, 10 * forward_, 1}};
    float sx[3];
    for (int i = 0; i < 3; i++) {
      float out[4];
      EXPECT_TRUE(GXProjectWorldPoint(out, centres[i]));
      sx[i] = out[0];
    }
    std::set<int> drawn;
    for (const RecordedDraw& d : Recording.draws) {
      if (d.slot != "DrawTriangles" || d.vertices.empty()) continue;
      float x = 0;
      for (const GXScreenVertex& v : d.vertices) x += v.x;
      x /= static_cast<float>(d.vertices.size());
      int best = 0;
      for (int i = 1; i < 3; i++)
        if (std::fabs(sx[i] - x) < std::fabs(sx[best] - x)) best = i;
      drawn.insert(best + 1);
    }
    return drawn;
  }
  void Draw(int pass = 0) {
    Recording.Reset();
    Posts.clear();
    ModelDrawEntity(&entity_, model_, pass);
    GXEndFrame();
  }
  const char* names_[3] = {"A", "A1", "B"};
  Model* model_ = nullptr;
  Entity entity_;
};

TEST_F(Hierarchy, FilterAnswersHideSkipAndDrawSubTrees) {
  Draw();
  EXPECT_EQ(Drawn(), (std::set<int>{1, 2, 3}));
  EXPECT_EQ(Posts, (std::vector<int>{2, 1, 3, 0}));  // after each node's children

  Answers = {{1, 1}};  // skip A: its sub-tree goes, its post-callback and its sibling stay
  Draw();
  EXPECT_EQ(Drawn(), (std::set<int>{3}));
  EXPECT_EQ(Posts, (std::vector<int>{1, 3, 0}));

  Answers = {{1, 2}};  // hide A: A1 inherits the hidden mode
  Draw();
  EXPECT_EQ(Drawn(), (std::set<int>{3}));

  Answers = {{1, 2}, {2, 3}};  // hide A, draw A1: only A1 of that branch
  Draw();
  EXPECT_EQ(Drawn(), (std::set<int>{2, 3}));

  Answers = {{0, 2}, {3, 3}};  // the root hidden: B drawn by its own answer only
  Draw();
  EXPECT_EQ(Drawn(), (std::set<int>{3}));
}

TEST_F(Hierarchy, GroupAndEffectBitsAndUntexturedNodes) {
  names_[0] = "Left_Grp";  // group: no mesh of its own, its child is drawn
  names_[2] = "RightEffect";  // effect bit: neither drawn nor its sub-tree
  BuildModel();
  EXPECT_EQ(model_->nodes[1].partId, 0x10000u);
  EXPECT_EQ(model_->nodes[3].partId, 0x100000u);
  Answers = {{3, 3}};  // the filter cannot draw a never-drawn part
  Draw();
  EXPECT_EQ(Drawn(), (std::set<int>{2}));
  EXPECT_EQ(Posts, (std::vector<int>{2, 1, 3, 0}));  // the filter is still asked
}

TEST_F(Hierarchy, StacksAreBalancedAfterEveryAnswer) {
  GXC& c = context_;
  for (int answer = 0; answer <= 3; answer++) {
    Answers = {{0, answer}, {1, 3 - answer}, {2, answer}};
    int matrix = c.stacks[0].depth, textures = c.textureStackDepth, states = c.stateStackDepth;
    GXMaterial* material = c.currentMaterial;
    Draw(answer % 3);
    EXPECT_EQ(c.stacks[0].depth, matrix) << answer;
    EXPECT_EQ(c.textureStackDepth, textures) << answer;
    EXPECT_EQ(c.stateStackDepth, states) << answer;
    EXPECT_EQ(c.currentMaterial, material) << answer;
  }
  // With the entity placed at a distance and turned, the same.
  entity_.position[2] = 5 * forward_;
  entity_.attitude[0] = 0.3f;
  Draw();
  EXPECT_EQ(c.stacks[0].depth, 0);
}

// Trees: consecutive groups of one texture push it once, the texture is popped at the end, and
// a reset of the cache's last texture makes the next tree push its own.
class Tree : public DrawTest {
 protected:
  Model* Instrument(const std::vector<uint8_t>& textures, const char* name) {
    ModelDesc d;
    d.textures = {"t0", "t1"};
    const float zero[3] = {0, 0, 0}, at[3] = {0, 0, 10 * forward_};
    int root = d.AddNode("Base_Grp", -1, at, {}, {}, {});
    for (uint8_t tex : textures) {
      std::vector<ModelVertexDesc> v;
      std::vector<uint16_t> t;
      Square(v, t, 0, 0, 0);
      d.AddNode("Part", root, zero, v, t, {tex});
    }
    Model* m = Build(d, name);
    for (int n = 0; n < m->nodeCount; n++)
      for (MeshGroup* g = m->nodes[n].groups; g; g = g->next) g->texture = &textures_[g->textureIndex + 2 * models_];
    models_++;
    return m;
  }
  void SetUp() override {
    DrawTest::SetUp();
    for (int i = 0; i < 4; i++) {
      textures_[i] = GXTexture{};
      textures_[i].serial = 100 + i;
    }
  }
  std::vector<uint32_t> DrawSerials() {
    std::vector<uint32_t> s;
    for (const RecordedDraw& d : Recording.draws)
      if (d.slot == "DrawTriangles") s.push_back(d.textureSerial);
    return s;
  }
  GXTexture textures_[4];
  int models_ = 0;
};

TEST_F(Tree, ConsecutiveGroupsOfOneTexturePushItOnce) {
  Model* m = Instrument({0, 0, 1}, "a.q5d");
  int depth = context_.textureStackDepth;
  ModelDrawTreeNewFrame();
  ModelDrawTree(m->nodes, nullptr, nullptr, m);
  EXPECT_EQ(ModelTreeTextureCache.pushed, 2);
  EXPECT_EQ(context_.textureStackDepth, depth);
  EXPECT_EQ(DrawSerials(), (std::vector<uint32_t>{100, 100, 101}));
}

TEST_F(Tree, EachInstrumentDrawsWithItsOwnTextureAfterTheReset) {
  Model* a = Instrument({0}, "a.q5d");
  Model* b = Instrument({0}, "b.q5d");
  ModelDrawTreeNewFrame();
  ModelDrawTree(a->nodes, nullptr, nullptr, a);
  ModelTreeTextureCache.lastTexture = -1;  // the caller's contract between instruments
  ModelDrawTree(b->nodes, nullptr, nullptr, b);
  EXPECT_EQ(ModelTreeTextureCache.pushed, 1);
  EXPECT_EQ(DrawSerials(), (std::vector<uint32_t>{100, 102}));
}

TEST_F(Tree, HiddenNodesAndSkippingCallbacksLeaveTheirSiblings) {
  Model* m = Instrument({0, 1, 1}, "a.q5d");
  m->nodes[1].flags |= kNodeHidden;
  auto skipSecond = [](void*, ModelNode* node) { return node->model->nodes + 2 == node ? 1 : 0; };
  ModelDrawTree(m->nodes, this, skipSecond, m);
  EXPECT_EQ(DrawSerials(), (std::vector<uint32_t>{101}));  // only the third part
}

TEST_F(Tree, NodeMeshDrawsTheFirstGroupWithTheCurrentTexture) {
  Model* m = Instrument({0, 1}, "a.q5d");
  GXPushTexture(&textures_[3]);
  GXTranslate(0, 0, 10 * forward_);
  ModelDrawNodeMesh(&m->nodes[1]);
  ModelDrawNodeMesh(nullptr);
  GXPopTexture();
  EXPECT_EQ(DrawSerials(), (std::vector<uint32_t>{103}));
}

}  // namespace
