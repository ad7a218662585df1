// Vessels made and unmade during a run: passive classes from their class files, refused
// creations that leave the run going, deletions, and the record of them all.
#include "planet.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace {

// What the spawner does in its first pre-step.
std::function<void(VESSEL&)> plan;

class Spawner : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;
  void clbkSetClassCaps(FILEHANDLE) override {
    SetEmptyMass(1000);
    SetPMI(_V(1, 1, 1));
  }
  void clbkPreStep(double, double, double) override {
    if (plan) std::exchange(plan, nullptr)(*this);
  }
};

const varn::ModuleEntries kSpawner{[](OBJHANDLE h, int fm) -> VESSEL* { return new Spawner(h, fm); },
                                   [](VESSEL* v) { delete static_cast<Spawner*>(v); }, nullptr};

// The capsule's way of shedding a part: its own status, moved to a point of its frame and
// pushed along a direction of its frame.
OBJHANDLE Shed(VESSEL& from, const char* name, const char* className, const VECTOR3& at, const VECTOR3& push) {
  VESSELSTATUS status;
  from.GetStatus(status);
  status.flag[0] = 3;
  from.Local2Rel(at, status.rpos);
  VECTOR3 pushGlobal;
  from.GlobalRot(push, pushGlobal);
  status.rvel += pushGlobal;
  return oapiCreateVessel(name, className, status);
}

class CreateVessel : public testing::Test {
 protected:
  void SetUp() override {
    config = std::filesystem::temp_directory_path() / ("varn-create-" + std::to_string(getpid()));
    std::filesystem::create_directories(config / "vessels" / "Parts");
    std::ofstream(config / "vessels" / "Parts" / "Piece.cfg")
        << "; a passive piece\nSize = 3\nMass = 250\nCW_z_pos = 0.5\nCW_z_neg = 0.6\nCW_x = 0.7\nCW_y = 0.8\n"
           "CrossSections = 4 5 6\nInertia = 1.5 2.5 3.5\nRotResistance = 0.1 0.2 0.3\n"
           "TouchdownPoints = 0 -1 1  -1 -1 -1  1 -1 -1\nMeshName = Parts/piece\n";
  }
  void TearDown() override {
    plan = nullptr;
    std::filesystem::remove_all(config);
  }

  std::unique_ptr<varn::Simulation> Load() {
    varn::HostOptions options = varn::TestOptions();
    options.configDir = config.string();
    auto sim = std::make_unique<varn::Simulation>(options);
    sim->RegisterClass("SPAWNER", "SpawnerModule", kSpawner);
    char rpos[96];
    std::snprintf(rpos, sizeof rpos, "RPOS 0 0 %.4f", varn::kEarthRadius + 300000);
    const std::string text =
        varn::ScenarioBuilder()
            .Add("Ship", "SPAWNER", {"STATUS Orbiting Earth", rpos, "RVEL 7700 0 0", "AROT 10 20 30", "VROT 1 2 3"})
            .Text();
    std::string error;
    varn::StopUnlessLoaded(sim->LoadScenarioText(text, "create.scn", error), error);
    return sim;
  }

  std::filesystem::path config;
};

TEST_F(CreateVessel, APassivePieceStartsWhereItsCreatorPutItAndFliesByItsClassFile) {
  VECTOR3 push{};
  OBJHANDLE created = nullptr;
  THRUSTER_HANDLE motor = nullptr;
  plan = [&](VESSEL& ship) {
    ship.GlobalRot(_V(0, 0, 1), push);
    created = Shed(ship, "Ship-piece", "Parts\\Piece", _V(0, 0, 10), _V(0, 0, 1));
    // The creator sets the new vessel up through its interface, as the host's own.
    VESSEL* piece = oapiGetVesselInterface(created);
    ASSERT_NE(piece, nullptr);
    piece->SetEmptyMass(200);
    PROPELLANT_HANDLE tank = piece->CreatePropellantResource(5);
    motor = piece->CreateThruster(_V(0, 0, 1), _V(0, 1, 0), 5000, tank, 300, 0, 0);
    piece->SetEnableFocus(false);
  };
  auto sim = Load();
  sim->Step();
  ASSERT_NE(created, nullptr);
  const varn::VesselRecord& piece = *sim->Find("Ship-piece");
  EXPECT_EQ(piece.className, "Parts\\Piece");
  EXPECT_EQ(piece.moduleName, "");
  EXPECT_FALSE(piece.landed);
  EXPECT_EQ(piece.size, 3);
  EXPECT_EQ(piece.emptyMass, 200);
  EXPECT_EQ(piece.cw[1], 0.6);
  EXPECT_EQ(piece.cw[3], 0.8);
  varn::ExpectVectorNear(piece.crossSections, _V(4, 5, 6), 0, "crossSections");
  varn::ExpectVectorNear(piece.pmi, _V(1.5, 2.5, 3.5), 0, "pmi");
  varn::ExpectVectorNear(piece.rotDrag, _V(0.1, 0.2, 0.3), 0, "rotDrag");
  ASSERT_EQ(piece.touchdown.size(), 3u);
  ASSERT_EQ(piece.meshes.size(), 1u);
  EXPECT_EQ(piece.meshes[0].name, "Parts/piece");
  EXPECT_FALSE(piece.focusEnabled);
  // The host's update of that frame moved both on together: the piece is 10 m ahead of its
  // creator's origin, plus 1 m/s for one step, and drifts away at the push.
  const VESSEL& ship = *sim->Interface("Ship");
  VECTOR3 local;
  ship.Global2Local(_V(varn::kEarthDistanceFromSun, 0, 0) + piece.rpos, local);
  varn::ExpectVectorNear(local, _V(0, 0, 10.02), 0.01, "place in the creator's frame");
  varn::ExpectVectorNear(piece.rvel - sim->Find("Ship")->rvel, push, 1e-3, "push");
  // Its thruster burns its 5 kg at 5000 N and Isp 300 in 0.3 s.
  const VECTOR3 pushed = piece.rvel;
  oapiGetVesselInterface(created)->SetThrusterLevel(motor, 1);
  for (int k = 0; k < 20; ++k) sim->Step();
  EXPECT_EQ(piece.propellants[0].mass, 0);
  EXPECT_GT(length(piece.rvel - pushed), 5);
  ASSERT_EQ(sim->Events().size(), 1u);
  const varn::VesselEvent& event = sim->Events()[0];
  EXPECT_EQ(event.event, "created");
  EXPECT_EQ(event.vessel, "Ship-piece");
  EXPECT_EQ(event.className, "Parts\\Piece");
  EXPECT_EQ(event.by, "Ship");
  EXPECT_DOUBLE_EQ(event.time, 0);
  EXPECT_TRUE(sim->Errors().empty());
}

TEST_F(CreateVessel, RefusedCreationsGiveNullAndTheRunGoesOn) {
  std::vector<OBJHANDLE> results;
  plan = [&](VESSEL& ship) {
    results.push_back(Shed(ship, "Ship", "Parts\\Piece", _V(0, 0, 0), _V(0, 0, 0)));         // name in use
    results.push_back(Shed(ship, "ship", "Parts\\Piece", _V(0, 0, 0), _V(0, 0, 0)));         // in use, other case
    results.push_back(Shed(ship, "", "Parts\\Piece", _V(0, 0, 0), _V(0, 0, 0)));             // empty name
    results.push_back(Shed(ship, "Ship-x", "Parts\\NoSuchPiece", _V(0, 0, 0), _V(0, 0, 0)));  // no class file
    EXPECT_EQ(oapiGetVesselInterface(results.back()), nullptr);
  };
  auto sim = Load();
  for (int k = 0; k < 5; ++k) sim->Step();
  EXPECT_EQ(results, std::vector<OBJHANDLE>(4, nullptr));
  EXPECT_TRUE(sim->Errors().empty());
  EXPECT_EQ(sim->Vessels().size(), 1u);
  const auto& events = sim->Events();
  ASSERT_EQ(events.size(), 4u);
  for (const auto& event : events) {
    EXPECT_EQ(event.event, "refused");
    EXPECT_EQ(event.by, "Ship");
  }
  EXPECT_EQ(events[3].className, "Parts\\NoSuchPiece");
  EXPECT_EQ(sim->Warnings().size(), 4u);
  EXPECT_NE(sim->Warnings()[2].find("vessel 'Ship' could not create vessel ''"), std::string::npos);
}

TEST_F(CreateVessel, DeletingOneLeavesTheOthersUntouched) {
  OBJHANDLE first = nullptr, second = nullptr;
  plan = [&](VESSEL& ship) {
    first = Shed(ship, "A", "Parts\\Piece", _V(0, 0, 50), _V(0, 0, 1));
    second = Shed(ship, "B", "Parts\\Piece", _V(0, 0, -50), _V(0, 0, -1));
  };
  auto sim = Load();
  sim->StartTrace(0);
  sim->Step();
  sim->Step();
  const VECTOR3 before = sim->Find("B")->rpos;
  EXPECT_TRUE(oapiDeleteVessel(first));
  EXPECT_FALSE(oapiDeleteVessel(first));  // stale now
  sim->Step();
  EXPECT_EQ(sim->Find("A"), nullptr);
  EXPECT_EQ(oapiGetVesselInterface(first), nullptr);
  ASSERT_NE(oapiGetVesselInterface(second), nullptr);
  EXPECT_GT(length(sim->Find("B")->rpos - before), 100);  // flies on, ~7.7 km/s × 0.02 s
  const auto& events = sim->Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].event, "deleted");
  EXPECT_EQ(events[2].vessel, "A");
  EXPECT_EQ(events[2].by, "");  // asked from outside any callback
  EXPECT_TRUE(sim->Errors().empty());
  // The trace has the events and the flight rows.
  const std::string csv = sim->TraceCsv();
  for (const char* row : {"0.0000,A,event,created\n", "0.0000,B,event,created\n", "0.0400,A,event,deleted\n",
                          ",B,airspeed,", ",B,mass,250.000\n", ",Ship,vrot,1.0000 2.0000 3.0000\n"})
    EXPECT_NE(csv.find(row), std::string::npos) << row << csv.substr(0, 2000);
}

TEST_F(CreateVessel, APassivePieceSavesWhatItLoadsBackWith) {
  // Its creator gives it a tank and a burning thruster, which its class file does not have.
  plan = [&](VESSEL& ship) {
    VESSEL* piece = oapiGetVesselInterface(Shed(ship, "Piece", "Parts\\Piece", _V(0, 0, 10), _V(0, 0, 1)));
    ASSERT_NE(piece, nullptr);
    const PROPELLANT_HANDLE tank = piece->CreatePropellantResource(5);
    piece->SetThrusterLevel(piece->CreateThruster(_V(0, 0, 0), _V(0, 0, 1), 100, tank, 300), 1);
  };
  auto sim = Load();
  sim->Step();
  sim->Step();
  const auto lines = varn::SavedLines(*sim, "Piece");
  EXPECT_EQ(lines.count("PRPLEVEL") + lines.count("THLEVEL"), 0u);
  EXPECT_EQ(varn::SavedLines(*sim, "Ship").count("STATUS"), 1u);
  const std::string saved = sim->SaveScenario();
  sim.reset();

  varn::HostOptions options = varn::TestOptions();
  options.configDir = config.string();
  auto again = std::make_unique<varn::Simulation>(options);
  again->RegisterClass("SPAWNER", "SpawnerModule", kSpawner);
  std::string error;
  ASSERT_TRUE(again->LoadScenarioText(saved, "saved.scn", error)) << error;
  EXPECT_EQ(varn::SavedLines(*again, "Piece"), lines);
}

}  // namespace
