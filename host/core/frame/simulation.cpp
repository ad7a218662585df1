// The Simulation: the host's public face for the program, the tests and the benchmark.
#include "simulation.h"

#include "world.h"

#include <algorithm>
#include <stdexcept>

namespace varn {

Simulation::Simulation(HostOptions options) {
  // The host functions that modules call act on the one existing World, so a second Simulation is
  // refused before it builds its own World.
  if (World::Exists()) throw std::logic_error("only one simulation may exist at a time");
  world = std::make_unique<World>(std::move(options));
}

Simulation::~Simulation() = default;

void Simulation::RegisterClass(const std::string& className, const std::string& moduleName,
                               const ModuleEntries& entries) {
  // Registering a class name again replaces both its entries and its module name.
  world->registered[className] = entries;
  world->registeredModule[className] = moduleName;
}

bool Simulation::LoadScenarioFile(const std::string& path, std::string& error) {
  std::string text;
  DiskFileSystem disk("");
  if (!disk.Read(path.c_str(), text)) {
    error = path + ": cannot read the scenario file";
    return false;
  }
  // The path becomes the source name, so load errors read "path:line: what".
  return LoadScenarioText(text, path, error);
}

bool Simulation::LoadScenarioText(const std::string& text, const std::string& sourceName, std::string& error) {
  return world->LoadScenario(text, sourceName, error);
}

void Simulation::Step() { world->Step(); }

void Simulation::RunUntil(double simTime, const std::function<void()>& afterFrame) {
  // A run that has already failed takes no more frames.
  if (!world->errors.empty()) return;
  // The last step is shortened where needed, and the time lands on simTime exactly.
  world->stopTime = simTime;
  // If simTime is not after the present time, no frame is taken.
  while (world->simTime < simTime && world->errors.empty()) {
    world->Step();
    if (afterFrame) afterFrame();
  }
  world->stopTime = HUGE_VAL;
  // A frame that failed ends the run; the trace ends saying why.
  if (!world->errors.empty() && world->trace) world->trace->Failure(*world, world->errors.front());
}

double Simulation::Time() const { return world->simTime; }
// For example, dt 0.02 at acceleration 10 gives 0.2 simulated seconds for the next frame.
double Simulation::StepLength() const { return world->options.dt * world->timeAcceleration; }

void Simulation::AddScriptEvent(const ScriptEvent& event) {
  auto& script = world->script;
  // The search starts at nextScript, so already delivered events are not searched. upper_bound
  // puts a new event after those with the same time. With times 1, 2, 2, 3, a new 2 goes after
  // both 2s, so equal times keep the order they were added in.
  auto position = std::upper_bound(script.begin() + static_cast<std::ptrdiff_t>(world->nextScript), script.end(),
                                   event, [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
  script.insert(position, event);
}

bool Simulation::SetFocus(const std::string& vessel) {
  VesselRecord* record = world->VesselByName(vessel);
  return record && world->SetFocus(*record);
}

int Simulation::PressKey(DWORD key, DWORD modifier) {
  const int result = world->KeyDown(key, modifier);
  // The key-up is queued for the next frame, so the key stays held until then.
  world->releasesNextFrame.push_back(World::KeyEvent{key, modifier, -1, nullptr, false});
  return result;
}

int Simulation::ReleaseKey(DWORD key) { return world->KeyUp(key, 0); }

// Only the low byte of the key indexes the key state. A held key is marked 0x80 and a released one
// 0.
void Simulation::SetKeyHeld(DWORD key, bool held) { world->keyState[key & 0xFF] = held ? static_cast<char>(0x80) : 0; }

int Simulation::ConsumeDirectKeys() {
  VesselRecord* target = world->FocusVessel();
  if (!target) return 0;
  // The scope marks this vessel and callback as running for host calls made inside it.
  World::CallbackScope scope(*world, *target, "clbkConsumeDirectKey");
  return static_cast<VESSEL2*>(target->object)->clbkConsumeDirectKey(world->keyState);
}

VesselRecord* Simulation::Find(const std::string& name) { return world->VesselByName(name); }

VESSEL* Simulation::Interface(const std::string& name) {
  VesselRecord* record = world->VesselByName(name);
  return record ? record->object : nullptr;
}

std::vector<const VesselRecord*> Simulation::Vessels() const {
  std::vector<const VesselRecord*> vessels;
  for (std::uint32_t slot : world->order)
    if (!world->slots[slot].record->deleted) vessels.push_back(world->slots[slot].record.get());
  return vessels;
}

const std::string& Simulation::FocusName() const {
  // A static empty string keeps the returned reference valid when there is no focus vessel.
  static const std::string none;
  VesselRecord* focus = world->FocusVessel();
  return focus ? focus->name : none;
}

const char* Simulation::DebugString() const { return world->debugString; }
const std::vector<HostError>& Simulation::Errors() const { return world->errors; }
const std::vector<VesselEvent>& Simulation::Events() const { return world->events; }
const std::vector<std::string>& Simulation::Warnings() const { return world->warnings; }
FileSystem& Simulation::Files() { return *world->files; }
std::string Simulation::SaveScenario() { return world->SaveScenario(); }

void Simulation::StartTrace(double interval) {
  world->trace = std::make_unique<TraceRecorder>(interval);
  // The first sample is taken at once, so the rows start from the present time.
  world->trace->Sample(*world);
}

std::string Simulation::TraceCsv() const { return world->trace ? world->trace->Csv() : std::string(); }

World& Simulation::GetWorld() { return *world; }

}  // namespace varn
