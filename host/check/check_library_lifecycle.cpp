// The library test (what the module library exports) and the lifecycle test (the life the host
// promises a vessel, many instances, independent instances).
#include "check_kit.h"
#include "class_file.h"
#include "world.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdio>

namespace varn {

namespace {

// The library that serves the class; false (with why) for passive classes and stand-ins.
bool LibraryOf(const CheckContext& context, std::string& path, std::string& why) {
  ClassInfo info;
  bool missing = false;
  // The reason ReadClassFile gives is passed on as the skip reason.
  if (!ReadClassFile(ClassFilePath(context.configDir, context.className), info, why, missing)) return false;
  if (info.moduleName.empty()) {
    why = "class '" + context.className + "' has no module library (a passive class)";
    return false;
  }
  // The library path is only built here; whether it loads is left to the caller.
  path = context.modulesDir + "/" + info.moduleName + ".so";
  return true;
}

// The animation states and mesh offsets of a vessel, in one list.
std::vector<double> Pose(Simulation& sim, const std::string& vessel) {
  std::vector<double> pose;
  const VesselRecord* r = sim.Find(vessel);
  // Animation states come first, then x, y and z of each mesh offset. Two animations and one mesh
  // give five values.
  for (const auto& animation : r->animations) pose.push_back(animation.state);
  for (const auto& mesh : r->meshes) pose.insert(pose.end(), {mesh.offset.x, mesh.offset.y, mesh.offset.z});
  return pose;
}

// The first simulation runs a seeded random walk with keys sent only to the first instance, then
// records the second instance's pose and the frame count. A fresh load of the same scenario is
// stepped to that frame with no keys at all. Any exact difference in the second instance's pose
// means keys to one instance changed the other.
Outcome Independence(const CheckContext& context) {
  const std::string text = SubjectScenario(context, context.className, 2);
  const std::string other = SubjectName(1);
  std::string error;
  std::vector<double> otherPose;
  std::uint64_t frames = 0;
  {
    auto sim = LoadSubject(context, text, error);
    if (!sim) return Fail("two instances do not load: " + error);
    Walker walker(context, *sim);
    Rng rng(context.seed);
    // The walk has 20 actions per level, so level 5 gives 100 actions.
    if (!walker.RandomWalk(rng, 20 * context.level))
      return Fail("two instances, keys to the first: " + walker.problem, walker.finding);
    otherPose = Pose(*sim, other);
    frames = sim->GetWorld().frame;
  }
  auto sim = LoadSubject(context, text, error);
  if (!sim) return Fail("two instances do not load: " + error);
  Walker quiet(context, *sim);
  // Subtracts the frame count right after loading, so both runs end at the same frame.
  if (!quiet.Steps(static_cast<int>(frames - sim->GetWorld().frame)))
    return Fail("two instances, no keys: " + quiet.problem, quiet.finding);
  const std::vector<double> quietPose = Pose(*sim, other);
  // Only the values both poses have are compared, and equality is exact.
  for (size_t i = 0; i < quietPose.size() && i < otherPose.size(); ++i) {
    if (otherPose[i] != quietPose[i]) {
      char text[200];
      std::snprintf(text, sizeof text,
                    "the second instance's pose value %zu (animation states, then mesh offsets) is %.6g after "
                    "keys to the first, %.6g without them",
                    i, otherPose[i], quietPose[i]);
      return Fail(text);
    }
  }
  return Pass();
}

}  // namespace

// Passive classes are skipped. RTLD_NOW resolves every symbol at load, so a library with
// unresolved references fails here rather than later.
Outcome CheckLibrary(const CheckContext& context) {
  std::string path, why;
  if (!LibraryOf(context, path, why)) return Outcome{Verdict::Skipped, why};
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* error = dlerror();
    return Fail(path + " does not load: " + (error ? error : "unknown reason"));
  }
  std::string missing, notes;
  // ovcInit and ovcExit are required. Both names are collected, so one message lists each missing
  // entry.
  for (const char* entry : {"ovcInit", "ovcExit"})
    if (!dlsym(library, entry)) missing += std::string(missing.empty() ? "" : ", ") + entry;
  auto version = reinterpret_cast<int (*)()>(dlsym(library, "ModuleVersion"));
  auto date = reinterpret_cast<const char* (*)()>(dlsym(library, "ModuleDate"));
  // ovcSetClassCaps is only noted in the message; its absence never changes the verdict.
  notes = dlsym(library, "ovcSetClassCaps") ? "exports ovcSetClassCaps" : "no ovcSetClassCaps";
  Outcome outcome;
  if (!missing.empty()) {
    outcome = Fail(path + " does not export " + missing);
  } else if (!version || !date) {
    // Missing module information is only a warning.
    outcome = Outcome{Verdict::Warning, path + " lacks the module information entries ModuleVersion and ModuleDate"};
  } else {
    const char* dateText = date();
    const int number = version();
    char text[160];
    std::snprintf(text, sizeof text, "version %d, date %s; %s", number, dateText ? dateText : "(null)", notes.c_str());
    // Passes only with a positive version and a non-empty date.
    outcome = number > 0 && dateText && *dateText ? Pass(text) : Fail(std::string("bad module information: ") + text);
  }
  // Every path after a successful dlopen reaches this close.
  dlclose(library);
  return outcome;
}

Outcome CheckLifecycle(const CheckContext& context) {
  std::string error;
  context.phase("a vessel from an empty scenario block: definition, load, post-creation, steps, save");
  {
    // With emptyBlocks true the host, not the scenario, supplies the state, and saving then runs
    // on that state.
    auto sim = LoadSubject(context, SubjectScenario(context, context.className, 1, {}, true), error);
    if (!sim) return Fail("a vessel with an empty scenario block does not load: " + error);
    Walker walker(context, *sim);
    if (!walker.Steps(10)) return Fail("an empty scenario block, " + walker.problem, walker.finding);
    sim->SaveScenario();
    if (!walker.Check("saving")) return Fail("an empty scenario block, " + walker.problem, walker.finding);
  }

  std::string path, why;
  if (LibraryOf(context, path, why)) {
    context.phase("ovcExit of a null vessel");
    if (void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      // ovcExit is called directly with a null vessel, and nothing is checked afterwards; the call
      // only has to return. A library that cannot be opened or lacks ovcExit skips this phase.
      if (auto exit = reinterpret_cast<void (*)(VESSEL*)>(dlsym(library, "ovcExit"))) exit(nullptr);
      dlclose(library);
    }
  }

  context.phase("a hundred instances created, stepped and destroyed");
  {
    // A hundred vessels fill ten rows of ten. Destroying the simulation at the end of the scope
    // destroys them all.
    auto sim = LoadSubject(context, SubjectScenario(context, context.className, 100), error);
    if (!sim) return Fail("a hundred instances do not load: " + error);
    Walker walker(context, *sim);
    if (!walker.Steps(5)) return Fail("a hundred instances, " + walker.problem, walker.finding);
  }

  context.phase("two instances, keys to the first");
  return Independence(context);
}

}  // namespace varn
