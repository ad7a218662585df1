// The host's promises to its modules: the order of a frame, key delivery, checked handles.
#include "testkit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

// Points at the fixture's entries only between SetUp and TearDown; a Recorder called while it is
// null writes nothing.
std::vector<std::string>* journal = nullptr;

// Writes every callback it receives into the journal.
class Recorder : public VESSEL3 {
 public:
  using VESSEL3::VESSEL3;
  // Each entry is the vessel's name, a space and a tag, as in "B pre-step"; the tests compare
  // whole lists in order, so a changed tag must change every expected list.
  void Note(const char* what) const {
    if (journal) journal->push_back(std::string(GetName()) + " " + what);
  }
  void clbkSetClassCaps(FILEHANDLE) override { Note("definition"); }
  // Hands on to VESSEL2's loader after noting, so the scenario's state lines are still read.
  void clbkLoadStateEx(FILEHANDLE scn, void* status) override {
    Note("load");
    VESSEL2::clbkLoadStateEx(scn, status);
  }
  void clbkPostCreation() override { Note("post-creation"); }
  void clbkFocusChanged(bool getfocus, OBJHANDLE, OBJHANDLE) override { Note(getfocus ? "focus" : "unfocus"); }
  void clbkPreStep(double, double, double) override { Note("pre-step"); }
  void clbkPostStep(double, double, double) override { Note("post-step"); }
  // Notes whether K is down in the key state the host hands over, which shows what a scripted
  // press leaves held for the rest of its frame; consumes nothing.
  int clbkConsumeDirectKey(char* kstate) override {
    char text[32];
    std::snprintf(text, sizeof text, "direct %s", KEYDOWN(kstate, OAPI_KEY_K) ? "K" : "-");
    Note(text);
    return 0;
  }
  // Returning down makes a press count as consumed and a release not; the key prints as two hex
  // digits, and the expected lists write K as 25 and J as 24.
  int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) override {
    char text[48];
    std::snprintf(text, sizeof text, "key %02X %s%s", static_cast<unsigned>(key), down ? "down" : "up",
                  KEYMOD_SHIFT(kstate) ? " shift" : "");
    Note(text);
    return down;
  }
  // One text with the spec's width and height in a set colour, so a test can check both the HUD
  // size the host gives and that RecordingSketchpad keeps the colour.
  bool clbkDrawHUD(int, const HUDPAINTSPEC* hps, oapi::Sketchpad* skp) override {
    Note("hud");
    skp->SetTextColor(0x123456);
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%dx%d", hps->W, hps->H);
    skp->Text(5, 6, text, n);
    return true;
  }
};

// The deleter casts back to Recorder so the derived destructor runs.
const varn::ModuleEntries kRecorder{[](OBJHANDLE h, int fm) -> VESSEL* { return new Recorder(h, fm); },
                                    [](VESSEL* v) { delete static_cast<Recorder*>(v); }, nullptr};

class HostFrame : public testing::Test {
 protected:
  void SetUp() override { journal = &entries; }
  void TearDown() override { journal = nullptr; }

  // The class is registered before loading because loading creates the vessels; a failed load
  // fails the test but the simulation is still returned.
  std::unique_ptr<varn::Simulation> Load(const std::string& text, varn::HostOptions options = varn::TestOptions()) {
    auto sim = std::make_unique<varn::Simulation>(std::move(options));
    sim->RegisterClass("RECORDER", "RecorderModule", kRecorder);
    std::string error;
    EXPECT_TRUE(sim->LoadScenarioText(text, "frame.scn", error)) << error;
    return sim;
  }

  std::vector<std::string> entries;
};

// Loading defines and loads each vessel in scenario order, then runs every post-creation, then the
// focus; one step gives the direct key, all pre-steps, all post-steps and the HUD, and advances
// time by 0.02 s.
TEST_F(HostFrame, CreatesThenStepsInThePromisedOrder) {
  auto sim = Load(varn::ScenarioBuilder().Add("A", "RECORDER").Add("B", "RECORDER").Focus("B").Text());
  EXPECT_EQ(entries, (std::vector<std::string>{"A definition", "A load", "B definition", "B load", "A post-creation",
                                                "B post-creation", "B focus"}));
  entries.clear();
  sim->Step();
  EXPECT_EQ(entries, (std::vector<std::string>{"B direct -", "A pre-step", "B pre-step", "A post-step", "B post-step",
                                                "B hud"}));
  const varn::VesselRecord& b = *sim->Find("B");
  ASSERT_EQ(b.hudCount, 1u);
  EXPECT_STREQ(b.hud[0].text, "1024x768");
  EXPECT_EQ(b.hud[0].colour, 0x123456u);
  EXPECT_DOUBLE_EQ(sim->Time(), 0.02);
  EXPECT_TRUE(sim->Errors().empty());
}

// The press at 0.02 s is not due in the first step, whose simTime is 0, so it arrives in the
// second.
TEST_F(HostFrame, ScriptedKeysMoveTheFocusAndGoUpOnTheNextFrame) {
  auto sim = Load(varn::ScenarioBuilder().Add("A", "RECORDER").Add("B", "RECORDER").Focus("B").Text());
  varn::ScriptEvent press;
  press.time = 0.02;
  press.vessel = "A";
  press.key = OAPI_KEY_K;
  press.modifier = OAPI_KEY_LSHIFT;
  sim->AddScriptEvent(press);
  sim->Step();
  entries.clear();
  sim->Step();  // the press: focus to A, key down with Shift held, the direct key sees K held
  // Only the first four entries are compared; the step's pre-step, post-step and HUD entries
  // follow them.
  EXPECT_EQ(std::vector<std::string>(entries.begin(), entries.begin() + 4),
            (std::vector<std::string>{"B unfocus", "A focus", "A key 25 down shift", "A direct K"}));
  entries.clear();
  sim->Step();  // the key goes up
  EXPECT_EQ(std::vector<std::string>(entries.begin(), entries.begin() + 2),
            (std::vector<std::string>{"A key 25 up", "A direct -"}));
}

// All three events fall in the one step, each moving the focus to its own vessel before its key
// goes down.
TEST_F(HostFrame, KeysOfOneFrameReachEachTheirOwnVesselInScriptOrder) {
  auto sim = Load(
      varn::ScenarioBuilder().Add("A", "RECORDER").Add("B", "RECORDER").Add("C", "RECORDER").Focus("C").Text());
  const struct {
    const char* vessel;
    varn::ScriptEvent::Kind kind;
    DWORD key;
  } script[] = {{"A", varn::ScriptEvent::Kind::Key, OAPI_KEY_K},
                {"B", varn::ScriptEvent::Kind::Key, OAPI_KEY_J},
                {"A", varn::ScriptEvent::Kind::Focus, 0}};
  for (const auto& line : script) {
    varn::ScriptEvent event;
    event.vessel = line.vessel;
    event.kind = line.kind;
    event.key = line.key;
    sim->AddScriptEvent(event);
  }
  entries.clear();
  sim->Step();
  // The closing focus event leaves A focused with no key of its own; A's direct key still sees K
  // because releases wait for the next frame.
  EXPECT_EQ(std::vector<std::string>(entries.begin(), entries.begin() + 9),
            (std::vector<std::string>{"C unfocus", "A focus", "A key 25 down", "A unfocus", "B focus", "B key 24 down",
                                      "B unfocus", "A focus", "A direct K"}));
  EXPECT_EQ(sim->FocusName(), "A");
}

// A vessel pushed by two finite forces whose sum is not.
class Pusher : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;
  void clbkSetClassCaps(FILEHANDLE) override { SetEmptyMass(1000); }
  // Each force is finite, but their sum overflows to infinity, so the free-flight step makes the
  // position non-finite.
  void clbkPreStep(double, double, double) override {
    AddForce(_V(1e308, 0, 0), _V(0, 0, 0));
    AddForce(_V(1e308, 0, 0), _V(0, 0, 0));
  }
};

TEST_F(HostFrame, AStateThatIsNotANumberFailsTheRunAtItsStep) {
  varn::Simulation sim(varn::TestOptions());
  sim.RegisterClass("PUSHER", "PusherModule",
                    varn::ModuleEntries{[](OBJHANDLE h, int fm) -> VESSEL* { return new Pusher(h, fm); },
                                        [](VESSEL* v) { delete static_cast<Pusher*>(v); }, nullptr});
  std::string error;
  // Starts the vessel in flight rather than landed, so its forces go through the free-flight step.
  const std::string text =
      varn::ScenarioBuilder().Add("P", "PUSHER", {"STATUS Orbiting Earth", "RPOS 0 6471010 0"}).Text();
  ASSERT_TRUE(sim.LoadScenarioText(text, "nan.scn", error)) << error;
  sim.RunUntil(1);
  // CheckStateFinite reports in the first step and the run stops with it, one 0.02 s frame in.
  EXPECT_EQ(sim.Time(), 0.02);  // the run stops at the frame that went wrong
  ASSERT_EQ(sim.Errors().size(), 1u);
  EXPECT_EQ(sim.Errors()[0].message, "vessel 'P': its position is not a finite number at step 1 (t = 0.0200 s)");
}

// A vessel created during the run gets only a name that a save can write and a load read back;
// other names are refused (null, a warning, an event) and the run goes on.
TEST_F(HostFrame, CreatedVesselsHaveNamesAScenarioCanHold) {
  auto sim = Load(varn::ScenarioBuilder().Add("A", "RECORDER").Text());
  VESSELSTATUS status{};
  // A colon, a leading or trailing space, or a line break makes a name refused.
  for (const char* name : {"B:C", " B", "B ", "B\nC"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(oapiCreateVessel(name, "RECORDER", status), nullptr);
    ASSERT_FALSE(sim->Warnings().empty());
    EXPECT_NE(sim->Warnings().back().find("is not a name a scenario can hold"), std::string::npos);
    EXPECT_EQ(sim->Events().back().event, "refused");
  }
  // A space inside the name is accepted.
  EXPECT_NE(oapiCreateVessel("B C", "RECORDER", status), nullptr);
  EXPECT_TRUE(sim->Errors().empty());
}

TEST_F(HostFrame, HeldKeysStayDownForTheirTime) {
  auto sim = Load(varn::ScenarioBuilder().Add("A", "RECORDER").Text());
  varn::ScriptEvent hold;
  hold.kind = varn::ScriptEvent::Kind::Hold;
  hold.vessel = "A";
  hold.key = OAPI_KEY_K;
  hold.value = 0.1;
  sim->AddScriptEvent(hold);
  sim->RunUntil(0.2);
  int held = 0, ups = 0;
  for (const auto& entry : entries) {
    held += entry == "A direct K";
    ups += entry == "A key 25 up";
  }
  // In frames of 0.02 s the direct key sees K five times; the frame that reaches the 0.1 s release
  // lets K up before the direct key runs.
  EXPECT_EQ(held, 5);
  EXPECT_EQ(ups, 1);
}

TEST_F(HostFrame, StaleHandlesAreRefusedAndFailTheRun) {
  auto sim = Load(varn::ScenarioBuilder().Add("A", "RECORDER").Add("B", "RECORDER").Text());
  VESSEL* a = sim->Interface("A");
  const ATTACHMENTHANDLE point = a->CreateAttachment(false, _V(0, 0, 0), _V(0, 1, 0), _V(0, 0, 1), "P");
  const PROPELLANT_HANDLE tank = a->CreatePropellantResource(10);
  const THRUSTER_HANDLE thruster = a->CreateThruster(_V(0, 0, 0), _V(0, 0, 1), 100, tank, 1000);
  const OBJHANDLE b = oapiGetVesselByName("B");
  // Clearing the definitions leaves point, thruster and tank stale.
  a->ClearAttachments();
  a->ClearThrusterDefinitions();
  a->ClearPropellantResources();
  // The deletion takes effect only when the step collects deleted vessels at its end.
  oapiDeleteVessel(b);
  sim->Step();  // B is gone at the end of the frame

  EXPECT_EQ(a->GetAttachmentStatus(point), nullptr);
  a->SetThrusterLevel(thruster, 1);
  EXPECT_EQ(a->GetPropellantMass(tank), 0);
  VECTOR3 pos;
  // Only the error it adds is checked, not pos.
  a->GetRelativePos(b, pos);
  EXPECT_EQ(oapiGetVesselInterface(b), nullptr);
  EXPECT_FALSE(oapiIsVessel(b));
  const std::vector<varn::HostError>& errors = sim->Errors();
  // Exactly four errors: the interface and vessel checks on B's stale handle add none.
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_NE(errors[0].message.find("GetAttachmentStatus: stale attachment handle"), std::string::npos);
  EXPECT_NE(errors[1].message.find("SetThrusterLevel: stale thruster handle"), std::string::npos);
  EXPECT_NE(errors[2].message.find("GetPropellantMass: stale propellant handle"), std::string::npos);
  EXPECT_NE(errors[3].message.find("GetRelativePos: stale or invalid vessel handle"), std::string::npos);
}

TEST_F(HostFrame, FilesOpenForOneDirectionOnly) {
  varn::HostOptions options = varn::TestOptions();
  auto sim = Load(varn::ScenarioBuilder().Add("A", "RECORDER").Text(), options);
  FILEHANDLE out = oapiOpenFile("state", FILE_OUT, CONFIG);
  oapiWriteScenario_float(out, "HEADING", 0.1);
  oapiWriteScenario_int(out, "N", -3);
  char* line = nullptr;
  // Reading a handle opened for writing fails and is the first error.
  EXPECT_FALSE(oapiReadScenario_nextline(out, line));
  oapiCloseFile(out, FILE_OUT);
  // Each written item is a line of two spaces, key and value.
  EXPECT_EQ(varn::MemoryFiles(options).files["state"], "  HEADING 0.1\n  N -3\n");
  oapiWriteScenario_string(out, "LATE", "x");  // closed
  // An absent input file gives null without adding an error, since only two are expected.
  EXPECT_EQ(oapiOpenFile("absent", FILE_IN, CONFIG), nullptr);
  ASSERT_EQ(sim->Errors().size(), 2u);
  EXPECT_NE(sim->Errors()[0].message.find("is open for writing"), std::string::npos);
  EXPECT_NE(sim->Errors()[1].message.find("the file handle is not open"), std::string::npos);
}

}  // namespace
