// The four propulsion sets as the host records them: tanks, thrusters with their tanks and
// Isp, groups with their members, exhausts and particle streams.
#include "capsule_test_fixture.h"

#include "handles.h"

#include <gtest/gtest.h>

namespace capsuletest {
namespace {

// Unpacks a handle into its parts and returns the index field, or -1 when the handle does not
// unpack. The tests compare handles to thrusters and tanks through this index.
int IndexOf(const void* handle) {
  varn::HandleParts parts;
  return varn::UnpackHandle(handle, parts) ? static_cast<int>(parts.index) : -1;
}

// The streams of a vessel by thruster index.
const PARTICLESTREAMSPEC* StreamOf(const VesselRecord& vessel, int thruster) {
  // Linear scan that returns the spec of the first stream whose thruster handle unpacks to this
  // index, so a thruster with two streams reports only its first.
  for (const auto& stream : vessel.streams)
    if (IndexOf(stream.thruster) == thruster) return stream.spec;
  // No stream is bound to this thruster, including when its handle does not unpack (IndexOf gives
  // -1).
  return nullptr;
}

// Same scan over the exhausts. It returns a pointer into vessel.exhausts, which stays valid only
// while that vector is not resized.
const varn::ExhaustEntry* ExhaustOf(const VesselRecord& vessel, int thruster) {
  for (const auto& exhaust : vessel.exhausts)
    if (IndexOf(exhaust.thruster) == thruster) return &exhaust;
  return nullptr;
}

// MODE 0 holds 34 thrusters: attitude 0–23, main engine 24, plume carrier 25 and auxiliaries
// 26–33, as the checks below index them.
TEST(CapsulePropulsion, ServiceModuleSet) {
  auto sim = LoadCapsule({"MODE 0"});
  const VesselRecord& cm = *sim->Find(kCapsule);
  ASSERT_EQ(cm.thrusters.size(), 34u);
  ASSERT_EQ(cm.propellants.size(), 1u);
  EXPECT_EQ(IndexOf(cm.defaultPropellant), 0);
  // Every thruster in this set draws from tank 0, with ispRef 0 and reference pressure 101400.
  for (const auto& thruster : cm.thrusters) {
    EXPECT_EQ(IndexOf(thruster.tank), 0);
    EXPECT_EQ(thruster.ispRef, 0);
    EXPECT_EQ(thruster.pRef, 101400);
  }
  // Attitude thrusters 1 and 24, the main engine, the plume carrier, the auxiliaries.
  varn::ExpectVectorNear(cm.thrusters[0].pos, _V(0.06, 2.1, -1.49), 0, "thruster 1");
  varn::ExpectVectorNear(cm.thrusters[0].dir, _V(0, -0.7, -0.7), 0, "thruster 1");
  EXPECT_EQ(cm.thrusters[0].maxThrust, 220);
  EXPECT_EQ(cm.thrusters[0].isp, 2900);
  varn::ExpectVectorNear(cm.thrusters[23].pos, _V(-0.18, 2.1, -0.06), 0, "thruster 24");
  EXPECT_EQ(cm.thrusters[24].maxThrust, 26700);
  EXPECT_EQ(cm.thrusters[24].isp, 3400);
  EXPECT_EQ(cm.thrusters[25].maxThrust, 0);
  varn::ExpectVectorNear(cm.thrusters[25].pos, _V(0, 0, -3.5), 0, "plume carrier");
  EXPECT_EQ(cm.thrusters[26].maxThrust, 490);
  varn::ExpectVectorNear(cm.thrusters[26].pos, _V(1.3, 0.16, -2.4), 0, "first auxiliary");
  varn::ExpectVectorNear(cm.thrusters[33].pos, _V(-0.16, -1.3, -2.4), 0, "last auxiliary");

  // Each group lists member thruster indices in the order GroupMembers must return them, so a
  // reordering fails the comparison.
  const std::pair<THGROUP_TYPE, std::vector<int>> groups[] = {
      {THGROUP_ATT_PITCHUP, {0, 1, 2, 3}},
      {THGROUP_ATT_PITCHDOWN, {4, 5, 6, 7}},
      {THGROUP_ATT_YAWLEFT, {8, 9, 10, 11}},
      {THGROUP_ATT_YAWRIGHT, {12, 13, 14, 15}},
      {THGROUP_ATT_FORWARD, {2, 3, 4, 5, 8, 9, 14, 15}},
      {THGROUP_ATT_BACK, {0, 1, 6, 7, 10, 11, 12, 13}},
      {THGROUP_ATT_BANKLEFT, {16, 17, 18, 19}},
      {THGROUP_ATT_BANKRIGHT, {20, 21, 22, 23}},
      {THGROUP_ATT_UP, {16, 17, 20, 21}},
      {THGROUP_ATT_DOWN, {18, 19, 22, 23}},
      {THGROUP_ATT_LEFT, {18, 19, 20, 21}},
      {THGROUP_ATT_RIGHT, {16, 17, 22, 23}},
      {THGROUP_MAIN, {24, 25}},  // created twice: the second time with the plume carrier
      {THGROUP_USER, {26}},      // only the first auxiliary thruster
  };
  // Streaming group.first prints the group type with a failing case.
  for (const auto& group : groups) EXPECT_EQ(GroupMembers(cm, group.first), group.second) << group.first;

  ASSERT_EQ(cm.exhausts.size(), 33u);
  ASSERT_EQ(cm.streams.size(), 33u);
  const varn::ExhaustEntry* main = ExhaustOf(cm, 24);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->lscale, 7);
  EXPECT_EQ(main->wscale, 1.5);
  // The main engine's texture must differ from the attitude thrusters' texture, so two textures
  // are registered.
  EXPECT_NE(main->texture, ExhaustOf(cm, 0)->texture);  // texture B, the other registration
  EXPECT_EQ(ExhaustOf(cm, 0)->lscale, 2.0);
  EXPECT_EQ(ExhaustOf(cm, 0)->wscale, 0.16);
  EXPECT_EQ(ExhaustOf(cm, 26)->lscale, 2.5);
  EXPECT_EQ(ExhaustOf(cm, 26)->wscale, 0.4);
  EXPECT_EQ(ExhaustOf(cm, 25), nullptr);  // the plume carrier has only its stream
  const PARTICLESTREAMSPEC* plume = StreamOf(cm, 25);
  ASSERT_NE(plume, nullptr);
  EXPECT_EQ(plume->srcsize, 1.0);
  EXPECT_EQ(plume->v0, 40);
  EXPECT_EQ(plume->lmax, 0.05);
  const PARTICLESTREAMSPEC* puff = StreamOf(cm, 0);
  // This is pointer equality, so thrusters 0 and 33 must share one spec object, not two copies
  // with equal fields.
  EXPECT_EQ(puff, StreamOf(cm, 33));  // one record for every puff
  EXPECT_EQ(puff->srcsize, 0.1);
  EXPECT_EQ(puff->lifetime, 0.03);
  EXPECT_EQ(puff->levelmap, PARTICLESTREAMSPEC::LVL_LIN);
  EXPECT_EQ(puff->amin, 0.2);
  EXPECT_EQ(puff->tex, nullptr);
}

// MODE 2 leaves only the crew module's twelve attitude thrusters on a 170 kg tank.
TEST(CapsulePropulsion, CrewModuleSet) {
  auto sim = LoadCapsule({"MODE 2"});
  const VesselRecord& cm = *sim->Find(kCapsule);
  ASSERT_EQ(cm.thrusters.size(), 12u);
  EXPECT_EQ(cm.propellants[0].maxMass, 170);
  // Thrusters 0–7 give 111 N and 8–11 give 333 N, for example i = 9 expects 333.
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(cm.thrusters[i].maxThrust, i < 8 ? 111 : 333) << i;
  varn::ExpectVectorNear(cm.thrusters[2].pos, _V(0.26, 1.32, 1.18), 0, "thruster 3");
  varn::ExpectVectorNear(cm.thrusters[11].dir, _V(0.2, -0.8, 0), 0, "thruster 12");
  const std::pair<THGROUP_TYPE, std::vector<int>> groups[] = {
      {THGROUP_ATT_PITCHUP, {0, 1}},   {THGROUP_ATT_PITCHDOWN, {2, 3}}, {THGROUP_ATT_YAWLEFT, {4, 5}},
      {THGROUP_ATT_YAWRIGHT, {6, 7}},  {THGROUP_ATT_BACK, {4, 5, 6, 7}}, {THGROUP_ATT_BANKLEFT, {8, 9}},
      {THGROUP_ATT_BANKRIGHT, {10, 11}}, {THGROUP_ATT_DOWN, {2, 3, 8, 9, 10, 11}},
  };
  for (const auto& group : groups) EXPECT_EQ(GroupMembers(cm, group.first), group.second) << group.first;
  // One exhaust 1.2/0.12 with texture A and one puff stream A on each of the twelve.
  ASSERT_EQ(cm.exhausts.size(), 12u);
  ASSERT_EQ(cm.streams.size(), 12u);
  // Each thruster must have its own exhaust and stream. Textures are compared with thruster 0's
  // and must be non-null, so all twelve share one real texture.
  for (int i = 0; i < 12; ++i) {
    const varn::ExhaustEntry* exhaust = ExhaustOf(cm, i);
    ASSERT_NE(exhaust, nullptr) << i;
    EXPECT_EQ(exhaust->lscale, 1.2) << i;
    EXPECT_EQ(exhaust->wscale, 0.12) << i;
    EXPECT_FALSE(exhaust->ownPosition) << i;  // drawn at the thruster
    EXPECT_EQ(exhaust->texture, ExhaustOf(cm, 0)->texture) << i;
    EXPECT_NE(exhaust->texture, nullptr) << i;
    ASSERT_NE(StreamOf(cm, i), nullptr) << i;
    EXPECT_EQ(StreamOf(cm, i)->srcsize, 0.1) << i;
  }
}

// Every field of the four particle stream records, from the vessels that use them.
TEST(CapsulePropulsion, ParticleStreams) {
  // These are the expected values, in the order they are compared below.
  struct Fields {
    DWORD flags;
    double size, rate, v0, spread, lifetime, growth, slowdown;
    PARTICLESTREAMSPEC::LTYPE lighting;
    PARTICLESTREAMSPEC::LEVELMAP levelMap;
    double lmin, lmax;
    PARTICLESTREAMSPEC::ATMSMAP atmosphereMap;
    double amin, amax;
  };
  // Each case picks a mode whose vessel uses the stream and a thruster bound to it: A and B from
  // MODE 0, C from MODE 6, D from MODE 12.
  const struct {
    const char* mode;
    int thruster;
    const char* stream;
    Fields fields;
  } cases[] = {
      {"MODE 0", 0, "A", {0, 0.1, 60, 30, 0.1, 0.03, 8, 0, PARTICLESTREAMSPEC::EMISSIVE, PARTICLESTREAMSPEC::LVL_LIN,
                          0.1, 1.0, PARTICLESTREAMSPEC::ATM_FLAT, 0.2, 0.1}},
      {"MODE 0", 25, "B", {0, 1.0, 60, 40, 0.1, 0.04, 12, 0, PARTICLESTREAMSPEC::EMISSIVE,
                           PARTICLESTREAMSPEC::LVL_LIN, 0.0, 0.05, PARTICLESTREAMSPEC::ATM_FLAT, 0.1, 0.1}},
      {"MODE 6", 1, "C", {0, 0.8, 100, 1, 2, 0.5, 2, 2, PARTICLESTREAMSPEC::EMISSIVE, PARTICLESTREAMSPEC::LVL_PSQRT,
                          0.1, 1.0, PARTICLESTREAMSPEC::ATM_FLAT, 1.0, 0.1}},
      {"MODE 12", 4, "D", {0, 4, 30, 40, 0.4, 8, 12, 3, PARTICLESTREAMSPEC::DIFFUSE, PARTICLESTREAMSPEC::LVL_PSQRT,
                           0.0, 1.0, PARTICLESTREAMSPEC::ATM_FLAT, 1.0, 0.1}},
  };
  // Each case loads a fresh simulation, and SCOPED_TRACE tags failures with the stream letter.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("stream ") + c.stream);
    auto sim = LoadCapsule({c.mode});
    const PARTICLESTREAMSPEC* spec = StreamOf(*sim->Find(kCapsule), c.thruster);
    // ASSERT ends this case on a missing stream, so the field reads below never dereference null.
    ASSERT_NE(spec, nullptr);
    const Fields& f = c.fields;
    EXPECT_EQ(spec->flags, f.flags);
    EXPECT_EQ(spec->srcsize, f.size);
    EXPECT_EQ(spec->srcrate, f.rate);
    EXPECT_EQ(spec->v0, f.v0);
    EXPECT_EQ(spec->srcspread, f.spread);
    EXPECT_EQ(spec->lifetime, f.lifetime);
    EXPECT_EQ(spec->growthrate, f.growth);
    EXPECT_EQ(spec->atmslowdown, f.slowdown);
    EXPECT_EQ(spec->ltype, f.lighting);
    EXPECT_EQ(spec->levelmap, f.levelMap);
    EXPECT_EQ(spec->lmin, f.lmin);
    EXPECT_EQ(spec->lmax, f.lmax);
    EXPECT_EQ(spec->atmsmap, f.atmosphereMap);
    EXPECT_EQ(spec->amin, f.amin);
    EXPECT_EQ(spec->amax, f.amax);
    // None of the four records carries a texture.
    EXPECT_EQ(spec->tex, nullptr);
  }
}

TEST(CapsulePropulsion, AbortSetFiresAtOnce) {
  auto sim = LoadCapsule({"MODE 12"});
  const VesselRecord& cm = *sim->Find(kCapsule);
  ASSERT_EQ(cm.thrusters.size(), 10u);
  ASSERT_EQ(cm.propellants.size(), 2u);
  EXPECT_EQ(cm.propellants[0].maxMass, 2600);
  EXPECT_EQ(cm.propellants[1].maxMass, 0.0002);
  EXPECT_EQ(IndexOf(cm.defaultPropellant), 0);
  // Four motors of unequal thrust.
  const double motors[4] = {563250, 563250, 563260, 563306.325};
  // The first four motors fire at level 1 straight from load, on tank 0, with Isp 2700 and no
  // exhaust texture.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(cm.thrusters[i].maxThrust, motors[i]) << i;
    EXPECT_EQ(cm.thrusters[i].isp, 2700);
    EXPECT_EQ(cm.thrusters[i].level, 1);
    EXPECT_EQ(IndexOf(cm.thrusters[i].tank), 0);
    EXPECT_EQ(ExhaustOf(cm, i)->texture, nullptr);
  }
  varn::ExpectVectorNear(cm.thrusters[3].pos, _V(0, -0.7, 8.2), 0, "motor 4");
  varn::ExpectVectorNear(cm.thrusters[3].dir, _V(0, 0.5, 0.7), 0, "motor 4");
  // Thrusters 4–8 push nothing but run at level 1, so their streams are emitted.
  for (int i = 4; i < 9; ++i) {
    EXPECT_EQ(cm.thrusters[i].maxThrust, 0) << i;
    EXPECT_EQ(cm.thrusters[i].level, 1) << i;
  }
  // Thruster 9 gives 0.1 N at level 0.51 from the tiny tank 1.
  const varn::ThrusterEntry& smoke = cm.thrusters[9];
  EXPECT_EQ(smoke.maxThrust, 0.1);
  EXPECT_EQ(smoke.level, 0.51);
  EXPECT_EQ(IndexOf(smoke.tank), 1);
  // The main group holds 0–8, so the smoke thruster 9 is outside it.
  EXPECT_EQ(GroupMembers(cm, THGROUP_MAIN), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  // Pointer equality: the plume carrier and the smoke thruster share stream D's record.
  EXPECT_EQ(StreamOf(cm, 4), StreamOf(cm, 9));  // the plume and the smoke: stream D
  EXPECT_EQ(StreamOf(cm, 4)->ltype, PARTICLESTREAMSPEC::DIFFUSE);
  EXPECT_EQ(StreamOf(cm, 4)->srcsize, 4);
  EXPECT_EQ(StreamOf(cm, 4)->lifetime, 8);
  EXPECT_EQ(StreamOf(cm, 5)->srcsize, 0.1);  // the attitude motors puff stream A
}

// MODE 6 keeps the crew module's 170 kg tank at index 0 and adds a 30 kg tank at index 1.
TEST(CapsulePropulsion, SplashSetBesideWhatWasDefined) {
  // On the water after the mains, which left no thrusters and the crew module's tank.
  auto sim = LoadCapsule({"MODE 6"});
  const VesselRecord& cm = *sim->Find(kCapsule);
  ASSERT_EQ(cm.thrusters.size(), 8u);
  ASSERT_EQ(cm.propellants.size(), 2u);
  EXPECT_EQ(cm.propellants[0].maxMass, 170);
  EXPECT_EQ(cm.propellants[1].maxMass, 30);
  EXPECT_EQ(IndexOf(cm.defaultPropellant), 0);  // the splash tank is not made default
  // Thruster 0 gives 200000 N along a mostly +z direction.
  EXPECT_EQ(cm.thrusters[0].maxThrust, 200000);
  varn::ExpectVectorNear(cm.thrusters[0].dir, _V(0.15, 0.05, 1.0), 0, "kick");
  // All eight thrusters form the ATT_UP group.
  EXPECT_EQ(GroupMembers(cm, THGROUP_ATT_UP), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  // Every splash thruster runs at level 1 from load and draws from tank 1, not the default tank 0.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(cm.thrusters[i].level, 1) << i;
    EXPECT_EQ(IndexOf(cm.thrusters[i].tank), 1) << i;
  }
  // Thruster 0 has no stream. Thruster 1 carries stream C, which has rate 100 and the LVL_PSQRT
  // map.
  EXPECT_EQ(StreamOf(cm, 0), nullptr);
  EXPECT_EQ(StreamOf(cm, 1)->srcrate, 100);
  EXPECT_EQ(StreamOf(cm, 1)->levelmap, PARTICLESTREAMSPEC::LVL_PSQRT);
}

// The telling values as the dump shows them.
TEST(CapsulePropulsion, SeenInTheDump) {
  // A mode to load and the literal substrings its JSON dump must contain.
  struct Case {
    const char* mode;
    std::vector<std::string> texts;
  };
  // A trailing comma ends the number, so "563250," cannot match inside a longer value such as
  // 563250.5.
  const Case cases[] = {
      {"MODE 12", {"\"maxThrust\": 563250,", "\"maxThrust\": 563260,", "\"maxThrust\": 563306.325,",
                   "\"maxMass\": 0.0002,", "\"level\": 0.51"}},
      {"MODE 0", {"\"maxThrust\": 26700,", "\"texture\": \"exhaust_crcs\"", "\"maxMass\": 9200,"}},
      {"MODE 6", {"\"maxMass\": 170,", "\"maxMass\": 30,", "\"maxThrust\": 200000,"}},
  };
  for (const Case& c : cases) {
    auto sim = LoadCapsule({c.mode});
    // Each case builds its own simulation and searches the whole dump text.
    const std::string dump = sim->DumpJson();
    // The search is by substring anywhere in the dump. A failure names the mode and the missing
    // text.
    for (const std::string& text : c.texts) EXPECT_NE(dump.find(text), std::string::npos) << c.mode << ": " << text;
  }
}

}  // namespace
}  // namespace capsuletest
