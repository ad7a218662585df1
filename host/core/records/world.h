// The host's inside: every vessel record, the loaded modules, time, input focus and key state,
// the open files, and the checks the host makes on what modules hand it. The Simulation is its
// public face; the host functions the modules call reach it through World::Current().
#pragma once

#include "class_file.h"
#include "file_system.h"
#include "handles.h"
#include "host_types.h"
#include "text.h"
#include "trace.h"
#include "vessel_record.h"

#include <cmath>
#include <cstdarg>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace varn {

struct FlightState;
struct Loads;

// A module library and the entry points resolved from it (or registered by a test).
struct Module {
  std::string name;
  std::string path;
  void* library = nullptr;  // dlopen handle; null for registered code
  ModuleEntries entries;
  int (*version)() = nullptr;
  const char* (*date)() = nullptr;
};

// A file opened through oapiOpenFile, or a scenario block handed to a module.
struct OpenFile {
  bool reading = false;
  bool scenarioBlock = false;  // a vessel block of the scenario being read or written
  std::string path;            // for messages and for writing back on close
  std::string source;          // name used in messages ("file" or "file:firstLine")
  int firstLine = 1;           // line number of the first line of text
  std::string text;            // read: the contents; write: what was written
  size_t cursor = 0;
  int lineNumber = 0;          // of the line last returned
  std::string line;            // the line last returned
  bool append = false;
  std::uint32_t generation = 0;
  bool open = false;
};

// Where each vessel is in the life the host promises it.
enum class Lifecycle { Constructed, Defined, Loaded, Running };

class World {
 public:
  explicit World(HostOptions options);
  ~World();

  static World& Current();
  static bool Exists();

  HostOptions options;
  std::shared_ptr<FileSystem> files;

  // Vessels
  struct Slot {
    std::unique_ptr<VesselRecord> record;
    std::uint32_t generation = 0;
    Lifecycle lifecycle = Lifecycle::Constructed;
    std::uint64_t preStepFrame = 0;  // the frame whose pre-step the vessel last had
  };
  std::vector<Slot> slots;
  std::vector<std::uint32_t> order;  // live vessels in scenario order
  std::vector<std::uint32_t> freeSlots;
  std::vector<std::uint32_t> dying;  // scratch of CollectDeletedVessels

  OBJHANDLE HandleOf(const VesselRecord& record) const;
  VesselRecord* Vessel(OBJHANDLE handle);                 // null if stale (no report)
  VesselRecord* Vessel(OBJHANDLE handle, const char* op);  // reports a stale handle
  VesselRecord* VesselByName(const char* name);  // case-insensitive, without allocating
  VesselRecord* VesselByName(const std::string& name) { return VesselByName(name.c_str()); }
  std::multimap<std::string, std::uint32_t, NoCaseLess> byName;  // slots of the vessels by name
  // Creates a vessel of a class: constructs it through its module and defines it.
  VesselRecord* CreateVessel(const std::string& name, const std::string& className, std::string& error);
  void DeleteVessel(VesselRecord& record);
  void ForgetName(const VesselRecord& record);  // takes it out of byName
  void CollectDeletedVessels();

  // The vessel whose callback is running now (null outside callbacks), for the events.
  OBJHANDLE caller = nullptr;
  // The module code running now: whose, which entry or callback ("ovcInit", "clbkPreStep", ...)
  // and, for a key callback, the key's scan code. Plain pointers and numbers, so that messages
  // can name it and a signal handler can read it without allocating.
  struct CallbackInProgress {
    const VesselRecord* vessel = nullptr;
    const char* name = nullptr;
    int key = -1;  // -1 outside key callbacks
  };
  CallbackInProgress callback;
  // Marks module code running for a vessel, for as long as the scope lasts.
  struct CallbackScope {
    CallbackScope(World& world, const VesselRecord& record, const char* name, int key = -1)
        : world(world), savedCaller(world.caller), savedCallback(world.callback) {
      world.caller = world.HandleOf(record);
      world.callback = CallbackInProgress{&record, name, key};
    }
    ~CallbackScope() {
      world.caller = savedCaller;
      world.callback = savedCallback;
    }
    World& world;
    OBJHANDLE savedCaller;
    CallbackInProgress savedCallback;
  };
  // Vessels created, refused and deleted during the run.
  std::vector<VesselEvent> events;
  void RecordEvent(const char* event, const std::string& vessel, const std::string& className);
  // A warning that does not fail the run: printed at once and kept.
  std::vector<std::string> warnings;
  void Warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Moves a vessel on in its life; says so if the host's promised order was broken.
  void Advance(const VesselRecord& record, Lifecycle from, Lifecycle to, const char* callback);

  // Sub-object handles of a vessel.
  template <class Handle>
  Handle SubHandle(const VesselRecord& record, std::uint32_t kindGeneration, size_t index) const {
    return MakeHandle<Handle>(record.slot, record.generation, kindGeneration, static_cast<std::uint32_t>(index));
  }
  // Resolve sub-object handles; a stale or foreign handle is reported and gives null.
  AttachmentEntry* Attachment(ATTACHMENTHANDLE h, const char* op, VesselRecord** owner = nullptr);
  PropellantEntry* Propellant(PROPELLANT_HANDLE h, const char* op, VesselRecord** owner = nullptr);
  ThrusterEntry* Thruster(THRUSTER_HANDLE h, const char* op, VesselRecord** owner = nullptr);
  ThrusterGroupEntry* Group(THGROUP_HANDLE h, const char* op, VesselRecord** owner = nullptr);

  // Attachments: a link joins a parent-side point of one vessel and a child-side point of another.
  void Link(VesselRecord& parent, size_t parentPoint, VesselRecord& child, size_t childPoint);
  void Unlink(AttachmentEntry& point);  // both sides; nothing if the point is free
  AttachmentEntry* Peer(const AttachmentEntry& point);
  VesselRecord* ParentOf(const VesselRecord& child, size_t* childPoint = nullptr, size_t* parentPoint = nullptr);
  bool HangsBelow(const VesselRecord& vessel, const VesselRecord& ancestor);  // through its parents

  // Classes and modules
  std::map<std::string, ClassInfo> classes;
  std::map<std::string, std::unique_ptr<Module>> modules;
  std::map<std::string, ModuleEntries> registered;  // class name -> entries linked into the caller
  std::map<std::string, std::string> registeredModule;
  bool FindClass(const std::string& className, ClassInfo& info, std::string& error);
  Module* LoadModule(const std::string& moduleName, std::string& error);
  void UnloadModules();

  // Global resources
  std::vector<std::string> meshNames;     // MESHHANDLE = index + 1
  std::vector<std::string> textureNames;  // SURFHANDLE = index + 1
  MESHHANDLE LoadMesh(const char* name);
  const std::string* MeshName(MESHHANDLE h) const;

  // Files
  std::vector<OpenFile> openFiles;
  FILEHANDLE OpenForReading(const std::string& path, const std::string& source, int firstLine, std::string text,
                            bool scenarioBlock);
  FILEHANDLE OpenFileHandle(const char* fname, FileAccessMode mode);
  FILEHANDLE OpenScenarioWriter();
  OpenFile* File(FILEHANDLE h, const char* op);
  void CloseFile(FILEHANDLE h, bool writeBack);
  // Where the line last returned by oapiReadScenario_nextline came from, if line is that line.
  bool LineOrigin(const char* line, std::string& source, int& lineNumber) const;
  FILEHANDLE lastReadFile = nullptr;

  // Time and input. The time and the date are sums of the steps kept with their rounding error
  // (compensated summation), so that no rounding piles up over a long run. A step that would end
  // past stopTime, or within a millionth of a step short of it, ends on it exactly.
  std::uint64_t frame = 0;
  double simTime = 0;
  double simStep = 0;
  double timeCompensation = 0, mjdCompensation = 0;
  double stopTime = HUGE_VAL;   // the end of the frames being run; HUGE_VAL: none
  bool stepEndsAtStop = false;  // the frame's step was made to end at stopTime
  double NextStepLength();      // the step length times the time acceleration, ending at stopTime
  void AdvanceTime();           // by the frame's step
  double timeAcceleration = 1;       // in force: the one asked for, or the host's limit below it
  double requestedAcceleration = 1;  // what the script and the modules asked for last
  double accelerationLimit = 0;      // the host's limit while a vessel needs it; 0 for none
  std::string limitingVessel, limitingClass;
  // Puts the asked-for acceleration, under the host's limit, into force; a change is an event
  // "accel x<factor>" of the vessel named.
  void ApplyTimeAcceleration(const std::string& vessel, const std::string& className);
  // Before a frame: lowers the acceleration where the last frame's steps show that a vessel
  // would need more of this one than a frame may ask, lifts the limit when every vessel could
  // take a longer frame again.
  void LimitTimeAcceleration();
  // What the last frame's most demanding step asks per simulated second, in frames' worth (its
  // sub-steps against the budget): a frame of dt may ask demandRate × dt <= 1.
  double demandRate = 0;
  std::uint32_t demandingSlot = 0;
  double mjd = 51544.5;
  std::uint32_t focus = 0;  // slot of the focus vessel
  bool hasFocus = false;
  char keyState[256] = {};
  std::uint64_t keysConsumed = 0;  // key-down events the focus vessel reported as consumed
  char debugString[256] = {};
  VECTOR3 cockpitDirection{};  // the last oapiCameraSetCockpitDir: polar, azimuth, transition

  // Errors: misbehaviour of a module or a host operation this host does not provide. Each
  // names the callback in progress, the step and the time.
  std::vector<HostError> errors;
  void Report(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A state of this vessel that the host found unsound: "vessel 'X': <what>", the failure
  // naming the vessel and its module whatever callback is in progress.
  void ReportVessel(const VesselRecord& vessel, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // A number handed to a host call that is NaN or infinite: "vessel 'X': <call> <what> is NaN
  // in <callback> at step N (t = T s)". Modules reach it through CheckFinite (finite_check.h).
  // component: 0..2 for x, y, z of a vector, -1 for a number.
  void ReportNotFinite(const VesselRecord* vessel, const char* call, const char* what, int component, double value);
  void NotAvailable(const char* operation);

  // ATTACHED lines read while loading, joined once every vessel of the scenario exists.
  struct PendingAttachment {
    std::uint32_t childSlot = 0;
    long childPoint = 0, parentPoint = 0;
    std::string parentName;
    std::string source;
    int line = 0;
  };
  std::vector<PendingAttachment> pendingAttachments;

  // PRPLEVEL and THLEVEL levels read while a vessel loads, applied once its clbkLoadStateEx has
  // returned, so that tanks and thrusters it creates while loading get them.
  struct PendingLevel {
    std::uint32_t slot = 0;
    bool propellant = true;  // PRPLEVEL; else THLEVEL
    long index = 0;
    double level = 0;
    std::string source;
    int line = 0;
  };
  std::vector<PendingLevel> pendingLevels;
  // Applies the pending levels of a vessel; false with a message "file:line: what" if one names
  // a tank or thruster the vessel does not have.
  bool ApplyPendingLevels(VesselRecord& record, std::string& error);

  // Scenario environment lines, kept as read.
  std::vector<std::string> environment;
  std::vector<std::string> extraSections;  // other BEGIN_...END_ blocks, verbatim

  // Input waiting for the next frames.
  struct KeyEvent {
    DWORD key = 0;
    DWORD modifier = 0;
    double releaseTime = -1;  // holds: when the key goes up
    OBJHANDLE vessel = nullptr;  // presses of a script: the vessel that takes the focus for it
    bool focusOnly = false;      // a script's focus event: no key
  };
  std::vector<ScriptEvent> script;  // sorted by time; nextScript is the first not yet applied
  size_t nextScript = 0;
  std::vector<KeyEvent> pressesThisFrame;  // in script order, each with its vessel
  std::vector<KeyEvent> releasesNextFrame;
  std::vector<KeyEvent> holds;

  // Frames
  void Step();
  void ApplyScriptEvents();
  void DeliverKeys();
  void UpdatePhysics();
  void FlyFree(VesselRecord& record, const FlightState& state, const Loads& applied);
  // What a vessel coming down through the air to the ground (its two-body path meets it) asks
  // per simulated second, in frames' worth: a frame may span a small part of the time it takes
  // to reach the ground.
  double GroundApproachRate(const VesselRecord& record) const;
  void PlaceAttached(VesselRecord& record, int depth);
  void CheckStateFinite();  // reports every vessel whose position, velocity or attitude is not finite
  void DrawHud();
  bool SetFocus(VesselRecord& record);
  int KeyDown(DWORD key, DWORD modifier);
  int KeyUp(DWORD key, DWORD modifier);
  VesselRecord* FocusVessel();

  // Scenario files
  bool LoadScenario(const std::string& text, const std::string& sourceName, std::string& error);
  std::string SaveScenario();

  // Trace: rows for fields whose value changed since the last sample; null when not tracing.
  std::unique_ptr<TraceRecorder> trace;
};

}  // namespace varn
