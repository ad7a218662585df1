/*
 * Implements the World: vessel slots guarded by generation counters, creation of vessels through
 * their modules, deferred deletion, resolution of vessel and sub-object handles, class and module
 * lookup, mesh names, error reporting and the stepping of time. CreateVessel finds the class,
 * loads or looks up the module's entries, takes a slot, and runs ovcInit and then the class-caps
 * callbacks inside a CallbackScope, so that any report made meanwhile names that vessel and
 * callback. DeleteVessel only marks a record; CollectDeletedVessels later runs ovcExit or deletes
 * the object, frees the slot and bumps its generation, so every handle packed with the old
 * generation then fails to resolve. Host functions reach the single World through Current, which
 * the constructor sets and the destructor clears.
 */
#include "world.h"

#include "key_names.h"
#include "library_file.h"
#include "nearest_name.h"
#include "text.h"

#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace varn {

namespace {
// The World that host functions reach; set by each constructor and cleared only by the destructor
// of that same World.
World* current = nullptr;

// Adds value to a sum kept with the part that rounding took from it (Kahan's summation), so that
// the sum stays as exact as a double can hold it however many values are added.
void AddCompensated(double& sum, double& compensation, double value) {
  // The compensation holds what the last addition lost, and it is fed back in here. Example: with
  // sum 1.0 and value 1e-17, total rounds to 1.0 and compensation becomes -1e-17, so the next call
  // adds 1e-17 more.
  const double corrected = value - compensation;
  const double total = sum + corrected;
  compensation = (total - sum) - corrected;
  sum = total;
}

// Three checks, in order: the handle packs a slot; that slot still holds a vessel of the handle's
// generation; and the vessel's generation for this kind matches the handle's, with the index
// inside the list. It does not look at the deleted flag, unlike Vessel.
template <class Entry>
Entry* ResolveIn(World& world, const void* handle, std::vector<Entry> VesselRecord::*list,
                 std::uint32_t VesselRecord::*kindGeneration, const char* op, const char* what, VesselRecord** owner) {
  HandleParts parts;
  if (!handle || !UnpackHandle(handle, parts)) {
    world.Report("%s: null or invalid %s handle", op, what);
    return nullptr;
  }
  // Generations are compared on their low 12 bits only, because that is all the handle carries. A
  // slot at generation 4097 therefore matches a handle of generation 1.
  if (parts.slot >= world.slots.size() || !world.slots[parts.slot].record ||
      (world.slots[parts.slot].generation & kHandleGenerationMask) != parts.generation) {
    world.Report("%s: %s handle of a deleted vessel", op, what);
    return nullptr;
  }
  VesselRecord& record = *world.slots[parts.slot].record;
  // A cleared kind bumps its counter, which fails this comparison. The bound on the index keeps
  // the vector access in range.
  if ((record.*kindGeneration & kHandleGenerationMask) != parts.kindGeneration || parts.index >= (record.*list).size()) {
    world.Report("%s: stale %s handle of vessel '%s' (its %ss were cleared)", op, what, record.name.c_str(), what);
    return nullptr;
  }
  if (owner) *owner = &record;
  return &(record.*list)[parts.index];
}
}  // namespace

World::World(HostOptions opts) : options(std::move(opts)) {
  // A file system given in the options takes precedence; without one, files go to the disk under
  // workDir.
  files = options.files ? options.files : std::make_shared<DiskFileSystem>(options.workDir);
  current = this;
}

World::~World() {
  // Destroy every vessel through its module, then unload the modules.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    DeleteVessel(*slots[*it].record);
  }
  CollectDeletedVessels();
  UnloadModules();
  // Cleared only if no later World has become current meanwhile.
  if (current == this) current = nullptr;
}

World& World::Current() {
  // No World means a module called the host outside a run; nothing sensible can be returned, so
  // the process stops.
  if (!current) {
    std::fprintf(stderr, "host: a host function was called with no simulation running\n");
    std::abort();
  }
  return *current;
}

bool World::Exists() { return current != nullptr; }

namespace {

// A printf-style text, sized to the message, so that long names are never cut.
std::string Formatted(const char* format, va_list args) {
  va_list again;
  // The first vsnprintf call consumes args, so a copy is kept for the second call, which does the
  // writing.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  // The first call only measures the text. The buffer gets one more byte for the terminator, which
  // pop_back then drops. A negative length, which means a formatting failure, gives an empty text.
  std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
  std::vsnprintf(&text[0], text.size(), format, again);
  va_end(again);
  text.pop_back();
  return text;
}

}  // namespace

void World::Report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  HostError error{Formatted(format, args)};
  va_end(args);
  // The error is stamped with whatever module code is running, the key by name and the current
  // step and time; outside callbacks those fields stay empty.
  if (const VesselRecord* vessel = callback.vessel) error.vessel = vessel->name, error.module = vessel->moduleName;
  if (callback.name) error.callback = callback.name;
  if (callback.key >= 0) error.key = KeyName(static_cast<unsigned>(callback.key));
  error.step = frame;
  error.time = simTime;
  errors.push_back(std::move(error));
}

void World::ReportVessel(const VesselRecord& vessel, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string what = Formatted(format, args);
  va_end(args);
  Report("vessel '%s': %s", vessel.name.c_str(), what.c_str());
  // The vessel and module are overwritten with the vessel reported on, even when another vessel's
  // callback is running.
  errors.back().vessel = vessel.name, errors.back().module = vessel.moduleName;
}

void World::ReportNotFinite(const VesselRecord* vessel, const char* call, const char* what, int component,
                            double value) {
  static const char* const kAxes[] = {".x", ".y", ".z"};
  // With no vessel given, the number is charged to the vessel whose callback is running.
  if (!vessel) vessel = callback.vessel;
  std::string where;
  if (callback.name) {
    where = std::string(" in ") + callback.name;
    // When the callback belongs to another vessel, the message names both. Example: "vessel 'A':
    // SetThrusterDir dir.y is NaN in clbkPreStep of vessel 'B' at step 12 (t = 0.2400 s)".
    if (callback.vessel && callback.vessel != vessel) where += " of vessel '" + callback.vessel->name + "'";
  }
  const std::string named = vessel ? "vessel '" + vessel->name + "': " : std::string();
  Report("%s%s %s%s %s%s at step %llu (t = %.4f s)", named.c_str(), call, what, component >= 0 ? kAxes[component] : "",
         std::isnan(value) ? "is NaN" : "is infinite", where.c_str(), static_cast<unsigned long long>(frame), simTime);
  HostError& error = errors.back();
  error.call = call;
  if (vessel) error.vessel = vessel->name, error.module = vessel->moduleName;
}

void World::Advance(const VesselRecord& record, Lifecycle from, Lifecycle to, const char* callback) {
  Lifecycle& lifecycle = slots[record.slot].lifecycle;
  // The vessel moves to the new state even after a report, so later checks compare against where
  // it now is.
  if (lifecycle != from) Report("vessel '%s': %s out of order", record.name.c_str(), callback);
  lifecycle = to;
}

void World::Warn(const char* format, ...) {
  // Longer warnings are cut to 1023 characters; a warning never adds to errors.
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fprintf(stderr, "varnsim: warning: %s\n", text);
  warnings.emplace_back(text);
}

void World::RecordEvent(const char* event, const std::string& vessel, const std::string& className) {
  // The caller is resolved without a report; a caller that is gone or deleted leaves "by" empty.
  const VesselRecord* by = Vessel(caller);
  events.push_back(VesselEvent{simTime, event, vessel, className, by ? by->name : std::string()});
  if (trace) trace->Event(*this, vessel, event);
}

double World::NextStepLength() {
  // Example: dt 0.02 at acceleration 10 gives a step of 0.2. With stopTime 1.0 and simTime 0.85,
  // left is 0.15, so the step is 0.15 and ends at the stop. A left of 0.2000001 lies within the
  // 1e-6 margin, so it is taken whole rather than leaving a 1e-7 step. The time compensation is
  // added so that left counts the rounding still held back.
  const double step = options.dt * timeAcceleration;
  const double left = (stopTime - simTime) + timeCompensation;
  stepEndsAtStop = left <= step * (1 + 1e-6);  // no sliver of a step after this one
  return stepEndsAtStop ? left : step;
}

void World::AdvanceTime() {
  // The date counts days, so each step is divided by the seconds in a day.
  AddCompensated(mjd, mjdCompensation, simStep / 86400.0);
  if (stepEndsAtStop) {
    // Landing on the stop exactly makes the held-back rounding meaningless, so it is dropped.
    simTime = stopTime;
    timeCompensation = 0;
  } else {
    AddCompensated(simTime, timeCompensation, simStep);
  }
}

void World::NotAvailable(const char* operation) { Report("not available in this host: %s", operation); }

// ---------------------------------------------------------------------------------------------
// Vessels

OBJHANDLE World::HandleOf(const VesselRecord& record) const {
  // Vessel handles carry a kind generation and index of zero; only the slot and its generation
  // matter.
  return MakeHandle<OBJHANDLE>(record.slot, record.generation, 0, 0);
}

VesselRecord* World::Vessel(OBJHANDLE handle) {
  HandleParts parts;
  // Gives null without a report for a null handle, one that does not unpack, a slot out of range,
  // an emptied slot, a generation mismatch or a vessel marked deleted.
  if (!handle || !UnpackHandle(handle, parts) || parts.slot >= slots.size()) return nullptr;
  Slot& slot = slots[parts.slot];
  if (!slot.record || (slot.generation & kHandleGenerationMask) != parts.generation || slot.record->deleted)
    return nullptr;
  return slot.record.get();
}

VesselRecord* World::Vessel(OBJHANDLE handle, const char* op) {
  VesselRecord* record = Vessel(handle);
  if (!record) Report("%s: stale or invalid vessel handle", op);
  return record;
}

VesselRecord* World::VesselByName(const char* name) {
  // A deleted vessel keeps its name until the end of the frame, beside a new one of that name.
  const auto range = byName.equal_range(name);
  for (auto it = range.first; it != range.second; ++it) {
    // byName compares without case. Of several entries with one name, the first that is not
    // deleted is taken.
    if (!slots[it->second].record->deleted) return slots[it->second].record.get();
  }
  return nullptr;
}

void World::ForgetName(const VesselRecord& record) {
  const auto range = byName.equal_range(record.name);
  for (auto it = range.first; it != range.second; ++it) {
    // Only the entry for this slot is erased, so a newer vessel of the same name stays findable.
    if (it->second == record.slot) {
      byName.erase(it);
      return;
    }
  }
}

VesselRecord* World::CreateVessel(const std::string& name, const std::string& className, std::string& error) {
  ClassInfo info;
  if (!FindClass(className, info, error)) return nullptr;
  ModuleEntries entries;
  std::string moduleName = info.moduleName;
  auto reg = registered.find(className);
  // Entries registered for a class take precedence over the module its class file names. A class
  // with neither gets a passive VESSEL2 below.
  if (reg != registered.end()) {
    entries = reg->second;
    moduleName = registeredModule[className];
  } else if (!info.moduleName.empty()) {
    Module* module = LoadModule(info.moduleName, error);
    if (!module) return nullptr;
    entries = module->entries;
  }

  std::uint32_t slotIndex;
  // A reused slot's generation was bumped when it was freed, so handles to its former vessel stay
  // stale.
  if (!freeSlots.empty()) {
    slotIndex = freeSlots.back();
    freeSlots.pop_back();
  } else {
    slotIndex = static_cast<std::uint32_t>(slots.size());
    slots.emplace_back();
  }
  Slot& slot = slots[slotIndex];
  slot.record = std::make_unique<VesselRecord>();
  slot.lifecycle = Lifecycle::Constructed;
  VesselRecord& record = *slot.record;
  record.slot = slotIndex;
  record.generation = slot.generation;
  record.name = name;
  record.className = className;
  record.moduleName = moduleName;
  record.size = info.size;
  record.emptyMass = info.mass;
  for (int k = 0; k < 4; ++k) record.cw[k] = info.cw[k];
  record.crossSections = info.crossSections;
  record.pmi = info.pmi;
  record.rotDrag = info.rotDrag;
  for (const VECTOR3& point : info.touchdown) record.touchdown.push_back(TOUCHDOWNVTX{point, 0, 0, 0, 0});
  record.animationNames = info.animationNames;
  for (const ClassInfo::Point& point : info.childAttachments) {
    AttachmentEntry entry;
    entry.toParent = true;
    entry.pos = point.pos, entry.dir = point.dir, entry.rot = point.rot, entry.id = point.id;
    record.attachments.push_back(entry);
  }
  // The vessel is put in order and byName before ovcInit, so module code run during init can
  // already find it.
  order.push_back(slotIndex);
  byName.emplace(name, slotIndex);

  const OBJHANDLE handle = HandleOf(record);
  if (entries.init) {
    {
      CallbackScope scope(*this, record, "ovcInit");
      record.object = entries.init(handle, options.flightModel);
    }
    record.fromModule = true;
    record.exitEntry = entries.exit;
    // Undo every step of the creation. Its entry in order is the last one, since it was just
    // pushed, and bumping the generation makes stale the handle that ovcInit was given.
    if (!record.object) {
      error = "module '" + moduleName + "' could not create vessel '" + name + "'";
      order.pop_back();
      ForgetName(record);
      slot.record.reset();
      ++slot.generation;
      freeSlots.push_back(slotIndex);
      return nullptr;
    }
  } else {
    record.object = new VESSEL2(handle, options.flightModel);  // passive: the host flies it
  }

  // Definition.
  if (entries.setClassCaps) {
    CallbackScope scope(*this, record, "ovcSetClassCaps");
    entries.setClassCaps(record.object, nullptr);
  }
  if (record.object->Version() >= 2) {
    CallbackScope scope(*this, record, "clbkSetClassCaps");
    static_cast<VESSEL2*>(record.object)->clbkSetClassCaps(nullptr);
  }
  // The class file's mesh is added only if the definition added no mesh of its own.
  if (!info.mesh.empty() && record.meshes.empty()) record.object->AddMesh(info.mesh.c_str());
  Advance(record, Lifecycle::Constructed, Lifecycle::Defined, "clbkSetClassCaps");
  return &record;
}

void World::DeleteVessel(VesselRecord& record) {
  // A second deletion of the same vessel does nothing. The record stays in its slot until
  // CollectDeletedVessels; meanwhile Vessel and VesselByName no longer return it.
  if (record.deleted) return;
  record.deleted = true;
  // Free whatever hangs on it and let go of its parent.
  for (auto& point : record.attachments) Unlink(point);
  if (hasFocus && focus == record.slot) hasFocus = false;
}

void World::CollectDeletedVessels() {
  // One pass takes the deleted out of the scenario order, so that removing many costs no more
  // than removing one; then each goes through its module.
  size_t kept = 0;
  // The compaction keeps the relative order of the vessels that survive. dying is a member, so its
  // storage is reused from frame to frame.
  for (std::uint32_t slot : order) {
    if (slots[slot].record->deleted) dying.push_back(slot);
    else order[kept++] = slot;
  }
  if (dying.empty()) return;
  order.resize(kept);
  for (std::uint32_t index : dying) {
    Slot& slot = slots[index];
    VesselRecord& record = *slot.record;
    // Objects a module made are destroyed by its ovcExit, if it has one; passive ones made by the
    // host are deleted here.
    if (record.fromModule) {
      CallbackScope scope(*this, record, "ovcExit");
      if (record.exitEntry) record.exitEntry(record.object);
    } else {
      delete record.object;
    }
    ForgetName(record);
    slot.record.reset();
    ++slot.generation;
    freeSlots.push_back(index);
  }
  dying.clear();
}

// ---------------------------------------------------------------------------------------------
// Sub-objects

AttachmentEntry* World::Attachment(ATTACHMENTHANDLE h, const char* op, VesselRecord** owner) {
  return ResolveIn(*this, h, &VesselRecord::attachments, &VesselRecord::attachmentGen, op, "attachment", owner);
}
PropellantEntry* World::Propellant(PROPELLANT_HANDLE h, const char* op, VesselRecord** owner) {
  return ResolveIn(*this, h, &VesselRecord::propellants, &VesselRecord::propellantGen, op, "propellant", owner);
}
ThrusterEntry* World::Thruster(THRUSTER_HANDLE h, const char* op, VesselRecord** owner) {
  ThrusterEntry* thruster =
      ResolveIn(*this, h, &VesselRecord::thrusters, &VesselRecord::thrusterGen, op, "thruster", owner);
  // A thruster deleted with its group keeps its index and the current kind generation, so the
  // alive flag is what refuses its handle.
  if (thruster && !thruster->alive) {
    Report("%s: the thruster was deleted", op);
    return nullptr;
  }
  return thruster;
}
ThrusterGroupEntry* World::Group(THGROUP_HANDLE h, const char* op, VesselRecord** owner) {
  ThrusterGroupEntry* group =
      ResolveIn(*this, h, &VesselRecord::groups, &VesselRecord::groupGen, op, "thruster group", owner);
  if (group && !group->alive) {
    Report("%s: the thruster group was deleted", op);
    return nullptr;
  }
  return group;
}

// ---------------------------------------------------------------------------------------------
// Classes and modules

bool World::FindClass(const std::string& className, ClassInfo& info, std::string& error) {
  auto known = classes.find(className);
  // A cached class is copied out, so its warnings are printed only the first time it is looked up.
  if (known != classes.end()) {
    info = known->second;
    return true;
  }
  info = ClassInfo{};
  info.name = className;
  // Checked before any path is built, so the name cannot reach files outside configDir.
  if (!StaysInsideFolder(className)) {
    error = "class name '" + className + "' leaves the class folder";
    return false;
  }
  const std::string path = ClassFilePath(options.configDir, className);
  bool missing = false;
  if (!ReadClassFile(path, info, error, missing)) {
    // A class file that exists but fails to read fails the lookup. A missing file is accepted only
    // for a registered class; otherwise the error suggests the nearest name among the files and
    // the registered classes.
    if (!missing) return false;
    if (!registered.count(className)) {
      std::vector<std::string> known = ClassNames(options.configDir);
      for (const auto& entry : registered) known.push_back(entry.first);
      const std::string nearest = NearestName(className, known);
      error = "unknown vessel class '" + className + "' (" + error + ")" +
              (nearest.empty() ? "" : "; did you mean '" + nearest + "'?");
      return false;
    }
  }
  for (const std::string& warning : info.warnings) Warn("%s", warning.c_str());
  classes[className] = info;
  return true;
}

Module* World::LoadModule(const std::string& moduleName, std::string& error) {
  auto found = modules.find(moduleName);
  // Only successful loads are cached, so a module that fails is tried again on its next use.
  if (found != modules.end()) return found->second.get();
  if (!StaysInsideFolder(moduleName)) {
    error = "module name '" + moduleName + "' leaves the modules folder";
    return nullptr;
  }
  auto module = std::make_unique<Module>();
  module->name = moduleName;
  module->path = options.modulesDir + "/" + moduleName + ".so";
  std::string why;
  if (!IsWholeLibraryFile(module->path, why)) {
    error = "module library " + module->path + " cannot be loaded: " + why;
    return nullptr;
  }
  // RTLD_NOW resolves every symbol at load time, so a library missing one fails here rather than
  // mid-run. RTLD_LOCAL keeps each module's symbols away from the other modules.
  module->library = dlopen(module->path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module->library) {
    const char* why = dlerror();
    error = "module library " + module->path + " cannot be loaded: " + (why ? why : "unknown reason");
    return nullptr;
  }
  module->entries.init = reinterpret_cast<VESSEL* (*)(OBJHANDLE, int)>(dlsym(module->library, "ovcInit"));
  module->entries.exit = reinterpret_cast<void (*)(VESSEL*)>(dlsym(module->library, "ovcExit"));
  module->entries.setClassCaps = reinterpret_cast<void (*)(VESSEL*, FILEHANDLE)>(dlsym(module->library, "ovcSetClassCaps"));
  module->version = reinterpret_cast<int (*)()>(dlsym(module->library, "ModuleVersion"));
  module->date = reinterpret_cast<const char* (*)()>(dlsym(module->library, "ModuleDate"));
  // ovcInit and ovcExit are required and the rest are optional. When both are missing, the message
  // names ovcInit.
  if (!module->entries.init || !module->entries.exit) {
    error = "module library " + module->path + " does not export " + (module->entries.init ? "ovcExit" : "ovcInit");
    dlclose(module->library);
    return nullptr;
  }
  Module* raw = module.get();
  modules[moduleName] = std::move(module);
  return raw;
}

void World::UnloadModules() {
  for (auto& entry : modules) {
    if (entry.second->library) dlclose(entry.second->library);
  }
  modules.clear();
}

// ---------------------------------------------------------------------------------------------
// Meshes

MESHHANDLE World::LoadMesh(const char* name) {
  // The search is linear. A handle is the index plus one, so no handle is null. Example: the first
  // name gives 1, the same name again gives 1, and a second name gives 2.
  for (size_t i = 0; i < meshNames.size(); ++i)
    if (meshNames[i] == name) return reinterpret_cast<MESHHANDLE>(i + 1);
  meshNames.emplace_back(name);
  return reinterpret_cast<MESHHANDLE>(meshNames.size());
}

const std::string* World::MeshName(MESHHANDLE h) const {
  const auto index = reinterpret_cast<std::uintptr_t>(h);
  // A handle of zero or beyond the count of names gives null.
  if (index == 0 || index > meshNames.size()) return nullptr;
  return &meshNames[index - 1];
}

}  // namespace varn
