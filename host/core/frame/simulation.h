// The headless host: a simulation of one scenario, driven by the command-line program, the
// tests and the benchmark. It owns every vessel, loads module libraries when a class needs
// them, steps frames in the order below and records what the modules tell it.
//
// One frame (Step):
//   1. script events due now;
//   2. the focus vessel's buffered key events (a press is a key-down with the key held in the
//      key state; its key-up comes on the next frame);
//   3. the focus vessel's clbkConsumeDirectKey with the frame's key state;
//   4. clbkPreStep of every vessel, in scenario order;
//   5. the host's update: forces, thrust and propellant, motion, attachments;
//   6. clbkPostStep of every vessel;
//   7. clbkDrawHUD of the focus vessel (recorded);
//   8. time advances by the step length times the time acceleration (a run's last step ends
//      at its end).
//
// Only one Simulation exists at a time: the host functions the modules call act on it.
#pragma once

#include "host_types.h"
#include "vessel_record.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varn {

class World;

class Simulation {
 public:
  explicit Simulation(HostOptions options);
  ~Simulation();
  Simulation(const Simulation&) = delete;
  Simulation& operator=(const Simulation&) = delete;

  // Serves a class from module code linked into the caller (unit tests), instead of a library.
  void RegisterClass(const std::string& className, const std::string& moduleName, const ModuleEntries& entries);

  // Reads a scenario and creates its vessels: definition, scenario block, post-creation.
  // On failure returns false with one message "file:line: what".
  bool LoadScenarioFile(const std::string& path, std::string& error);
  bool LoadScenarioText(const std::string& text, const std::string& sourceName, std::string& error);

  // Frames.
  void Step();
  // Steps until the time is simTime exactly (the last step shortened where needed), calling
  // afterFrame (if any) after each frame. A frame with errors ends the run there (the trace, if
  // any, ends with a row saying why); a run that failed takes no more frames.
  void RunUntil(double simTime, const std::function<void()>& afterFrame = {});
  double Time() const;
  double StepLength() const;  // of the next frame: the step length times the time acceleration

  // Input. Keys act on the focus vessel.
  void AddScriptEvent(const ScriptEvent& event);
  bool SetFocus(const std::string& vessel);                 // through the focus callbacks
  // Immediate key-down; returns the callback's result. The key (and modifier) stay held in the
  // key state until the next frame delivers their key-up, as with a scripted press.
  int PressKey(DWORD key, DWORD modifier = 0);
  int ReleaseKey(DWORD key);                                // immediate key-up
  void SetKeyHeld(DWORD key, bool held);                    // key state seen by the next frames
  int ConsumeDirectKeys();                                  // immediate clbkConsumeDirectKey

  // Inspection.
  VesselRecord* Find(const std::string& name);
  VESSEL* Interface(const std::string& name);
  std::vector<const VesselRecord*> Vessels() const;  // in scenario order
  const std::string& FocusName() const;
  const char* DebugString() const;
  // Where a mesh group of a vessel stands at the present animation states.
  Transform GroupTransform(const std::string& vessel, UINT mesh, UINT group) const;
  const std::vector<HostError>& Errors() const;
  const std::vector<VesselEvent>& Events() const;
  const std::vector<std::string>& Warnings() const;  // what did not fail the run
  FileSystem& Files();

  // Output.
  std::string SaveScenario();  // the scenario as the host writes it now
  std::string DumpJson();      // the record of every vessel
  // Telemetry from now on: after every frame, or every `interval` simulated seconds, a row
  // "time,vessel,field,value" for each field that changed since the last sample. TraceCsv gives
  // the rows so far as CSV text.
  void StartTrace(double interval = 0);
  std::string TraceCsv() const;

  World& GetWorld();

 private:
  std::unique_ptr<World> world;
};

}  // namespace varn
