// Each configuration's definition as the host records it, loaded directly from a "MODE" line
// through the real library: the values of the configuration table, the meshes and what a
// configuration leaves defined from the one before.
#include "capsule_test_fixture.h"

#include <gtest/gtest.h>

namespace capsuletest {
namespace {

// One configuration's expected record. momentScale is checked against both the pitch and bank
// scales. tanks lists each propellant's maximum mass in creation order, and each tank is expected
// to be full.
struct Shape {
  double size, emptyMass;
  VECTOR3 pmi;
  double cw[4];
  VECTOR3 crossSections, rotDrag;
  double momentScale;
  size_t touchdownPoints;
  size_t airfoils;
  double meshShift;
  std::vector<std::string> meshes;
  size_t thrusters;
  std::vector<double> tanks;
};

// These are the four meshes that SetupMeshes adds first in every configuration, in index order.
const std::vector<std::string> kCabin = {"astro", "CM", "panel", "hatch"};
std::vector<std::string> Cabin(std::vector<std::string> more) {
  std::vector<std::string> all = kCabin;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

// The shape of each configuration loaded directly, 400 km up. Values a configuration leaves
// alone are those of the configuration before it in flight (the crew module alone before the
// chutes, the mains before the water), or else of configuration 0, which the construction
// applied.
struct Row {
  int mode;
  Shape shape;
};
// For example, row 3 keeps CW 0.5 from configuration 0 no more but sets 1.5, has no thrusters
// after ClearThrusters, and still has the entry tank of 170. Row 6 repeats the mains drag values
// because SetupFloating sets none, and adds 8 splash thrusters and a 30 tank beside the 170.
const Row kRows[] = {
    {0,
     {6,
      15590,
      {{2.3, 2.3, 2.0}},
      {0.5, 0.5, 1, 1},
      {{35, 35, 24}},
      {{0.5, 0.5, 0.3}},
      0.0001,
      3,  // from the class file
      0,
      0,
      Cabin({"cover", "SM", "solar0"}),
      34,
      {9200}}},
    {1,
     {6,
      15590,
      {{2.3, 2.3, 2.0}},
      {0.5, 0.5, 1, 1},
      {{35, 35, 24}},
      {{0.5, 0.5, 0.3}},
      0.0001,
      3,  // from the class file
      0,
      0,
      Cabin({"cover", "SM", "solar1"}),
      34,
      {9200}}},
    {2,
     {6,
      10220,
      {{1, 1, 1}},
      {0.5, 0.5, 1, 1},
      {{24, 28, 19}},
      {{0.01, 0.01, 0.005}},
      -0.00001,
      3,
      2,
      -2.06,
      Cabin({"cover"}),
      12,
      {170}}},
    {3,
     {25,
      10220,
      {{9, 9, 3}},
      {1.5, 1.5, 1, 1},
      {{29, 35, 150}},
      {{0.1, 0.1, 0.1}},
      -0.0002,
      3,
      0,
      -2.06,
      Cabin({"drogue", "heatshield"}),
      0,
      {170}}},
    {4,
     {30,
      10220,
      {{9, 9, 3}},
      {2, 2, 1, 1},
      {{26, 26, 2000}},
      {{0.5, 0.5, 0.3}},
      -0.0002,
      6,
      0,
      -2.06,
      Cabin({"chute", "heatshield"}),
      0,
      {170}}},
    {6,
     {12,
      10220,
      {{40, 20, 10}},
      {2, 2, 1, 1},
      {{26, 26, 2000}},
      {{0.5, 0.5, 0.3}},
      -0.0002,
      6,
      0,
      -2.06,
      Cabin({"balloons", "heatshield"}),
      8,
      {170, 30}}},
    {10,
     {12,
      34304,
      {{5, 5, 4}},
      {0.5, 0.5, 1, 1},
      {{35, 35, 24}},
      {{0.5, 0.5, 0.3}},
      0.0001,
      3,  // from the class file
      0,
      0,
      Cabin({"cover", "SM", "solar0", "las"}),
      34,
      {9200}}},
    {11,
     {12,
      25300,
      {{5, 5, 4}},
      {0.5, 0.5, 1, 1},
      {{35, 35, 24}},
      {{0.5, 0.5, 0.3}},
      0.0001,
      3,  // from the class file
      0,
      0,
      Cabin({"cover", "SM", "solar0", "las"}),
      34,
      {9200}}},
    {12,
     {12,
      15434,
      {{5, 5, 4}},
      {0.5, 0.5, 1, 1},
      {{35, 35, 24}},
      {{0.1, 0.1, 0.005}},
      -0.00002,
      3,
      0,
      -2.0,
      Cabin({"las"}),
      10,
      {2600, 0.0002}}},
};

TEST(CapsuleConfigurations, EachConfigurationDefinesItsShape) {
  for (const Row& row : kRows) {
    SCOPED_TRACE("MODE " + std::to_string(row.mode));
    auto sim = LoadCapsule({"MODE " + std::to_string(row.mode)});
    const VesselRecord& cm = *sim->Find(kCapsule);
    const Shape& s = row.shape;
    // The names are checked once straight after loading and again after the rebuild below, so that
    // both build paths must give the same list.
    EXPECT_EQ(MeshNames(cm), s.meshes) << "right after loading";
    // The meshes rebuilt once in flight (D rebuilds them in every configuration but 1, where
    // it deploys the arrays).
    if (row.mode != 1) sim->PressKey(OAPI_KEY_D);
    EXPECT_EQ(cm.size, s.size);
    EXPECT_EQ(cm.emptyMass, s.emptyMass);
    varn::ExpectVectorNear(cm.pmi, s.pmi, 0, "pmi");
    for (int k = 0; k < 4; ++k) EXPECT_EQ(cm.cw[k], s.cw[k]) << "cw " << k;
    varn::ExpectVectorNear(cm.crossSections, s.crossSections, 0, "cross sections");
    varn::ExpectVectorNear(cm.rotDrag, s.rotDrag, 0, "rotation drag");
    EXPECT_EQ(cm.pitchMomentScale, s.momentScale);
    EXPECT_EQ(cm.bankMomentScale, s.momentScale);
    EXPECT_EQ(cm.touchdown.size(), s.touchdownPoints);
    EXPECT_EQ(cm.airfoils.size(), s.airfoils);
    EXPECT_EQ(MeshNames(cm), s.meshes);
    // Every mesh from index 1 sits exactly at (0, 0, shift). Mesh 0, the astronaut, has its own
    // offset, a sum that is compared with a tolerance.
    for (size_t m = 1; m < cm.meshes.size(); ++m)
      varn::ExpectVectorNear(cm.meshes[m].offset, _V(0, 0, s.meshShift), 0, "mesh " + std::to_string(m));
    varn::ExpectVectorNear(cm.meshes[0].offset, _V(0.41, 1.1, s.meshShift + 2.3), 1e-12, "astronaut");
    varn::ExpectVectorNear(cm.cameraOffset, _V(-0.41, 1.6, s.meshShift + 2.2), 1e-12, "camera");
    EXPECT_EQ(cm.thrusters.size(), s.thrusters);
    ASSERT_EQ(cm.propellants.size(), s.tanks.size());
    for (size_t t = 0; t < s.tanks.size(); ++t) {
      EXPECT_EQ(cm.propellants[t].maxMass, s.tanks[t]) << "tank " << t;
      // Loading directly must leave every tank full, including those kept from the construction's
      // configuration.
      EXPECT_EQ(cm.propellants[t].mass, s.tanks[t]) << "tank " << t << " starts full";
    }
    // The saved MODE must give back the number that was loaded.
    EXPECT_EQ(SavedMode(*sim), row.mode);
    EXPECT_TRUE(sim->Errors().empty());
  }
}

// These are settings that Shape does not hold, each checked in the one configuration that sets it.
TEST(CapsuleConfigurations, SettingsOfTheirOwn) {
  {
    auto orbit = LoadCapsule({"MODE 0"});
    const VesselRecord& cm = *orbit->Find(kCapsule);
    EXPECT_TRUE(cm.hasDock);
    varn::ExpectVectorNear(cm.dockPos, _V(0, 0, 4.1), 0, "dock");
    varn::ExpectVectorNear(cm.dockRot, _V(0, 1, 0), 0, "dock rotation");
    EXPECT_EQ(cm.cogElevation, 2.5);
    // The rotation range of the cockpit view, set once by the definition.
    EXPECT_DOUBLE_EQ(cm.cameraRange[0], 3.141592653589793);
    EXPECT_DOUBLE_EQ(cm.cameraRange[1], 3.141592653589793);
    EXPECT_DOUBLE_EQ(cm.cameraRange[2], 1.2566370614359172);
    EXPECT_DOUBLE_EQ(cm.cameraRange[3], 1.2566370614359172);
    // Only the four cabin meshes are visible inside and out. Mesh 4, the cover in configuration 0,
    // is added through the lambda and keeps the default.
    for (size_t m = 0; m < 4; ++m) EXPECT_EQ(cm.meshes[m].visibility, MESHVIS_EXTERNAL | MESHVIS_VC) << m;
    EXPECT_EQ(cm.meshes[4].visibility, MESHVIS_EXTERNAL);  // the host's default
  }
  {
    Start low;
    low.altitude = 50000;  // below the heat-shield altitude: built once, shifted once
    auto entry = LoadCapsule({"MODE 2"}, low);
    const VesselRecord& e = *entry->Find(kCapsule);
    varn::ExpectVectorNear(e.dockPos, _V(0, 0, 2.1), 0, "entry dock");
    EXPECT_EQ(e.wingAspect, 1);
    EXPECT_EQ(e.wingEffectiveness, 1);
    EXPECT_EQ(e.frictionLng, 0.2);
    varn::ExpectVectorNear(e.touchdown[1].pos, _V(-2, 1, 0), 0, "entry touchdown");
    ASSERT_EQ(e.airfoils.size(), 2u);
    EXPECT_EQ(e.airfoils[0].align, LIFT_VERTICAL);
    varn::ExpectVectorNear(e.airfoils[0].ref, _V(0, 0.01, 0.1), 0, "vertical airfoil");
    EXPECT_EQ(e.airfoils[1].align, LIFT_HORIZONTAL);
    varn::ExpectVectorNear(e.airfoils[1].ref, _V(0, 0, 0.01), 0, "horizontal airfoil");
    for (const auto& airfoil : e.airfoils) {
      EXPECT_EQ(airfoil.chord, 5.5);
      EXPECT_EQ(airfoil.area, 0);
      EXPECT_EQ(airfoil.aspect, 1.27);
    }
    // The shift equals the mesh offset exactly once, because at 50 km the meshes are not rebuilt
    // after placement.
    varn::ExpectVectorNear(e.centreOfMassShift, _V(0, 0, -2.06), 1e-12, "centre of mass shift");
  }
  {
    auto drogues = LoadCapsule({"MODE 3"});
    const VesselRecord& d = *drogues->Find(kCapsule);
    EXPECT_EQ(d.trimScale, 0);
    EXPECT_EQ(d.frictionLat, 0.3);
    EXPECT_EQ(d.meshes[4].visibility, MESHVIS_ALWAYS);  // the drogues show in the cockpit too
    varn::ExpectVectorNear(d.touchdown[0].pos, _V(0, -5, -8), 0, "drogue touchdown");
  }

  // The touchdown table under the mains and on the water.
  auto mains = LoadCapsule({"MODE 4"});
  // Both configuration 4 and configuration 6 install this table.
  const auto& points = mains->Find(kCapsule)->touchdown;
  ASSERT_EQ(points.size(), 6u);
  // Each point is checked by its index in the table: point 1 is the first of the three stiffer
  // ones, with a longitudinal friction of 0.2.
  varn::ExpectVectorNear(points[0].pos, _V(0, -3.6, -1.2), 0, "point 1");
  EXPECT_EQ(points[0].stiffness, 90000);
  EXPECT_EQ(points[0].mu_lng, 0.2);
  varn::ExpectVectorNear(points[5].pos, _V(5.0, 4.0, 3.0), 0, "point 6");
  EXPECT_EQ(points[5].stiffness, 80000);
  EXPECT_EQ(points[5].damping, 100);
  EXPECT_EQ(points[5].mu, 3.0);
  EXPECT_EQ(points[5].mu_lng, 0);
}

TEST(CapsuleConfigurations, HeatShieldShowsOnEntryBelow82Kilometres) {
  // The two altitudes fall on either side of kHeatshieldAltitude. At 83 km the mesh list built at
  // construction is rebuilt after placement without the shield; at 81 km it keeps the shield.
  for (double altitude : {81000.0, 83000.0}) {
    Start start;
    start.altitude = altitude;
    auto sim = LoadCapsule({"MODE 2"}, start);
    EXPECT_EQ(MeshNames(*sim->Find(kCapsule)).back() == "heatshield", altitude < 82000) << "loaded at " << altitude;
    sim->PressKey(OAPI_KEY_D);  // rebuilds the meshes
    const auto names = MeshNames(*sim->Find(kCapsule));
    EXPECT_EQ(names.back() == "heatshield", altitude < 82000) << altitude;
  }
}

// Landed, the launch stack and the orbiting capsule stand nose up on the service module's base.
TEST(CapsuleConfigurations, TheStackStandsNoseUpOnItsBase) {
  // These are the four configurations that carry the service module.
  for (const char* mode : {"MODE 0", "MODE 1", "MODE 10", "MODE 11"}) {
    SCOPED_TRACE(mode);
    varn::ScenarioBuilder builder;
    builder.Add(kCapsule, "CEV", {"STATUS Landed Earth", "POS 10.0 20.0", "HEADING 30.0", mode});
    auto sim = varn::LoadTestScenario(builder.Text());
    const VesselRecord& cm = *sim->Find(kCapsule);
    RunFor(*sim, 1);
    EXPECT_TRUE(cm.landed);
    // The third column of the rotation matrix is the capsule's +z axis in the global frame. A dot
    // product of 1 with the radial unit vector means the nose points straight up.
    const VECTOR3 nose = _V(cm.rot.m13, cm.rot.m23, cm.rot.m33);
    EXPECT_NEAR(dotp(nose, unit(cm.rpos)), 1, 1e-12);
    EXPECT_NEAR(cm.altitude, 3.5, 1e-6);  // the base 3.5 m behind the origin
    EXPECT_TRUE(sim->Errors().empty());
  }
}

TEST(CapsuleConfigurations, FairingPanelsOnlyOnTheFullStack) {
  const std::vector<std::string> stack = {"cover", "SM", "solar0", "las"};
  std::vector<std::string> withFairings = stack;
  withFairings.insert(withFairings.end(), {"fair1", "fair2", "fair3"});
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> meshes;
  };
  // FAIRING on mode 11 adds nothing, because SetupMeshes shows panels only in mode 10. Mode 10
  // without a FAIRING line keeps the flag at 0.
  const Case cases[] = {
      {{"MODE 10", "FAIRING 10"}, Cabin(withFairings)},
      {{"MODE 10"}, Cabin(stack)},
      {{"MODE 11", "FAIRING 11"}, Cabin(stack)},
  };
  for (const Case& c : cases) {
    auto sim = LoadCapsule(c.lines);
    EXPECT_EQ(MeshNames(*sim->Find(kCapsule)), c.meshes) << c.lines[0] << " " << c.lines.size();
  }
}

TEST(CapsuleConfigurations, NumbersWithoutASetUpKeepConfigurationZero) {
  // No set-up exists for any of these numbers, so the construction's configuration 0 stays, while
  // the saved MODE repeats the number as read: substr(5) of "MODE -1" is "-1".
  for (const char* line : {"MODE 7", "MODE 9", "MODE -1", "MODE 13"}) {
    auto sim = LoadCapsule({line});
    const VesselRecord& cm = *sim->Find(kCapsule);
    EXPECT_EQ(cm.emptyMass, 15590) << line;
    EXPECT_EQ(MeshNames(cm), Cabin({"cover", "SM", "solar0"})) << line;
    EXPECT_EQ(varn::SavedLines(*sim, kCapsule)["MODE"], std::string(line).substr(5)) << line;
    RunFor(*sim, 1);  // the sequence has nothing to do
    EXPECT_EQ(cm.emptyMass, 15590) << line;
    EXPECT_TRUE(sim->Errors().empty()) << line;
  }
}

}  // namespace
}  // namespace capsuletest
