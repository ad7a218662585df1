// Numbers a module hands the host: a NaN or an infinity fails the run at the call, naming the
// vessel, the call, the callback in progress and the step, and leaves the record as it was.
#include "testkit.h"
#include "world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Quiet NaN and infinity are the two kinds of non-finite number each case passes to the host.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A vessel that runs what the test gives it in its pre-step and its key callback.
class Tester : public VESSEL3 {
 public:
  using VESSEL3::VESSEL3;
  // The record fields checked after each case start from the values set here: one thruster on its
  // own 10 kg tank at level 0, an animation whose default state is 0.25, a PMI z of 1, and no
  // animation components.
  void clbkSetClassCaps(FILEHANDLE) override {
    SetEmptyMass(100);
    SetPMI(_V(1, 1, 1));
    thruster = CreateThruster(_V(0, 0, 0), _V(0, 0, 1), 10, CreatePropellantResource(10), 3000);
    CreateThrusterGroup(&thruster, 1, THGROUP_MAIN);
    animation = CreateAnimation(0.25);
    point = CreateAttachment(false, _V(0, 1, 0), _V(0, 1, 0), _V(0, 0, 1), "P1");
  }
  // Both vessels T and U run this pre-step, so each hook has to filter on the vessel name itself.
  void clbkPreStep(double, double, double) override {
    if (preStep) preStep(*this);
  }
  // Only key-down events reach the hook, and the callback always returns 1, whether or not a hook
  // is set.
  int clbkConsumeBufferedKey(DWORD, bool down, char*) override {
    if (down && onKey) onKey(*this);
    return 1;
  }
  THRUSTER_HANDLE thruster = nullptr;
  UINT animation = 0;
  ATTACHMENTHANDLE point = nullptr;
  // The hooks are static and shared by every Tester, so a test must reset them to nullptr before
  // the lambdas' captured locals go out of scope.
  static std::function<void(Tester&)> preStep, onKey;
};
std::function<void(Tester&)> Tester::preStep, Tester::onKey;

// Loads T and U with their RPOS y values 100 apart. EXPECT_TRUE is used rather than ASSERT_TRUE
// because gtest's ASSERT macros need a void function.
std::unique_ptr<varn::Simulation> LoadTesters() {
  auto sim = std::make_unique<varn::Simulation>(varn::TestOptions());
  sim->RegisterClass("TESTER", "TesterModule",
                     varn::ModuleEntries{[](OBJHANDLE h, int fm) -> VESSEL* { return new Tester(h, fm); },
                                         [](VESSEL* v) { delete static_cast<Tester*>(v); }, nullptr});
  std::string error;
  const std::string text = varn::ScenarioBuilder()
                               .Add("T", "TESTER", {"STATUS Orbiting Earth", "RPOS 0 6471010 0", "RVEL 0 0 7800"})
                               .Add("U", "TESTER", {"STATUS Orbiting Earth", "RPOS 0 6471110 0", "RVEL 0 0 7800"})
                               .Text();
  EXPECT_TRUE(sim->LoadScenarioText(text, "testers.scn", error)) << error;
  return sim;
}

TEST(FiniteCheck, EveryKindOfNumberIsCheckedAtItsCall) {
  // Static, so the transformation outlives the lambda that passes its address to
  // AddAnimationComponent, whatever the host keeps of that pointer; its angle is a float NaN.
  static MGROUP_ROTATE badRotation(0, nullptr, 0, _V(0, 0, 0), _V(0, 1, 0), std::numeric_limits<float>::quiet_NaN());
  struct Case {
    const char* message;
    std::function<void(Tester&)> call;
  };
  // Each message is the expected error text without its prefix and suffix, and its first word is
  // the host call's name.
  const Case cases[] = {
      {"SetThrusterLevel level is NaN", [](Tester& t) { t.SetThrusterLevel(t.thruster, kNaN); }},
      {"SetThrusterGroupLevel level is infinite", [](Tester& t) { t.SetThrusterGroupLevel(THGROUP_MAIN, kInf); }},
      {"SetAnimation state is NaN", [](Tester& t) { t.SetAnimation(t.animation, kNaN); }},
      {"AddForce F.y is infinite", [](Tester& t) { t.AddForce(_V(0, -kInf, 0), _V(0, 0, 0)); }},
      {"SetPMI pmi.z is NaN", [](Tester& t) { t.SetPMI(_V(1, 1, kNaN)); }},
      {"SetEmptyMass emptyMass is NaN", [](Tester& t) { t.SetEmptyMass(kNaN); }},
      {"SetCW cw_x is infinite", [](Tester& t) { t.SetCW(0.1, 0.1, kInf, 0.1); }},
      {"CreatePropellantResource maxmass is NaN", [](Tester& t) { t.CreatePropellantResource(kNaN); }},
      {"SetAttachmentParams dir.x is NaN",
       [](Tester& t) { t.SetAttachmentParams(t.point, _V(0, 1, 0), _V(kNaN, 1, 0), _V(0, 0, 1)); }},
      {"SetTouchdownPoints stiffness is NaN",
       [](Tester& t) {
         const TOUCHDOWNVTX points[3] = {{_V(0, -1, 1), kNaN, 1, 1, 1}, {_V(-1, -1, -1), 1, 1, 1, 1},
                                         {_V(1, -1, -1), 1, 1, 1, 1}};
         t.SetTouchdownPoints(points, 3);
       }},
      {"AddAnimationComponent rotation angle is NaN",
       [](Tester& t) { t.AddAnimationComponent(t.animation, 0, 1, &badRotation); }},
      {"DefSetStateEx rvel.z is NaN",
       [](Tester& t) {
         VESSELSTATUS2 status{};
         status.version = 2;
         t.GetStatusEx(&status);
         status.rvel.z = kNaN;
         t.DefSetStateEx(&status);
       }},
      {"oapiSetTimeAcceleration warp is NaN", [](Tester&) { oapiSetTimeAcceleration(kNaN); }},
  };
  // A fresh simulation per case keeps one case's refused call from reaching the next case's
  // record. The tank count is taken before the run so a refused CreatePropellantResource can be
  // told apart.
  for (const Case& c : cases) {
    auto sim = LoadTesters();
    const size_t tanks = sim->Find("T")->propellants.size();
    // Captures c by reference, which is why the hook is cleared right after the run, before c
    // changes.
    Tester::preStep = [&](Tester& t) {
      if (t.GetName() == std::string("T")) c.call(t);
    };
    // Asks for a full second, but the error in the first pre-step stops the run after that frame,
    // so the clock reads 0.02.
    sim->RunUntil(1);
    Tester::preStep = nullptr;
    ASSERT_EQ(sim->Errors().size(), 1u) << c.message;
    const varn::HostError& error = sim->Errors()[0];
    // The pre-step of step 1 runs at t = 0, before the first 0.02 s frame has advanced the clock.
    EXPECT_EQ(error.message,
              std::string("vessel 'T': ") + c.message + " in clbkPreStep at step 1 (t = 0.0000 s)");
    EXPECT_EQ(error.vessel, "T");
    EXPECT_EQ(error.module, "TesterModule");
    EXPECT_EQ(error.callback, "clbkPreStep");
    // For example, "SetPMI pmi.z is NaN" yields "SetPMI", the text up to the first space.
    EXPECT_EQ(error.call, std::string(c.message).substr(0, std::string(c.message).find(' ')));
    EXPECT_EQ(sim->Time(), 0.02) << "the run stops after the failing frame: " << c.message;
    // Nothing of the refused number reached the record.
    const varn::VesselRecord& after = *sim->Find("T");
    // Every field is checked in every case, not only the one the case touched, so a refused call
    // must change nothing at all in the record.
    EXPECT_EQ(after.thrusters[0].level, 0) << c.message;
    // 0.25 is the default state given to CreateAnimation in clbkSetClassCaps.
    EXPECT_EQ(after.animations[0].state, 0.25) << c.message;
    EXPECT_EQ(after.pmi.z, 1) << c.message;
    // A NaN maximum mass must not add a tank.
    EXPECT_EQ(after.propellants.size(), tanks) << c.message;
    EXPECT_EQ(after.components.size(), 0u) << c.message;
    // rvel is checked only for finiteness, because a frame of flight moves it away from the
    // scenario's value.
    EXPECT_TRUE(std::isfinite(after.rvel.z)) << c.message;
    // The warp stays at its starting factor of 1.
    EXPECT_EQ(sim->GetWorld().timeAcceleration, 1) << c.message;
  }
}

// A key callback is named with its key; a number for another vessel's record names both vessels.
TEST(FiniteCheck, NamesTheKeyAndTheCallingVessel) {
  {
    auto sim = LoadTesters();
    // Buffered keys go to the focus vessel, so T must hold the focus.
    ASSERT_TRUE(sim->SetFocus("T"));
    Tester::onKey = [](Tester& t) { t.SetAnimation(t.animation, kInf); };
    // One step runs before the key press, so the error reports step 1 at t = 0.0200 s rather than
    // 0.
    sim->Step();
    sim->PressKey(OAPI_KEY_K);
    Tester::onKey = nullptr;
    ASSERT_EQ(sim->Errors().size(), 1u);
    EXPECT_EQ(sim->Errors()[0].message,
              "vessel 'T': SetAnimation state is infinite in clbkConsumeBufferedKey at step 1 (t = 0.0200 s)");
    EXPECT_EQ(sim->Errors()[0].key, "K");
    EXPECT_EQ(sim->Errors()[0].callback, "clbkConsumeBufferedKey");
  }
  auto sim = LoadTesters();
  Tester::preStep = [](Tester& t) {
    if (t.GetName() == std::string("T")) {
      // T reaches U's Tester through the global lookup by name and sets a level on U's thruster.
      Tester& u = static_cast<Tester&>(*oapiGetVesselInterface(oapiGetVesselByName("U")));
      t.SetThrusterLevel(u.thruster, kNaN);
    }
  };
  sim->Step();
  Tester::preStep = nullptr;
  ASSERT_EQ(sim->Errors().size(), 1u);
  // The error names U, whose record the number was meant for, and adds T as the vessel whose
  // callback made the call.
  EXPECT_EQ(sim->Errors()[0].message,
            "vessel 'U': SetThrusterLevel level is NaN in clbkPreStep of vessel 'T' at step 1 (t = 0.0000 s)");
  EXPECT_EQ(sim->Errors()[0].vessel, "U");
}

}  // namespace
