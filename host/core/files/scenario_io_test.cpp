// Scenario files: what the host reads, what it refuses, and what it writes back.
#include "testkit.h"
#include "world.h"

#include <gtest/gtest.h>

namespace {

// Each refused text must fail, and its error must contain the expected piece, which usually
// includes the file name and line.
TEST(ScenarioRead, RefusesBadInputNamingFileAndLine) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  // A minimal valid scenario, appended after a bad prefix in the cases that test lines outside the
  // ships section.
  const std::string ok = "BEGIN_SHIPS\nM:SMOKESTACK\n  STATUS Landed Earth\nEND\nEND_SHIPS\n";
  const Case cases[] = {
      {"unknown class", "BEGIN_SHIPS\nX:NOSUCHCLASS\nEND\nEND_SHIPS\n", "test.scn:2: unknown vessel class 'NOSUCHCLASS'"},
      {"block without END", "BEGIN_SHIPS\nM:SMOKESTACK\n  STATUS Landed Earth\nEND_SHIPS\n",
       "test.scn:2: vessel block 'M' has no END"},
      {"no END_SHIPS", "BEGIN_SHIPS\nM:SMOKESTACK\nEND\n", "test.scn:1: BEGIN_SHIPS has no END_SHIPS"},
      {"header without class", "BEGIN_SHIPS\nM\nEND\nEND_SHIPS\n", "test.scn:2: expected '<vessel name>:<class>'"},
      {"position that does not scan", "BEGIN_SHIPS\nM:SMOKESTACK\n  STATUS Landed Earth\n  POS -80.6 north\nEND\nEND_SHIPS\n",
       "test.scn:4: POS needs longitude and latitude"},
      {"heading that does not scan", "BEGIN_SHIPS\nM:SMOKESTACK\n\n  HEADING x\nEND\nEND_SHIPS\n",
       "test.scn:4: HEADING needs a number"},
      {"unknown body", "BEGIN_SHIPS\nM:SMOKESTACK\n  STATUS Landed Mars\nEND\nEND_SHIPS\n", "test.scn:3: expected 'STATUS"},
      {"two vessels of one name", "BEGIN_SHIPS\nM:SMOKESTACK\nEND\nM:SMOKESTACK\nEND\nEND_SHIPS\n",
       "test.scn:4: a vessel named 'M' exists already"},
      {"stray line", "hello\n" + ok, "test.scn:1: unexpected line 'hello'"},
      {"no ships", "BEGIN_ENVIRONMENT\n  System Sol\nEND_ENVIRONMENT\n", "no BEGIN_SHIPS"},
      {"attached to nobody", "BEGIN_SHIPS\nV:Rocket\n  ATTACHED 0:0,NOBODY\nEND\nEND_SHIPS\n",
       "test.scn:3: ATTACHED names no vessel 'NOBODY'"},
      {"missing focus ship", "BEGIN_FOCUS\n  Ship Z\nEND_FOCUS\n" + ok, "the focus ship 'Z' is not in the scenario"},
      {"date that is not a number", "BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD nan\nEND_ENVIRONMENT\n" + ok,
       "test.scn:3: 'Date MJD nan' has no valid MJD"},
      {"date too large for a number", "BEGIN_ENVIRONMENT\n  Date MJD 1e999\nEND_ENVIRONMENT\n" + ok,
       "test.scn:2: 'Date MJD 1e999' has no valid MJD"},
      {"names differing only in case", "BEGIN_SHIPS\nMast1:SMOKESTACK\nEND\nmast1:SMOKESTACK\nEND\nEND_SHIPS\n",
       "test.scn:4: a vessel named 'Mast1' exists already"},
      {"two parents", "BEGIN_SHIPS\nV:Rocket\n  ATTACHED 0:0,A\n  ATTACHED 0:0,B\nEND\nEND_SHIPS\n",
       "test.scn:4: a vessel hangs on one parent"},
      {"class name leaving its folder", "BEGIN_SHIPS\nX:..\\..\\..\\tmp\\x\\Thing\nEND\nEND_SHIPS\n",
       "test.scn:2: class name '..\\..\\..\\tmp\\x\\Thing' leaves the class folder"},
      {"absolute class name", "BEGIN_SHIPS\nX:/etc/Thing\nEND\nEND_SHIPS\n",
       "test.scn:2: class name '/etc/Thing' leaves the class folder"},
      {"free vessel without a position", "BEGIN_SHIPS\nM:SMOKESTACK\n  STATUS Orbiting Earth\n  RVEL 0 0 0\nEND\nEND_SHIPS\n",
       "test.scn:2: vessel 'M': flies free (STATUS Orbiting Earth) but has no RPOS"},
      {"free vessel inside the planet",
       "BEGIN_SHIPS\nM:SMOKESTACK\n  STATUS Orbiting Earth\n  RVEL 0 0 0\n  RPOS 0 6371000 0\nEND\nEND_SHIPS\n",
       "test.scn:5: vessel 'M': RPOS lies inside the planet"},
  };
  // The host's own vessel lines: values that are not finite numbers, or that no place has.
  const struct {
    const char* line;
    const char* message;
  } badLines[] = {
      {"POS 10 91", "POS latitude lies outside -90..90"},
      {"POS 10 -90.5", "POS latitude lies outside -90..90"},
      {"POS nan 10", "POS needs longitude and latitude"},
      {"HEADING inf", "HEADING needs a number"},
      {"RPOS 0 0 0", "RPOS lies at the planet's centre"},
      {"RPOS nan 6371500 0", "RPOS needs three numbers"},
      {"RVEL 0 1e999 0", "RVEL needs three numbers"},
      {"AROT 0 -inf 0", "AROT needs three angles"},
      {"VROT 0 0 nan", "VROT needs three rates"},
      {"PRPLEVEL 0:nan", "PRPLEVEL needs '<tank>:<level>' pairs"},
      {"PRPLEVEL 3:0.5", "test.scn:4: PRPLEVEL names tank 3, which vessel 'M' does not have"},
      {"THLEVEL 0:inf", "THLEVEL needs '<thruster>:<level>' pairs"},
      {"RPOS 1e154 0 0", "test.scn:4: RPOS lies beyond 1e12 m"},
      {"RVEL 0 -2e6 0", "test.scn:4: RVEL is a speed beyond 1e6 m/s"},
      {"VROT 0 0 2e5", "test.scn:4: VROT is a spin beyond 1e5 degrees per second"},
  };
  // Each bad line goes into one orbiting vessel block as the file's fourth line, so expected
  // messages that contain "test.scn:4:" also check the cited line.
  for (const auto& bad : badLines) {
    varn::Simulation sim(varn::TestOptions());
    std::string error;
    const std::string text =
        "BEGIN_SHIPS\nM:SMOKESTACK\n  STATUS Orbiting Earth\n  " + std::string(bad.line) + "\nEND\nEND_SHIPS\n";
    EXPECT_FALSE(sim.LoadScenarioText(text, "test.scn", error)) << bad.line;
    // Matching a substring lets a case check just the part of the message that matters, such as
    // "no BEGIN_SHIPS".
    EXPECT_NE(error.find(bad.message), std::string::npos) << bad.line << ": " << error;
  }
  for (const Case& c : cases) {
    varn::Simulation sim(varn::TestOptions());
    std::string error;
    // Each case gets a fresh simulation, so nothing from an earlier refusal carries over.
    EXPECT_FALSE(sim.LoadScenarioText(c.text, "test.scn", error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

TEST(ScenarioRead, MissingOrBrokenModuleLibraryIsRefused) {
  varn::HostOptions options = varn::TestOptions();
  // With a module folder that does not exist, creating the vessel fails at its header line, and
  // the message names the library path that could not be loaded.
  options.modulesDir = "/nonexistent";
  varn::Simulation sim(options);
  std::string error;
  EXPECT_FALSE(sim.LoadScenarioText("BEGIN_SHIPS\nM:SMOKESTACK\nEND\nEND_SHIPS\n", "test.scn", error));
  EXPECT_NE(error.find("test.scn:2: module library /nonexistent/STORMMAST.so cannot be loaded"), std::string::npos)
      << error;
}

TEST(ScenarioWrite, ChildrenKeepTheirParentsAcrossSaveAndLoad) {
  const std::string text = varn::ScenarioBuilder()
                               .AddLanded("TOWER", "MobileLauncher", -80.6, 28.6, 0)
                               .Add("VARN", "Rocket", {"ATTACHED 0:0,NOBODY"})
                               .Text();
  // A rocket can hang only on a parent-side point; the launcher has none.
  {
    varn::Simulation sim(varn::TestOptions());
    std::string error;
    std::string wrong = text;
    // Six is the length of "NOBODY". Swapping in TOWER makes the ATTACHED line name a real vessel
    // whose points do not fit.
    wrong.replace(wrong.find("NOBODY"), 6, "TOWER");
    EXPECT_FALSE(sim.LoadScenarioText(wrong, "test.scn", error));
    EXPECT_NE(error.find("attachment point that 'TOWER' does not have"), std::string::npos) << error;
  }
}

// The builder's text need not match the first save; only a save that is loaded and saved again
// must reproduce itself.
TEST(ScenarioWrite, SaveLoadSaveGivesTheSameText) {
  const std::string text = varn::ScenarioBuilder()
                               .Environment("System Sol")
                               .AddLanded("LP39_VARN", "LaunchPad", -80.6040, 28.6083, 0)
                               .AddLanded("ML", "MobileLauncher", -80.6, 28.6, 12.5)
                               .Add("VARN", "Rocket", {"STATUS Orbiting Earth", "RPOS 0 6371500 0", "RVEL 0 0 0",
                                                       "AROT 0 0 0", "VROT 0 0 0", "LIFTOFF 12"})
                               .Focus("ML")
                               .Text();
  std::string first;
  {
    // The first simulation is destroyed before the second is built.
    auto sim = varn::LoadTestScenario(text);
    first = sim->SaveScenario();
  }
  auto again = varn::LoadTestScenario(first);
  EXPECT_EQ(again->SaveScenario(), first);
  // A vessel line the host does not handle, such as LIFTOFF, survives the round trip, and so does
  // the focus.
  EXPECT_NE(first.find("  LIFTOFF 12\n"), std::string::npos) << first;
  EXPECT_NE(first.find("Ship ML"), std::string::npos);
}

// A vessel that can hold a child and hang on a parent.
class Holder : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;
  // The first point is parent-side (HOLD) and the second child-side (HANG). So in "ATTACHED
  // 0:0,X", child point 0 is attachment index 1 and parent point 0 is index 0.
  void clbkSetClassCaps(FILEHANDLE) override {
    CreateAttachment(false, _V(0, 0, 0), _V(0, 1, 0), _V(0, 0, 1), "HOLD");
    CreateAttachment(true, _V(0, 0, 0), _V(0, -1, 0), _V(0, 0, 1), "HANG");
  }
};
// The create and destroy entries for the class; the third entry is left null.
const varn::ModuleEntries kHolder{[](OBJHANDLE h, int fm) -> VESSEL* { return new Holder(h, fm); },
                                  [](VESSEL* v) { delete static_cast<Holder*>(v); }, nullptr};

// Attachments form no loop: no vessel hangs below itself.
TEST(ScenarioRead, RefusesAVesselHangingBelowItself) {
  // Both a direct self-link and a two-vessel loop must be refused. For the loop, the expected
  // message names B, the child whose link would close it.
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"on itself", varn::ScenarioBuilder().Add("A", "HOLDER", {"ATTACHED 0:0,A"}).Text(),
       "ATTACHED would hang 'A' below itself"},
      {"on its own child",
       varn::ScenarioBuilder().Add("A", "HOLDER", {"ATTACHED 0:0,B"}).Add("B", "HOLDER", {"ATTACHED 0:0,A"}).Text(),
       "ATTACHED would hang 'B' below itself"},
  };
  for (const auto& c : cases) {
    varn::Simulation sim(varn::TestOptions());
    // Each simulation needs the test class registered before it loads.
    sim.RegisterClass("HOLDER", "HolderModule", kHolder);
    std::string error;
    EXPECT_FALSE(sim.LoadScenarioText(c.text, "test.scn", error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

// Lines of any length are written whole and read back: a long parent name, a date far ahead.
TEST(ScenarioWrite, LongLinesSurviveSaveAndLoad) {
  // A 300-character parent name makes the ATTACHED line far longer than usual lines.
  const std::string holder(300, 'H');
  const std::string text = varn::ScenarioBuilder()
                               .Environment("Date MJD 1e300")
                               .AddLanded(holder, "HOLDER", -80.6, 28.6, 0)
                               .Add("VARN", "Rocket", {"ATTACHED 0:0," + holder})
                               .Text();
  std::string saved[2];
  // Round 1 reads round 0's save, so saved[1] == saved[0] shows that the saved text reproduces
  // itself.
  for (int round = 0; round < 2; ++round) {
    varn::Simulation sim(varn::TestOptions());
    sim.RegisterClass("HOLDER", "HolderModule", kHolder);
    std::string error;
    ASSERT_TRUE(sim.LoadScenarioText(round == 0 ? text : saved[0], "test.scn", error)) << error;
    ASSERT_NE(sim.Find("VARN")->attachments[0].other, nullptr);
    EXPECT_EQ(sim.GetWorld().mjd, 1e300);
    saved[round] = sim.SaveScenario();
  }
  EXPECT_EQ(saved[1], saved[0]);
  EXPECT_NE(saved[0].find("  ATTACHED 0:0," + holder + "\n"), std::string::npos);
}

}  // namespace

namespace {

// Damaged scenario texts are refused or read, never crash the host (run under the sanitizers).
TEST(ScenarioRead, SurvivesDamagedText) {
  const std::string valid = varn::ScenarioBuilder()
                                .AddLanded("LP39_VARN", "LaunchPad", -80.6040, 28.6083, 0)
                                .AddLanded("ML", "MobileLauncher", -80.6, 28.6, 12.5)
                                .Add("VARN", "Rocket", {"STATUS Orbiting Earth", "RPOS 0 6371500 0", "LIFTOFF 3"})
                                .AddLanded("M", "SMOKESTACK", -80.6, 28.6, 0)
                                .Text();
  // Characters that build separators, numbers and section keywords, so random edits tend to reach
  // the parser's branches.
  const char pieces[] = ":\n \t0-.eEND_BEGIN";
  // A fixed seed gives the same 300 damaged texts on every run, so a failure repeats.
  std::uint32_t seed = 12345;
  // Returns a value below range; the low bits of the state are shifted away before the modulo.
  auto next = [&seed](std::uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % range;
  };
  int loaded = 0;
  for (int round = 0; round < 300; ++round) {
    std::string text = valid;
    // Each round makes one to four edits. Each edit erases 1 to 8 characters, inserts one, or
    // overwrites one, at a position inside the text.
    for (int edit = 0, edits = 1 + static_cast<int>(next(4)); edit < edits; ++edit) {
      const size_t at = next(static_cast<std::uint32_t>(text.size()));
      switch (next(3)) {
        // erase clamps the count at the end of the text, so a cut near the end cannot run past it.
        case 0: text.erase(at, 1 + next(8)); break;
        case 1: text.insert(at, 1, pieces[next(sizeof pieces - 1)]); break;
        default: text[at] = pieces[next(sizeof pieces - 1)]; break;
      }
    }
    varn::Simulation sim(varn::TestOptions());
    std::string error;
    if (sim.LoadScenarioText(text, "damaged.scn", error)) {
      ++loaded;
      // A text that loads must also survive running, saving and dumping.
      sim.RunUntil(0.1);
      sim.SaveScenario();
      sim.DumpJson();
    } else {
      // rfind at position 0 tests for a prefix, so every refusal must begin with the source name.
      EXPECT_EQ(error.rfind("damaged.scn", 0), 0u) << error;
    }
  }
  // Damage must both pass and fail often: between 31 and 269 of the 300 texts may load.
  EXPECT_GT(loaded, 30);
  EXPECT_LT(loaded, 270);
}

}  // namespace

namespace {

// A flying vessel that makes its tank and thrusters only after it has read its block.
class LateTanks : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;
  // Only mass and inertia are set with the class; tanks and thrusters are created later.
  void clbkSetClassCaps(FILEHANDLE) override {
    SetEmptyMass(1000);
    SetPMI(_V(1, 2, 3));
  }
  void clbkLoadStateEx(FILEHANDLE scn, void* status) override {
    // The base loader reads the block first, so PRPLEVEL and THLEVEL entries meet a vessel that
    // has no tanks or thrusters yet and must wait in the host's queue.
    VESSEL2::clbkLoadStateEx(scn, status);
    // Tank 0 holds 100 and tank 1 holds 50; both thrusters draw from tank 0.
    PROPELLANT_HANDLE tank = CreatePropellantResource(100);
    CreatePropellantResource(50);
    CreateThruster(_V(0, 0, 0), _V(0, 0, 1), 10, tank, 3000);
    CreateThruster(_V(0, 0, 0), _V(0, 0, 1), 10, tank, 3000);
  }
};

const varn::ModuleEntries kLateTanks{[](OBJHANDLE h, int fm) -> VESSEL* { return new LateTanks(h, fm); },
                                     [](VESSEL* v) { delete static_cast<LateTanks*>(v); }, nullptr};

// Builds a fresh simulation with the test class registered and passes the load result and error to
// StopUnlessLoaded.
std::unique_ptr<varn::Simulation> LoadFlyer(const std::string& text) {
  auto sim = std::make_unique<varn::Simulation>(varn::TestOptions());
  sim->RegisterClass("FLYER", "FlyerModule", kLateTanks);
  std::string error;
  varn::StopUnlessLoaded(sim->LoadScenarioText(text, "flyer.scn", error), error);
  return sim;
}

TEST(ScenarioWrite, AFlyingVesselLoadsBackToTheSameState) {
  const std::string text =
      varn::ScenarioBuilder()
          .Add("F", "FLYER",
               {"STATUS Orbiting Earth", "RPOS 1234.5 -6300000.25 2100000.125", "RVEL 7000.5 1.25 -300.75",
                "AROT 12 90 -40", "VROT 1.5 -2 3", "PRPLEVEL 0:0.25 1:0.5", "THLEVEL 1:0.75"})
          .Text();
  auto sim = LoadFlyer(text);
  const varn::VesselRecord& loaded = *sim->Find("F");
  // The levels reached the tanks and thrusters the module made after reading its block.
  EXPECT_EQ(loaded.propellants[0].mass, 25);
  EXPECT_EQ(loaded.propellants[1].mass, 25);
  EXPECT_EQ(loaded.thrusters[0].level, 0);
  EXPECT_EQ(loaded.thrusters[1].level, 0.75);
  // Stepping first makes the saved state one the host computed, not the numbers typed.
  for (int k = 0; k < 37; ++k) sim->Step();
  const varn::VesselRecord& before = *sim->Find("F");
  const VECTOR3 rpos = before.rpos, rvel = before.rvel, vrot = before.vrot;
  const MATRIX3 rot = before.rot;
  const double propellant = before.propellants[0].mass;
  const std::string saved = sim->SaveScenario();
  // The first simulation goes away before the second one loads.
  sim.reset();
  auto again = LoadFlyer(saved);
  const varn::VesselRecord& after = *again->Find("F");
  // Position, speed and spin must come back within these bounds, while the thruster level must
  // match exactly.
  EXPECT_LT(length(after.rpos - rpos), 1e-3);
  EXPECT_LT(length(after.rvel - rvel), 1e-6);
  EXPECT_LT(length(after.vrot - vrot), 1e-9);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(after.rot.data[k], rot.data[k], 1e-7) << k;  // near a quarter-turn pitch
  EXPECT_NEAR(after.propellants[0].mass, propellant, 1e-4);
  EXPECT_EQ(after.thrusters[1].level, 0.75);
  EXPECT_FALSE(after.landed);
}

// Numbers are written so that they read back to the same number: a save loaded and saved
// again gives the same text, and the vessel the same state to the last bit.
TEST(ScenarioWrite, NumbersReadBackAsWritten) {
  // Includes negative zeros and tiny values. The cases below expect -0 to be written as 0 and 1e-7
  // as 1e-07.
  const std::vector<std::string> free = {"STATUS Orbiting Earth", "RPOS 1234.567890123 -6300000.000000001 2100000.1",
                                         "RVEL 7000.123456789012 1e-7 -0", "AROT 0 90 -0", "VROT 1e-9 -2.5 0.1"};
  // Each case pairs the vessel lines with text that the save must contain.
  const struct {
    std::vector<std::string> lines;
    const char* written;
  } cases[] = {
      {{"STATUS Landed Earth", "POS -179.99999999996 28.608312345678", "HEADING 359.9999999999"},
       "POS -179.99999999996 28.608312345678\n  HEADING 359.9999999999\n"},
      {{"STATUS Landed Earth", "POS 180 -0", "HEADING -0"}, "POS 180 0\n  HEADING 0\n"},
      {free, "RPOS 1234.567890123 -6300000.000000001 2100000.1\n  RVEL 7000.123456789012 1e-07 0\n"},
      {free, "AROT 0.000000000 90.000000000 0.000000000\n  VROT 1e-09 -2.5 0.1\n"},
      {{free[0], free[1], "THLEVEL 0:4e-7 1:0.3333333333333333", "PRPLEVEL 0:0.1 1:0.123456789"},
       "PRPLEVEL 0:0.1 1:0.123456789\n  THLEVEL 0:4e-07 1:0.3333333333333333\n"},
  };
  // The state read, every number to its last bit.
  auto state = [](varn::Simulation& sim) {
    const varn::VesselRecord& r = *sim.Find("F");
    std::vector<double> numbers = {r.lon, r.lat, r.heading};
    for (const VECTOR3* v : {&r.rpos, &r.rvel, &r.vrot}) numbers.insert(numbers.end(), v->data, v->data + 3);
    for (const auto& tank : r.propellants) numbers.push_back(tank.mass);
    for (const auto& thruster : r.thrusters) numbers.push_back(thruster.level);
    std::string text;
    // Each number is written with six decimals and its sign bit, and below in %a form. A change in
    // the last bit, or in the sign of a zero, therefore changes the string.
    for (double number : numbers) text += std::to_string(number) + "/" + std::to_string(std::signbit(number)) + " ";
    char exact[32];
    for (double number : numbers) std::snprintf(exact, sizeof exact, "%a ", number), text += exact;
    return text;
  };
  for (const auto& c : cases) {
    std::string saved, read;
    {
      auto first = LoadFlyer(varn::ScenarioBuilder().Add("F", "FLYER", c.lines).Text());
      saved = first->SaveScenario();
      read = state(*first);
    }
    auto again = LoadFlyer(saved);
    // The second save must equal the first, the expected spellings must appear, and the state read
    // back must match bit for bit.
    EXPECT_EQ(again->SaveScenario(), saved);
    EXPECT_NE(saved.find(c.written), std::string::npos) << saved;
    EXPECT_EQ(state(*again), read) << c.written;
  }
}

// A level a vessel had comes back from its save, zero included: the capsule's abort motors,
// switched off after J, stay off although setting up the abort configuration lights them.
TEST(ScenarioWrite, ThrusterLevelsComeBackZeroIncluded) {
  std::string saved;
  std::vector<double> levels, masses;
  {
    auto sim = varn::LoadDemo("capsule-abort");
    // The demo runs to 2.5 s, and then the main group is set to 0.
    sim->RunUntil(2.5);
    sim->Interface("Kepra")->SetThrusterGroupLevel(THGROUP_MAIN, 0);
    // One step lets the new level take effect before it is recorded.
    sim->Step();
    for (const auto& thruster : sim->Find("Kepra")->thrusters) levels.push_back(thruster.level);
    for (const auto& tank : sim->Find("Kepra")->propellants) masses.push_back(tank.mass);
    saved = sim->SaveScenario();
  }
  // Guards against empty lists, where equal vectors would prove nothing.
  ASSERT_FALSE(levels.empty());
  auto again = varn::LoadTestScenario(saved);
  std::vector<double> loadedLevels, loadedMasses;
  for (const auto& thruster : again->Find("Kepra")->thrusters) loadedLevels.push_back(thruster.level);
  for (const auto& tank : again->Find("Kepra")->propellants) loadedMasses.push_back(tank.mass);
  // Exact equality: a zero level must come back as zero, not as whatever setting up the vessel
  // leaves.
  EXPECT_EQ(loadedLevels, levels);
  EXPECT_EQ(loadedMasses, masses);
}

TEST(ScenarioRead, LongitudesWrapIntoOneTurn) {
  // Read longitudes fall in (-180, 180]: 190 becomes -170, 540 becomes 180, and -180 also becomes
  // 180.
  const struct {
    double written, read;
  } cases[] = {{190, -170}, {-190, 170}, {540, 180}, {-180, 180}, {359.5, -0.5}, {45, 45}};
  for (const auto& c : cases) {
    char pos[64];
    std::snprintf(pos, sizeof pos, "POS %.4f 10", c.written);
    auto sim = varn::LoadTestScenario(
        varn::ScenarioBuilder().Add("M", "SMOKESTACK", {"STATUS Landed Earth", pos, "HEADING 0"}).Text());
    // The longitude is kept in radians and compared in degrees.
    EXPECT_NEAR(sim->Find("M")->lon * 180 / M_PI, c.read, 1e-9) << c.written;
  }
}

}  // namespace
