// The animation set as the host records it: six animations, the airlock and engine-arm
// rotations, and per wing one chain from the rotating root through push-out and swing to the
// hinges that unfold the panels.
#include "ppb_test_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace ppbtest;

namespace {

const double kDegree = M_PI / 180;

// What the host recorded of one component, copied out while the module is loaded.
struct Component {
  UINT animation;
  double state0, state1;
  int parent;
  MGROUP_TRANSFORM::TYPE type;
  std::vector<UINT> groups;
  VECTOR3 ref, axis, shift;
  double degrees;
};

std::vector<Component> Components(const varn::VesselRecord& record) {
  std::vector<Component> components;
  for (const auto& c : record.components) {
    Component copy{c.animation, c.state0, c.state1, c.parent, c.transform->type, {}, {}, {}, {}, 0};
    copy.groups.assign(c.transform->grp, c.transform->grp + c.transform->ngrp);
    EXPECT_EQ(c.transform->mesh, 0u);
    if (c.transform->type == MGROUP_TRANSFORM::ROTATE) {
      const auto* r = static_cast<const MGROUP_ROTATE*>(c.transform);
      copy.ref = r->ref, copy.axis = r->axis, copy.degrees = r->angle / kDegree;
    } else if (c.transform->type == MGROUP_TRANSFORM::TRANSLATE) {
      copy.shift = static_cast<const MGROUP_TRANSLATE*>(c.transform)->shift;
    }
    components.push_back(copy);
  }
  return components;
}

// Per +y wing hinge of the unfolding chain: group, y, z and angle; the first hinge, the 22 panel
// hinges from the root outwards, the end hinge.
struct Hinge {
  UINT group;
  double y, z, degrees;
};
const Hinge kPlusYHinges[24] = {
    {72, 3.626556, 2.956596, 90}, {71, 4.036715, 2.967, -180}, {70, 4.449, 2.956, 180},
    {69, 4.857, 2.967, -180},     {68, 5.267, 2.956, 180},     {67, 5.677, 2.967, -180},
    {66, 6.087, 2.955733, 180},   {65, 6.498, 2.96685, -180},  {64, 6.907, 2.955733, 180},
    {63, 7.317, 2.96685, -180},   {62, 7.728, 2.955733, 180},  {61, 8.137, 2.96685, -180},
    {60, 8.548, 2.955733, 180},   {59, 8.957, 2.96685, -180},  {58, 9.367, 2.955733, 180},
    {57, 9.778, 2.96685, -180},   {56, 10.187, 2.955733, 180}, {55, 10.598, 2.96685, -180},
    {54, 11.007, 2.955733, 180},  {53, 11.417, 2.96685, -180}, {52, 11.825, 2.955733, 180},
    {51, 12.237, 2.96685, -180},  {50, 12.646, 2.955733, 180}, {16, 12.84, 2.74, -90},
};

TEST(PpbAnimations, SixAnimationsWithTheirComponents) {
  auto sim = LoadOrbiting();
  const varn::VesselRecord& r = Record(*sim);
  const double initial[6] = {0, 0, 1, 0.5, 1, 1};
  const size_t counts[6] = {1, 4, 4, 2, 48, 0};
  ASSERT_EQ(r.animations.size(), 6u);
  for (size_t a = 0; a < 6; ++a) {
    EXPECT_EQ(r.animations[a].defaultState, initial[a]) << a;
    EXPECT_EQ(r.animations[a].components.size(), counts[a]) << a;
  }

  const std::vector<Component> c = Components(r);
  ASSERT_EQ(c.size(), 1u + 4u + 2u * 27u);
  EXPECT_EQ(c[0].groups, std::vector<UINT>{87});
  varn::ExpectVectorNear(c[0].ref, _V(-0.917, 1.359, 4.510705), 0, "airlock reference");
  varn::ExpectVectorNear(c[0].axis, _V(0, 0, 1), 0, "airlock axis");
  EXPECT_NEAR(c[0].degrees, -130, 1e-4);

  const struct {
    UINT group;
    VECTOR3 ref, axis;
    double degrees;
  } arms[4] = {{83, _V(1.387, 1.29266, -3.21703), _V(-0.7, 0.7, 0), -180},
               {82, _V(1.387, -1.29266, -3.21703), _V(-0.7, -0.7, 0), 180},
               {81, _V(-1.387, -1.29266, -3.21703), _V(0.7, -0.7, 0), -180},
               {84, _V(-1.387, 1.29266, -3.21703), _V(0.7, 0.7, 0), 180}};
  for (int i = 0; i < 4; ++i) {
    const Component& arm = c[static_cast<size_t>(1 + i)];
    SCOPED_TRACE("engine arm " + std::to_string(i));
    EXPECT_EQ(arm.animation, static_cast<UINT>(kIonArm));
    EXPECT_EQ(arm.groups, std::vector<UINT>{arms[i].group});
    varn::ExpectVectorNear(arm.ref, arms[i].ref, 0, "reference");
    varn::ExpectVectorNear(arm.axis, arms[i].axis, 0, "axis");
    EXPECT_NEAR(arm.degrees, arms[i].degrees, 1e-4);
    EXPECT_EQ(arm.parent, -1);
  }

  // Each wing: root, push-out, swing, 24 hinges, each the child of the one before.
  const struct {
    double side;
    UINT root, pushOut;
    std::vector<UINT> swing;
    UINT hingeGroupOffset;  // -y hinge groups: 49, 48 .. 27, 14
  } wings[2] = {{1, 112, 110, {113, 17}, 0}, {-1, 111, 109, {108, 15}, 23}};
  for (int w = 0; w < 2; ++w) {
    const double s = wings[w].side;
    const size_t first = 5 + 27 * static_cast<size_t>(w);
    SCOPED_TRACE(s > 0 ? "+y wing" : "-y wing");
    const Component& root = c[first];
    EXPECT_EQ(root.animation, static_cast<UINT>(kWingRotation));
    EXPECT_EQ(root.parent, -1);
    EXPECT_EQ(root.groups, std::vector<UINT>{wings[w].root});
    varn::ExpectVectorNear(root.ref, _V(0, 0, 2.734), 0, "root reference");
    varn::ExpectVectorNear(root.axis, _V(0, 1, 0), 0, "root axis");
    EXPECT_NEAR(root.degrees, -360, 1e-4);

    const Component& pushOut = c[first + 1];
    EXPECT_EQ(pushOut.animation, static_cast<UINT>(kPanel1));
    EXPECT_EQ(pushOut.type, MGROUP_TRANSFORM::TRANSLATE);
    EXPECT_EQ(pushOut.groups, std::vector<UINT>{wings[w].pushOut});
    EXPECT_EQ(pushOut.state0, 0);
    EXPECT_EQ(pushOut.state1, 0.5);
    varn::ExpectVectorNear(pushOut.shift, _V(0, s, 0), 0, "push-out");

    const Component& swing = c[first + 2];
    EXPECT_EQ(swing.animation, static_cast<UINT>(kPanel1));
    EXPECT_EQ(swing.groups, wings[w].swing);
    EXPECT_EQ(swing.state0, 0.5);
    EXPECT_EQ(swing.state1, 1);
    varn::ExpectVectorNear(swing.ref, _V(0, s * 3.270634, 2.736911), 0, "swing reference");
    varn::ExpectVectorNear(swing.axis, _V(1, 0, 0), 0, "swing axis");
    EXPECT_NEAR(swing.degrees, -90 * s, 1e-4);

    for (size_t k = 0; k < 24; ++k) {
      const Component& hinge = c[first + 3 + k];
      const Hinge& expected = kPlusYHinges[k];
      SCOPED_TRACE("hinge " + std::to_string(k));
      EXPECT_EQ(hinge.animation, static_cast<UINT>(kPanelExt));
      const UINT group = s > 0 ? expected.group : (k == 23 ? 14 : expected.group - wings[w].hingeGroupOffset);
      EXPECT_EQ(hinge.groups, std::vector<UINT>{group});
      varn::ExpectVectorNear(hinge.ref, _V(0, s * expected.y, expected.z), 0, "reference");
      varn::ExpectVectorNear(hinge.axis, _V(1, 0, 0), 0, "axis");
      EXPECT_NEAR(hinge.degrees, s * expected.degrees, 1e-4);
    }
    for (size_t k = 1; k < 27; ++k) EXPECT_EQ(c[first + k].parent, static_cast<int>(first + k - 1)) << k;
  }
}

// The chain rides on the wing root: turning the wings half a turn from the modelled pose turns
// the outermost hinge with them, about the module's y axis through the root.
TEST(PpbAnimations, TheWholeWingTurnsWithItsRoot) {
  auto sim = LoadOrbiting({"PANEL1 1 1", "PANELEXT 1 1", "PANELEND 1 1", "SOLP 2 0 0 0"});
  for (UINT group : {112u, 16u, 111u, 14u}) {
    const varn::Transform t = sim->GroupTransform(kName, 0, group);
    SCOPED_TRACE(group);
    // A half turn about y through (0, 0, 2.734): x -> -x, z -> 2 * 2.734 - z.
    varn::ExpectVectorNear(t.Apply(_V(1, 2, 3)), _V(-1, 2, 2 * 2.734 - 3), 1e-6, "point");
  }
}

// Two modules share the module's transform records and still animate each on its own.
TEST(PpbAnimations, TwoModulesShareTheTransformsAndAnimateApart) {
  varn::ScenarioBuilder builder;
  builder.Add("A", "PPB", OrbitingLines()).Add("B", "PPB", OrbitingLines()).Focus("A");
  auto sim = varn::LoadTestScenario(builder.Text());
  const varn::VesselRecord& a = *sim->Find("A");
  const varn::VesselRecord& b = *sim->Find("B");
  ASSERT_EQ(a.components.size(), b.components.size());
  for (size_t i = 0; i < a.components.size(); ++i) EXPECT_EQ(a.components[i].transform, b.components[i].transform);
  EXPECT_EQ(sim->PressKey(OAPI_KEY_V), 1);
  Steps(*sim, 50);
  EXPECT_NEAR(a.animations[kPanel1].state, 0.1, 1e-9);
  EXPECT_EQ(b.animations[kPanel1].state, 0);
}

}  // namespace
