// What the host's inside (the World) and its public face (the Simulation) share: a run's
// options, module entry points, script events, errors and vessel events. Included by both, so
// that neither depends on the other's header.
#pragma once

#include "file_system.h"
#include "host_api.h"
#include "planet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace varn {

// The range of time acceleration the host runs at.
const double kMinTimeAcceleration = 0.1;
const double kMaxTimeAcceleration = 100000;

// The build number the host reports unless a run sets another.
const int kDefaultHostBuild = 160903;

struct HostOptions {
  std::string modulesDir;  // module libraries "<deliverable>.so"
  std::string configDir;   // class files under <configDir>/vessels/<class>.cfg
  std::string workDir;     // the run's working folder; files opened with oapiOpenFile live here
  double dt = 0.02;        // step length, seconds
  int hostBuild = kDefaultHostBuild;
  int flightModel = 1;  // 0 easy, 1 realistic
  int hudWidth = 1024, hudHeight = 768;
  bool quiet = false;  // no lines of what the host does on its own (time acceleration lowered)
  // Where the file functions go; null means the disk under workDir.
  std::shared_ptr<FileSystem> files;
};

// The entry points of a module, as the host resolves them from a library.
struct ModuleEntries {
  VESSEL* (*init)(OBJHANDLE, int) = nullptr;
  void (*exit)(VESSEL*) = nullptr;
  void (*setClassCaps)(VESSEL*, FILEHANDLE) = nullptr;  // optional
};

// A timed input of a script.
struct ScriptEvent {
  enum class Kind { Key, Hold, Focus, Group, Accel, Navmode };
  double time = 0;
  Kind kind = Kind::Key;
  std::string vessel;  // "-" for Accel
  DWORD key = 0;
  DWORD modifier = 0;  // scan code held with a Key press, 0 for none
  double value = 0;    // Hold: seconds; Group: level; Accel: factor; Navmode: 1 on, 0 off
  int group = 0;       // Group: THGROUP_TYPE code; Navmode: NAVMODE_* number
  int line = 0;        // where the event was written, for messages
};

// One misbehaviour the host saw (a stale handle, an operation it does not provide, a callback
// out of order, a number that is not finite). Any of them fails the run. Besides the message,
// where it happened, each empty where it does not apply: the vessel and its module (whose code
// was running, or whose record a bad number was for), the callback in progress, the key of a key
// callback by name, the host call that was refused; and the step and its time.
struct HostError {
  HostError() = default;
  explicit HostError(std::string message) : message(std::move(message)) {}
  std::string message;
  std::string vessel, module, callback, key, call;
  std::uint64_t step = 0;
  double time = 0;
};

// A vessel created, refused or deleted during a run, in the order it happened.
struct VesselEvent {
  double time = 0;
  std::string event;  // "created", "refused" or "deleted"
  std::string vessel, className;
  std::string by;  // the vessel whose module asked; empty for none
};

// A 3x4 affine transform: a vessel-frame point p maps to m * p + t.
struct Transform {
  MATRIX3 m;
  VECTOR3 t;
  VECTOR3 Apply(const VECTOR3& p) const { return mul(m, p) + t; }
};

}  // namespace varn
