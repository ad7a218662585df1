// The navigation modes fly a small free vessel in orbit with its own attitude
// thrusters to the attitude each mode must reach, computed here from the orbit;
// hold altitude keeps a vessel slower than orbital speed at its height with its
// hover thrusters.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry.h"
#include "planet.h"
#include "testkit.h"

namespace {

const double kDegree = M_PI / 180;

// 1000 kg, a moment of inertia of 1000 kg·m² on each axis, and a pair of 10 N
// thrusters 1 m out for each turn: 20 N·m, 0.02 rad/s². Four 1000 N hover
// thrusters push along +y.
class Probe : public VESSEL3 {
 public:
  using VESSEL3::VESSEL3;
  void clbkSetClassCaps(FILEHANDLE) override {
    SetEmptyMass(500);
    SetPMI(_V(1, 1, 1));
    // Isp so high that the 500 kg hardly change.
    PROPELLANT_HANDLE tank = CreatePropellantResource(500);
    const struct {
      THGROUP_TYPE type;
      VECTOR3 pos, dir;
    } couples[] = {
        {THGROUP_ATT_PITCHUP, _V(0, 0, 1), _V(0, 1, 0)},   {THGROUP_ATT_PITCHDOWN, _V(0, 0, 1), _V(0, -1, 0)},
        {THGROUP_ATT_YAWLEFT, _V(0, 0, 1), _V(-1, 0, 0)},  {THGROUP_ATT_YAWRIGHT, _V(0, 0, 1), _V(1, 0, 0)},
        {THGROUP_ATT_BANKLEFT, _V(1, 0, 0), _V(0, -1, 0)}, {THGROUP_ATT_BANKRIGHT, _V(1, 0, 0), _V(0, 1, 0)},
    };
    for (const auto& c : couples) {
      THRUSTER_HANDLE pair[2] = {CreateThruster(c.pos, c.dir, 10, tank, 1e7),
                                 CreateThruster(-c.pos, -c.dir, 10, tank, 1e7)};
      CreateThrusterGroup(pair, 2, c.type);
    }
    THRUSTER_HANDLE hover[4];
    for (int k = 0; k < 4; ++k)
      hover[k] = CreateThruster(_V(k < 2 ? -1 : 1, -1, k % 2 ? -1 : 1), _V(0, 1, 0), 1000, tank, 1e7);
    CreateThrusterGroup(hover, 4, THGROUP_HOVER);
  }
};

const varn::ModuleEntries kProbe{[](OBJHANDLE h, int fm) -> VESSEL* { return new Probe(h, fm); },
                                 [](VESSEL* v) { delete static_cast<Probe*>(v); }, nullptr};

// A probe 300 km up, turned and turning, at the given speed across (circular:
// 7730 m/s).
std::unique_ptr<varn::Simulation> LoadProbe(double speed = 7730) {
  auto sim = std::make_unique<varn::Simulation>(varn::TestOptions());
  sim->RegisterClass("NAVPROBE", "NavProbe", kProbe);
  std::string error;
  const std::string text = varn::ScenarioBuilder()
                               .Add("P", "NAVPROBE",
                                    {"STATUS Orbiting Earth", "RPOS 6671010 0 0", "RVEL 0 300 " + std::to_string(speed),
                                     "AROT 30 -20 10", "VROT 1 -2 3"})
                               .Text();
  EXPECT_TRUE(sim->LoadScenarioText(text, "probe.scn", error)) << error;
  return sim;
}

VECTOR3 Column(const MATRIX3& m, int k) { return _V(m.data[k], m.data[3 + k], m.data[6 + k]); }

double AngleBetween(const VECTOR3& a, const VECTOR3& b) {
  return std::acos(std::max(-1.0, std::min(1.0, dotp(unit(a), unit(b))))) / kDegree;
}

TEST(Navmodes, EachAttitudeModeTurnsTheVesselToItsAttitudeAndHoldsIt) {
  // Where z and y must point, from the position and velocity alone.
  const struct {
    int mode;
    const char* name;
    VECTOR3(*forward)
    (const varn::VesselRecord&);  // null: the nose only has to be level
  } cases[] = {
      {NAVMODE_HLEVEL, "hlevel", nullptr},
      {NAVMODE_PROGRADE, "prograde", [](const varn::VesselRecord& r) { return r.rvel; }},
      {NAVMODE_RETROGRADE, "retrograde", [](const varn::VesselRecord& r) { return -r.rvel; }},
      {NAVMODE_NORMAL, "normal", [](const varn::VesselRecord& r) { return crossp(r.rpos, r.rvel); }},
      {NAVMODE_ANTINORMAL, "antinormal", [](const varn::VesselRecord& r) { return -crossp(r.rpos, r.rvel); }},
  };
  for (double accel : {1.0, 100.0}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at time acceleration " + std::to_string(accel));
      auto sim = LoadProbe();
      oapiSetTimeAcceleration(accel);
      VESSEL& probe = *sim->Interface("P");
      EXPECT_TRUE(probe.ActivateNavmode(c.mode)) << c.name;
      EXPECT_TRUE(probe.GetNavmodeState(c.mode)) << c.name;
      sim->RunUntil(200);
      // Over the next 100 s the attitude stays within half a degree.
      double worstNose = 0, worstTop = 0, fastest = 0;
      sim->RunUntil(300, [&] {
        const varn::VesselRecord& r = *sim->Find("P");
        const VECTOR3 up = unit(r.rpos);
        const VECTOR3 nose = Column(r.rot, 2), top = Column(r.rot, 1);
        if (c.forward) {
          worstNose = std::max(worstNose, AngleBetween(nose, c.forward(r)));
          const VECTOR3 wantedTop = up - unit(c.forward(r)) * dotp(up, unit(c.forward(r)));
          worstTop = std::max(worstTop, AngleBetween(top, wantedTop));
        } else {
          worstNose = std::max(worstNose, std::fabs(90 - AngleBetween(nose, up)));
          worstTop = std::max(worstTop, AngleBetween(top, up));
        }
        fastest = std::max(fastest, length(r.vrot) / kDegree);
      });
      EXPECT_LT(worstNose, 0.5) << c.name;
      EXPECT_LT(worstTop, 0.5) << c.name;
      EXPECT_LT(fastest, 0.2) << c.name;  // turning with the orbit, 0.066°/s, and no more
      EXPECT_TRUE(sim->Errors().empty()) << c.name;
    }
  }
}

TEST(Navmodes, KillRotationStopsTheTurnAndEndsItself) {
  auto sim = LoadProbe();
  VESSEL& probe = *sim->Interface("P");
  probe.ActivateNavmode(NAVMODE_KILLROT);
  sim->RunUntil(200);
  EXPECT_FALSE(probe.GetNavmodeState(NAVMODE_KILLROT));
  const varn::VesselRecord& r = *sim->Find("P");
  EXPECT_LT(length(r.vrot) / kDegree, 0.02);
  for (const auto& thruster : r.thrusters) EXPECT_EQ(thruster.level, 0);
  ASSERT_EQ(sim->Events().size(), 2u);
  EXPECT_EQ(sim->Events()[0].event, "navmode killrot on");
  EXPECT_EQ(sim->Events()[1].event, "navmode killrot off");
}

TEST(Navmodes, HoldAltitudeKeepsASlowVesselUpWithItsHoverThrusters) {
  auto sim = LoadProbe(7000);  // 730 m/s short of orbit: it would fall 1.4 m/s² without them
  VESSEL& probe = *sim->Interface("P");
  probe.ActivateNavmode(NAVMODE_HLEVEL);
  probe.ActivateNavmode(NAVMODE_HOLDALT);
  EXPECT_TRUE(probe.GetNavmodeState(NAVMODE_HLEVEL));  // hold altitude goes with an attitude mode
  const double held = sim->Find("P")->altitude;
  sim->RunUntil(100);
  double worst = 0;
  sim->RunUntil(300, [&] { worst = std::max(worst, std::fabs(sim->Find("P")->altitude - held)); });
  EXPECT_LT(worst, 5);
  EXPECT_GT(sim->Find("P")->thrusters.back().level, 0.2);
}

TEST(Navmodes, AttitudeModesExcludeEachOtherAndComeBackFromASave) {
  auto sim = LoadProbe();
  VESSEL& probe = *sim->Interface("P");
  EXPECT_TRUE(probe.ActivateNavmode(NAVMODE_PROGRADE));
  EXPECT_FALSE(probe.ActivateNavmode(NAVMODE_PROGRADE));  // already on
  EXPECT_TRUE(probe.ToggleNavmode(NAVMODE_HOLDALT));
  EXPECT_TRUE(probe.ActivateNavmode(NAVMODE_RETROGRADE));
  EXPECT_FALSE(probe.GetNavmodeState(NAVMODE_PROGRADE));
  EXPECT_TRUE(probe.GetNavmodeState(NAVMODE_HOLDALT));
  EXPECT_FALSE(probe.ActivateNavmode(0));
  EXPECT_FALSE(probe.ActivateNavmode(8));
  EXPECT_FALSE(probe.GetNavmodeState(8));
  const auto lines = varn::SavedLines(*sim, "P");
  ASSERT_EQ(lines.count("NAVMODE"), 1u);
  EXPECT_EQ(lines.at("NAVMODE"), "retrograde holdalt 3e+05");

  sim.reset();
  auto reloaded = std::make_unique<varn::Simulation>(varn::TestOptions());
  reloaded->RegisterClass("NAVPROBE", "NavProbe", kProbe);
  std::string error;
  const std::string text =
      varn::ScenarioBuilder()
          .Add("P", "NAVPROBE",
               {"STATUS Orbiting Earth", "RPOS 6671010 0 0", "RVEL 0 0 7730", "NAVMODE retrograde holdalt 299990.5"})
          .Text();
  ASSERT_TRUE(reloaded->LoadScenarioText(text, "probe.scn", error)) << error;
  EXPECT_TRUE(reloaded->Interface("P")->GetNavmodeState(NAVMODE_RETROGRADE));
  EXPECT_EQ(reloaded->Find("P")->holdAltitude, 299990.5);
  EXPECT_FALSE(reloaded->LoadScenarioText(
      varn::ScenarioBuilder()
          .Add("Q", "NAVPROBE", {"STATUS Orbiting Earth", "RPOS 6671010 0 0", "NAVMODE sideways"})
          .Text(),
      "bad.scn", error));
  EXPECT_NE(error.find("bad.scn:"), std::string::npos) << error;
}

}  // namespace
