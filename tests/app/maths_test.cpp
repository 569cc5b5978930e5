#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/clock.h"
#include "app/maths.h"
#include "app/random.h"

namespace {

constexpr float kPi = 3.14159265f;

void ExpectVec(const float* got, std::initializer_list<float> want, float tolerance = 1e-5f) {
  int i = 0;
  for (float w : want) {
    EXPECT_NEAR(got[i], w, tolerance) << "component " << i;
    ++i;
  }
}

}  // namespace

TEST(Maths, WrapAngle) {
  struct Case {
    float in, out;
  } cases[] = {
      {-kPi / 2, 3 * kPi / 2}, {7.0f, 7.0f - 6.2831855f}, {-6.2831855f, 6.2831855f},
      {0.0f, 0.0f},            {1.0f, 1.0f},              {6.2831855f, 0.0f},
      {-7.0f, -7.0f + 2 * 6.2831855f},
  };
  for (const auto& c : cases) EXPECT_NEAR(MatWrapAngle(c.in), c.out, 1e-6f) << c.in;
}

TEST(Maths, ElementaryRotationsChangeTheirTwoRows) {
  const float a = 0.3f, c = std::cos(a), s = std::sin(a);
  struct Case {
    void (*rotate)(float, MatRotation*);
    float rows[3][3];
  } cases[] = {
      {MatRotateX, {{1, 0, 0}, {0, c, s}, {0, -s, c}}},
      {MatRotateY, {{c, 0, -s}, {0, 1, 0}, {s, 0, c}}},
      {MatRotateZ, {{c, s, 0}, {-s, c, 0}, {0, 0, 1}}},
  };
  for (const auto& k : cases) {
    MatRotation m;
    MatIdentity(&m);
    m.m[3][0] = 5;  // the translation row stays
    k.rotate(a, &m);
    for (int r = 0; r < 3; ++r) ExpectVec(m.m[r], {k.rows[r][0], k.rows[r][1], k.rows[r][2]});
    ExpectVec(m.m[3], {5, 0, 0});
  }
}

TEST(Maths, CompositeRotationsApplyInOrderAndTransformPointAddsTranslation) {
  // M = Rz Rx Ry: a point turned by it goes through Rz first.
  MatRotation m;
  MatIdentity(&m);
  MatRotateYXZ(&m, 0, kPi / 2, kPi / 2);  // ax 0, az 90, ay 90
  m.m[3][0] = 1;
  m.m[3][1] = 2;
  m.m[3][2] = 3;
  float p[3] = {1, 0, 0};  // Rz(90): (0, 1, 0); Ry(90) keeps it
  MatTransformPoint(p, &m);
  ExpectVec(p, {1, 3, 3});

  MatIdentity(&m);
  MatRotateZXY(&m, 0, kPi / 2, kPi / 2);  // M = Ry Rx Rz: Ry first
  float q[3] = {1, 0, 0};                 // Ry(90): (0, 0, -1); Rz keeps it
  MatTransformPoint(q, &m);
  ExpectVec(q, {0, 0, -1});
}

TEST(Maths, ObjectFramesAreInverseAndFollowTheHeading) {
  const float angles[][3] = {{0, 0, 0}, {0.7f, -0.3f, 1.2f}, {-2.5f, 1.1f, -0.4f}, {kPi, kPi / 2, 0.1f}};
  for (const auto& a : angles) {
    float v[3] = {3, -4, 5}, world[3], back[3];
    MathBodyToWorld(a, v, world);
    MathWorldToBody(a, world, back);
    ExpectVec(back, {3, -4, 5}, 1e-4f);
    MathWorldToBody(a, v, v);  // in place
    MathBodyToWorld(a, v, v);
    ExpectVec(v, {3, -4, 5}, 1e-4f);
  }
  // Heading 90 degrees: the nose (object z) points along world x, the right wing along -z.
  const float east[3] = {kPi / 2, 0, 0};
  float forward[3] = {0, 0, 1}, right[3] = {1, 0, 0}, out[3];
  MathBodyToWorld(east, forward, out);
  ExpectVec(out, {1, 0, 0});
  MathBodyToWorld(east, right, out);
  ExpectVec(out, {0, 0, -1});
  // Pitched up: the nose climbs.
  const float up[3] = {0, 0.5f, 0};
  MathBodyToWorld(up, forward, out);
  ExpectVec(out, {0, std::sin(0.5f), std::cos(0.5f)});
}

TEST(Maths, AnglesToPoint) {
  struct Case {
    float to[3];
    float heading, pitch, horizontal;
  } cases[] = {
      {{0, 0, 10}, 0, 0, 10},
      {{10, 0, 0}, kPi / 2, 0, 10},
      {{0, 10, 0}, 0, kPi / 2, 0},
      {{-3, -4, 0}, -kPi / 2, std::atan2(-4.0f, 3.0f), 3},
  };
  const float from[3] = {0, 0, 0};
  for (const auto& c : cases) {
    float h = -1, p = -1, d = -1;
    MathAnglesToPoint(from, c.to, &h, &p, &d);
    EXPECT_NEAR(h, c.heading, 1e-6f);
    EXPECT_NEAR(p, c.pitch, 1e-6f);
    EXPECT_NEAR(d, c.horizontal, 1e-5f);
    // The pitch does not depend on the heading or the distance being asked for.
    float p2 = -1;
    MathAnglesToPoint(from, c.to, nullptr, &p2, nullptr);
    EXPECT_FLOAT_EQ(p2, p);
  }
  const float pos[3] = {3, 100, -4};
  EXPECT_FLOAT_EQ(MathDistanceXZ(pos, 0, 0), 5);
}

TEST(Maths, MountToWorldCombinesMountAndObjectAngles) {
  MountPoint mount{{1, 0, 2}, 0.25f, 0.1f};
  const float angles[3] = {0.5f, 0, 0};
  float out[3], pos[3];
  MathMountToWorld(out, pos, &mount, angles);
  ExpectVec(out, {0.75f, 0.1f, 0});
  float expected[3];
  MathBodyToWorld(angles, mount.offset, expected);
  ExpectVec(pos, {expected[0], expected[1], expected[2]});
  ExpectVec(MathAimVector, {50 * std::cos(0.1f) * std::sin(0.75f), 50 * std::sin(0.1f), 50 * std::cos(0.1f) * std::cos(0.75f)}, 1e-4f);

  // A mount aimed past the vertical: the line of fire turns round and the pitch folds back.
  MountPoint over{{0, 0, 0}, 0, 2.0f};
  const float level[3] = {0, 0, 0};
  MathMountToWorld(out, pos, &over, level);
  EXPECT_NEAR(std::fabs(out[0]), kPi, 1e-5f);
  EXPECT_NEAR(out[1], kPi - 2.0f, 1e-5f);
}

TEST(Maths, ChancePerSecondFollowsTheStepAndSurvivesAPause) {
  const int n = 40000;
  RandomSeed(321);
  std::vector<int> draws;
  for (int i = 0; i < n; ++i) draws.push_back(RandomRuntime());

  // Paused: no division by zero; only a zero draw answers 1.
  SimClock.scaledStep = 0;
  RandomSeed(321);
  for (int i = 0; i < n; ++i) ASSERT_EQ(RandomChancePerSecond(2.0f), draws[i] == 0 ? 1 : 0) << i;

  // Step 0.05 s, interval 1 s: true when trunc(trunc(20 r) / 32767) is 0, i.e. r <= 1638.
  SimClock.scaledStep = 0.05f;
  RandomSeed(321);
  int hits = 0;
  for (int i = 0; i < n; ++i) {
    int got = RandomChancePerSecond(1.0f);
    ASSERT_EQ(got, draws[i] <= 1638 ? 1 : 0) << i << " draw " << draws[i];
    hits += got;
  }
  EXPECT_NEAR(hits, n * 0.05, n * 0.01);

  // A tiny time scale makes r / step huge: still a plain answer.
  SimClock.scaledStep = 1e-9f;
  for (int i = 0; i < 1000; ++i) {
    int got = RandomChancePerSecond(1e6f);
    ASSERT_TRUE(got == 0 || got == 1);
  }
  SimClock.scaledStep = 0;
}

TEST(Quaternions, ToAnglesSlerpAndAngle) {
  const float t = 0.7f, c = std::cos(t / 2), s = std::sin(t / 2);
  struct Case {
    float q[4];
    float angles[3];
  } cases[] = {
      {{c, 0, 0, s}, {t, 0, 0}},  // about z: the first angle
      {{c, 0, s, 0}, {0, t, 0}},  // about y: the second
      {{c, s, 0, 0}, {0, 0, t}},  // about x: the third
      {{1, 0, -1, 0}, {0, -kPi / 2, 0}},  // not normalised: the asin argument is limited
  };
  for (const auto& k : cases) {
    float out[3];
    QuatToEuler(out, k.q);
    ExpectVec(out, {k.angles[0], k.angles[1], k.angles[2]});
  }

  float a[4] = {0.5f, 0.5f, 0.5f, 0.5f}, b[4] = {0.5f, 0.5f, 0.5f, 0.5f}, out[4];
  for (float tt : {0.0f, 0.3f, 1.0f}) {
    QuatSlerp(out, a, b, tt);
    ExpectVec(out, {0.5f, 0.5f, 0.5f, 0.5f});
  }
  float negA[4] = {-0.5f, -0.5f, -0.5f, -0.5f};
  QuatSlerp(out, a, negA, 0.4f);
  ExpectVec(out, {0.5f, 0.5f, 0.5f, 0.5f});
  ExpectVec(negA, {0.5f, 0.5f, 0.5f, 0.5f});  // the caller's b was turned round

  float id[4] = {1, 0, 0, 0}, quarter[4] = {std::cos(kPi / 4), 0, std::sin(kPi / 4), 0};
  QuatSlerp(out, id, quarter, 0.5f);
  ExpectVec(out, {std::cos(kPi / 8), 0, std::sin(kPi / 8), 0});

  EXPECT_FLOAT_EQ(QuatAngle(a, a), 0);
  float minusId[4] = {-1, 0, 0, 0};
  EXPECT_FLOAT_EQ(QuatAngle(id, minusId), 0);
  EXPECT_NEAR(QuatAngle(id, quarter), kPi / 4, 1e-5f);
}
