// The module's definition as the host records it: body, meshes, tank, engines, attitude
// thrusters with every exhaust, the attitude groups and the main-engine group.
#include "ppb_test_fixture.h"
#include "world.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

using namespace ppbtest;

namespace {

// Each test loads the module, reads the host's record of what its class capabilities created, and
// checks it against expected tables written out here on their own. The record lists the thrusters
// in creation order: the four ion engines at indices 0 to 3, then the twenty attitude thrusters
// from 4. The exhausts follow the same order: the four ion plumes, then each attitude thruster's
// nozzles in turn. Groups are looked up by type through GroupMembers. The last tests count fixed
// substrings in the JSON dump and load a module with no scenario lines.
struct Exhaust {
  VECTOR3 pos, dir;
};
// One expected attitude thruster: pos is the lever arm of the force, dir the push, length and
// width the exhaust size, and exhausts the nozzles drawn on the mesh. The two rear thrusters that
// push backward have an empty list, so they add no exhaust to the record.
struct Thruster {
  VECTOR3 pos, dir;
  double length, width;
  std::vector<Exhaust> exhausts;
};

// Short names for the backward and forward axes, used both as push and as exhaust directions in
// the table below.
const VECTOR3 kNegZ = _V(0, 0, -1), kPosZ = _V(0, 0, 1);

// The attitude thrusters as drawn on the module: lever arm, push, exhaust size and nozzles.
const std::vector<Thruster> kAttitudeThrusters = {
    {_V(6, 0, 10), _V(0, -1, 0), 0.5, 0.02,
     {{_V(1.5602, 1.7296, 2.72), _V(-0.7, 0.7, 0)}, {_V(1.7417, -1.5507, 2.72), _V(0.7, 0.7, 0)}}},
    {_V(6, 0, 10), _V(0, 1, 0), 0.5, 0.02,
     {{_V(1.7306, 1.5414, 2.723), _V(0.7, -0.7, 0)}, {_V(1.5601, -1.722, 2.7233), _V(-0.7, -0.7, 0)}}},
    {_V(6, 0, 10), kNegZ, 0.5, 0.02, {{_V(1.6454, 1.6409, 2.903), kPosZ}, {_V(1.6454, -1.6409, 2.903), kPosZ}}},
    {_V(6, 0, 10), kPosZ, 1, 0.07, {{_V(1.2303, 1.9887, -3.3221), kNegZ}, {_V(1.1935, 2.2297, -3.3221), kNegZ}}},
    {_V(6, 0, 10), _V(-1, 0, 0), 0.5, 0.02,
     {{_V(1.7409, 1.7426, 2.72), _V(0.7, 0.7, 0)}, {_V(1.7409, -1.7426, 2.72), _V(0.7, -0.7, 0)}}},
    {_V(-6, 0, 10), _V(0, -1, 0), 0.5, 0.02,
     {{_V(-1.5602, 1.7296, 2.72), _V(0.7, 0.7, 0)}, {_V(-1.7417, -1.5507, 2.72), _V(-0.7, 0.7, 0)}}},
    {_V(-6, 0, 10), _V(0, 1, 0), 0.5, 0.02,
     {{_V(-1.7306, 1.5414, 2.723), _V(-0.7, -0.7, 0)}, {_V(-1.5601, -1.722, 2.7233), _V(0.7, -0.7, 0)}}},
    {_V(-6, 0, 10), kNegZ, 0.5, 0.02, {{_V(-1.6454, 1.6409, 2.903), kPosZ}, {_V(-1.6454, -1.6409, 2.903), kPosZ}}},
    {_V(-6, 0, 10), kPosZ, 1, 0.07, {{_V(-1.2303, 1.9887, -3.3221), kNegZ}, {_V(-1.1935, 2.2297, -3.3221), kNegZ}}},
    {_V(-6, 0, 10), _V(1, 0, 0), 0.5, 0.02,
     {{_V(-1.7409, 1.7426, 2.72), _V(-0.7, 0.7, 0)}, {_V(-1.7409, -1.7426, 2.72), _V(-0.7, -0.7, 0)}}},
    {_V(6, 0, -10), _V(0, -1, 0), 1, 0.07,
     {{_V(1.018, 2.3342, -3.0897), _V(-0.866, -0.5, 0)},
      {_V(0.921, 2.165, -3.0897), _V(-0.866, -0.5, 0)},
      {_V(1.4164, -1.8823, -3.0897), _V(0.866, 0.5, 0)},
      {_V(1.5213, -2.0461, -3.0897), _V(0.866, 0.5, 0)}}},
    {_V(6, 0, -10), _V(0, 1, 0), 1, 0.07,
     {{_V(1.4542, 2.0791, -3.0892), _V(0.866, -0.5, 0)},
      {_V(1.4308, 1.8846, -3.0845), _V(0.866, -0.5, 0)},
      {_V(1.053, -2.3292, -3.0896), _V(-0.866, -0.5, 0)},
      {_V(0.938, -2.1634, -3.0895), _V(-0.866, -0.5, 0)}}},
    {_V(6, 0, -10), kNegZ, 0, 0, {}},
    {_V(6, 0, -10), kPosZ, 1, 0.07, {{_V(1.2303, -1.9887, -3.3221), kNegZ}, {_V(1.1935, -2.2297, -3.3221), kNegZ}}},
    {_V(6, 0, -10), _V(-1, 0, 0), 1, 0.07,
     {{_V(1.2588, 2.2033, -2.6602), _V(0.7, 0, 0.7)},
      {_V(1.3064, 1.9596, -2.78), _V(0.7, 0, 0.7)},
      {_V(1.2588, -2.2033, -2.6602), _V(0.7, 0, 0.7)},
      {_V(1.3064, -1.9596, -2.78), _V(0.7, 0, 0.7)}}},
    {_V(-6, 0, -10), _V(0, -1, 0), 1, 0.07,
     {{_V(-1.018, 2.3342, -3.0897), _V(0.866, 0.5, 0)},
      {_V(-0.921, 2.165, -3.0897), _V(0.866, 0.5, 0)},
      {_V(-1.4164, -1.8823, -3.0897), _V(-0.866, 0.5, 0)},
      {_V(-1.5213, -2.0461, -3.0897), _V(-0.866, 0.5, 0)}}},
    {_V(-6, 0, -10), _V(0, 1, 0), 1, 0.07,
     {{_V(-1.4542, 2.0791, -3.0892), _V(-0.866, -0.5, 0)},
      {_V(-1.4308, 1.8846, -3.0845), _V(-0.866, -0.5, 0)},
      {_V(-1.053, -2.3292, -3.0896), _V(0.866, -0.5, 0)},
      {_V(-0.938, -2.1634, -3.0895), _V(0.866, -0.5, 0)}}},
    {_V(-6, 0, -10), kNegZ, 0, 0, {}},
    {_V(-6, 0, -10), kPosZ, 1, 0.07, {{_V(-1.2303, -1.9887, -3.3221), kNegZ}, {_V(-1.1935, -2.2297, -3.3221), kNegZ}}},
    {_V(-6, 0, -10), _V(1, 0, 0), 1, 0.07,
     {{_V(-1.2588, 2.2033, -2.6602), _V(-0.7, 0, 0.7)},
      {_V(-1.3064, 1.9596, -2.78), _V(-0.7, 0, 0.7)},
      {_V(-1.2588, -2.2033, -2.6602), _V(-0.7, 0, 0.7)},
      {_V(-1.3064, -1.9596, -2.78), _V(-0.7, 0, 0.7)}}},
};

// One plume position per ion engine, in engine order. All four engines push from the single point
// (0, 0, -4.56), so the mesh corners appear only here.
const VECTOR3 kIonExhausts[4] = {_V(1.265, 1.267, -4.56), _V(1.265, -1.267, -4.56), _V(-1.265, 1.267, -4.56),
                                 _V(-1.265, -1.267, -4.56)};

// Thruster indices in the record: the four ion engines come first.
int Attitude(int n) { return 4 + n; }

// Tolerance 0 throughout, because every value is set from a literal and must arrive unchanged.
TEST(PpbDefinition, BodyAndMeshes) {
  auto sim = LoadOrbiting();
  const varn::VesselRecord& r = Record(*sim);
  EXPECT_EQ(r.moduleName, "IONSTAGE1");
  EXPECT_EQ(r.size, 7);
  EXPECT_EQ(r.emptyMass, 6300);
  EXPECT_EQ(r.cw[0], 0.3);
  EXPECT_EQ(r.cw[1], 0.3);
  EXPECT_EQ(r.cw[2], 0.6);
  EXPECT_EQ(r.cw[3], 0.9);
  EXPECT_EQ(r.wingAspect, 0.1);
  EXPECT_EQ(r.wingEffectiveness, 0.1);
  varn::ExpectVectorNear(r.crossSections, _V(950, 838.24, 1080), 0, "cross sections");
  varn::ExpectVectorNear(r.rotDrag, _V(0.1, 0.1, 0.1), 0, "rotation drag");
  varn::ExpectVectorNear(r.pmi, _V(8, 8, 6), 0, "PMI");
  EXPECT_EQ(r.trimScale, 0.05);
  varn::ExpectVectorNear(r.cameraOffset, _V(0, 3, 4), 0, "camera");
  EXPECT_TRUE(r.transponder);

  // Mesh order follows the order of the AddMesh calls: body first, then the one-to-four-engine
  // meshes. Only the body is visible on load.
  const char* const names[5] = {"PPB6", "ppbion1", "ppbion2", "ppbion3", "ppbion4"};
  ASSERT_EQ(r.meshes.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(r.meshes[i].name, names[i]);
    EXPECT_EQ(r.meshes[i].visibility, i == 0 ? MESHVIS_ALWAYS : MESHVIS_NEVER) << names[i];
    varn::ExpectVectorNear(r.meshes[i].offset, _V(0, 0, 0), 0, names[i]);
  }
}

// The moment scales must be 0.0001 only with flight model 1; with flight model 0 they must stay at
// 0.
TEST(PpbDefinition, MomentScalesOnlyWithTheRealisticFlightModel) {
  for (int flightModel : {0, 1}) {
    varn::HostOptions options = varn::TestOptions();
    options.flightModel = flightModel;
    auto sim = LoadOrbiting({}, options);
    const double expected = flightModel >= 1 ? 0.0001 : 0;
    EXPECT_EQ(Record(*sim).pitchMomentScale, expected) << flightModel;
    EXPECT_EQ(Record(*sim).bankMomentScale, expected) << flightModel;
  }
}

TEST(PpbDefinition, OneTankFeedsFourIonEnginesAndTwentyAttitudeThrusters) {
  auto sim = LoadOrbiting();
  const varn::VesselRecord& r = Record(*sim);
  ASSERT_EQ(r.propellants.size(), 1u);
  EXPECT_EQ(r.propellants[0].maxMass, 1200);
  EXPECT_EQ(r.propellants[0].mass, 1200);
  EXPECT_EQ(r.propellants[0].efficiency, 1);

  // 24 thrusters is the 4 ion engines plus the 20 attitude thrusters. Each one must draw from the
  // default propellant with the same Isp and reference pressure.
  ASSERT_EQ(r.thrusters.size(), 24u);
  for (size_t i = 0; i < r.thrusters.size(); ++i) {
    const varn::ThrusterEntry& t = r.thrusters[i];
    SCOPED_TRACE("thruster " + std::to_string(i));
    EXPECT_EQ(t.tank, r.defaultPropellant);
    EXPECT_EQ(t.isp, 27000);
    EXPECT_EQ(t.ispRef, 0);
    EXPECT_EQ(t.pRef, 101400);
    if (i < 4) {
      EXPECT_EQ(t.maxThrust, 0.589);
      varn::ExpectVectorNear(t.pos, _V(0, 0, -4.56), 0, "ion engine position");
      varn::ExpectVectorNear(t.dir, _V(0, 0, 1), 0, "ion engine direction");
    } else {
      EXPECT_EQ(t.maxThrust, 250);
      // i - 4 maps a record index back to the attitude table; for example, record thruster 4 is
      // table entry 0.
      varn::ExpectVectorNear(t.pos, kAttitudeThrusters[i - 4].pos, 0, "position");
      varn::ExpectVectorNear(t.dir, kAttitudeThrusters[i - 4].dir, 0, "direction");
    }
  }
}

// Exhausts come in creation order: the four ion plumes, then each attitude thruster's nozzles.
TEST(PpbDefinition, EveryExhaustOfTheTable) {
  auto sim = LoadOrbiting();
  const varn::VesselRecord& r = Record(*sim);
  // The 48 is the sum of the table: ten front thrusters with 2 nozzles each give 20, and the rear
  // sides give 4 + 4 + 0 + 2 + 4 = 14 each, so 28.
  ASSERT_EQ(r.exhausts.size(), 4u + 48u);
  const std::vector<std::string>& textures = sim->GetWorld().textureNames;
  for (int i = 0; i < 4; ++i) {
    const varn::ExhaustEntry& e = r.exhausts[static_cast<size_t>(i)];
    SCOPED_TRACE("ion exhaust " + std::to_string(i));
    varn::HandleParts parts;
    // The handle must unpack, and its index must equal the engine's creation position, which ties
    // each plume to its own engine.
    ASSERT_TRUE(varn::UnpackHandle(e.thruster, parts));
    EXPECT_EQ(parts.index, static_cast<unsigned>(i));
    EXPECT_EQ(e.lscale, 1);
    EXPECT_EQ(e.wscale, 0.2);
    ASSERT_TRUE(e.ownPosition);
    varn::ExpectVectorNear(e.pos, kIonExhausts[i], 0, "position");
    varn::ExpectVectorNear(e.dir, _V(0, 0, 1), 0, "direction");
    // The texture handle is read as a 1-based index into the world's texture names. The two bounds
    // checks run before textures[texture - 1] is read.
    const auto texture = reinterpret_cast<std::uintptr_t>(e.texture);
    ASSERT_GE(texture, 1u);
    ASSERT_LE(texture, textures.size());
    EXPECT_EQ(textures[texture - 1], "dsp/Exhaust_blue");
  }
  // next walks the record's exhausts across all thrusters. A thruster with no nozzles advances it
  // by nothing.
  size_t next = 4;
  for (int n = 0; n < 20; ++n) {
    const Thruster& expected = kAttitudeThrusters[static_cast<size_t>(n)];
    for (size_t k = 0; k < expected.exhausts.size(); ++k, ++next) {
      ASSERT_LT(next, r.exhausts.size());
      const varn::ExhaustEntry& e = r.exhausts[next];
      SCOPED_TRACE("attitude thruster " + std::to_string(n) + " exhaust " + std::to_string(k));
      varn::HandleParts parts;
      ASSERT_TRUE(varn::UnpackHandle(e.thruster, parts));
      EXPECT_EQ(parts.index, static_cast<unsigned>(Attitude(n)));
      EXPECT_EQ(e.lscale, expected.length);
      EXPECT_EQ(e.wscale, expected.width);
      // Attitude exhausts carry no texture; only the ion plumes use one.
      EXPECT_EQ(e.texture, nullptr);
      ASSERT_TRUE(e.ownPosition);
      varn::ExpectVectorNear(e.pos, expected.exhausts[k].pos, 0, "position");
      varn::ExpectVectorNear(e.dir, expected.exhausts[k].dir, 0, "direction");
    }
  }
  // Checks that the record holds no exhaust beyond the ones the table expects.
  EXPECT_EQ(next, r.exhausts.size());
}

TEST(PpbDefinition, TwelveAttitudeGroupsInOrder) {
  auto sim = LoadOrbiting();
  const varn::VesselRecord& r = Record(*sim);
  const struct {
    THGROUP_TYPE type;
    std::vector<int> members;
  } expected[12] = {
      {THGROUP_ATT_PITCHUP, {1, 6, 10, 15}},   {THGROUP_ATT_PITCHDOWN, {0, 5, 11, 16}},
      {THGROUP_ATT_YAWRIGHT, {8, 18, 2, 12}},  {THGROUP_ATT_YAWLEFT, {3, 13, 7, 17}},
      {THGROUP_ATT_BANKRIGHT, {0, 6, 10, 16}}, {THGROUP_ATT_BANKLEFT, {1, 5, 11, 15}},
      {THGROUP_ATT_RIGHT, {9, 19}},            {THGROUP_ATT_LEFT, {4, 14}},
      {THGROUP_ATT_DOWN, {0, 5, 10, 15}},      {THGROUP_ATT_UP, {1, 6, 11, 16}},
      {THGROUP_ATT_FORWARD, {3, 8, 13, 18}},   {THGROUP_ATT_BACK, {2, 7, 12, 17}},
  };
  // At least twelve, because the main-engine group may be created after the attitude groups. The
  // first twelve must come in this type order.
  ASSERT_GE(r.groups.size(), 12u);
  for (size_t g = 0; g < 12; ++g) {
    SCOPED_TRACE("group " + std::to_string(g));
    EXPECT_EQ(r.groups[g].type, expected[g].type);
    std::vector<int> members;
    // The expected table numbers the attitude thrusters from 0; Attitude shifts each number past
    // the ion engines, so member 1 becomes record index 5.
    for (int n : expected[g].members) members.push_back(Attitude(n));
    EXPECT_EQ(GroupMembers(r, expected[g].type), members);
  }
}

// The main-engine group takes the first 4 - eng_conf ion engines; the others stay defined, on
// the same tank, in no group. A value outside 0..3 leaves no main-engine group.
TEST(PpbDefinition, MainGroupForEachEngineConfiguration) {
  // Configuration k puts engines 0 to 3 - k in the group; for example, "eng_conf 2" gives {0, 1}.
  // A value of 4 or -1 gives an empty member list.
  const struct {
    const char* line;
    std::vector<int> members;
  } cases[] = {{"eng_conf 0 ", {0, 1, 2, 3}}, {"eng_conf 1 ", {0, 1, 2}}, {"eng_conf 2 ", {0, 1}},
               {"eng_conf 3 ", {0}},          {"eng_conf 4 ", {}},       {"eng_conf -1 ", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto sim = LoadOrbiting({c.line});
    const varn::VesselRecord& r = Record(*sim);
    EXPECT_EQ(GroupMembers(r, THGROUP_MAIN), c.members);
    EXPECT_EQ(r.thrusters.size(), 24u);
    // Only groups still marked alive are counted. The test expects exactly one main group, or none
    // when the member list is empty.
    int mainGroups = 0;
    for (const auto& group : r.groups) mainGroups += group.alive && group.type == THGROUP_MAIN ? 1 : 0;
    EXPECT_EQ(mainGroups, c.members.empty() ? 0 : 1);
  }
}

// The dump shows the engines, the tank and every exhaust with its texture.
TEST(PpbDefinition, TheDumpShowsEnginesAndExhausts) {
  auto sim = LoadOrbiting();
  const std::string dump = sim->DumpJson();
  // The lambda counts occurrences of the text, and overlapping ones too, because each search
  // restarts one character after the last match.
  auto count = [&dump](const std::string& text) {
    size_t n = 0;
    for (size_t at = dump.find(text); at != std::string::npos; at = dump.find(text, at + 1)) ++n;
    return n;
  };
  // The trailing comma in each key and value pins the match to that exact field value, so 0.589
  // cannot also match a longer number.
  EXPECT_EQ(count("\"maxMass\": 1200,"), 1u);
  EXPECT_EQ(count("\"maxThrust\": 0.589,"), 4u);
  EXPECT_EQ(count("\"pos\": [0, 0, -4.56],"), 4u);
  EXPECT_EQ(count("\"maxThrust\": 250,"), 20u);
  EXPECT_EQ(count("\"isp\": 27000,"), 24u);
  EXPECT_EQ(count("\"texture\": \"dsp/Exhaust_blue\""), 4u);
  EXPECT_EQ(count("\"texture\": null"), 48u);
  for (const VECTOR3& pos : kIonExhausts) {
    char text[96];
    // Each ion exhaust position, formatted with %.12g, must appear exactly once in the dump.
    std::snprintf(text, sizeof text, "\"pos\": [%.12g, %.12g, %.12g],", pos.x, pos.y, pos.z);
    EXPECT_EQ(count(text), 1u) << text;
  }
  EXPECT_EQ(count("\"visibility\": 0,"), 4u);
}

// A module without scenario lines is what its fields hold: four engines in the main group, as
// the display says, and every part, the arrays too, drawn at its position 0.
TEST(PpbDefinition, AnEmptyBlockShowsItsFields) {
  // LoadModule with an empty list reads no scenario line, so the record shows only what
  // clbkSetClassCaps built. The HUD lines appear only after one step.
  auto sim = LoadModule({});
  const varn::VesselRecord& r = Record(*sim);
  EXPECT_EQ(GroupMembers(r, THGROUP_MAIN), (std::vector<int>{0, 1, 2, 3}));
  ASSERT_EQ(r.animations.size(), 6u);
  for (size_t a = 0; a < 6; ++a) EXPECT_EQ(r.animations[a].state, 0) << a;
  sim->Step();
  EXPECT_STREQ(HudLines(*sim).at(0).text, "4 ion engines");
  EXPECT_STREQ(HudLines(*sim).at(1).text, "V = Deploy Solar Panels");
}

}  // namespace
