/*
 * Builds scenario text for capsules flying free and reads back what the host recorded of them.
 * FreeLines turns a Start into state lines. LoadCapsules puts those lines ahead of each capsule's
 * own lines, adds each capsule as a "CEV" vessel and loads the whole text into the test host.
 * MeshNames, GroupMembers and SavedMode read the host's records, and RunFor advances simulated
 * time.
 */
#include "capsule_test_fixture.h"

#include "handles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace capsuletest {

std::vector<std::string> FreeLines(const Start& start) {
  // The planet's centre is the origin of RPOS; the capsule stands over the point where +x
  // leaves the planet, moving across along +z.
  char rpos[128], rvel[128];
  // The position lies on +x only, so altitude 400000 gives x = kEarthRadius + 400000 with y and z
  // at zero.
  std::snprintf(rpos, sizeof rpos, "RPOS %.4f 0.0000 0.0000", varn::kEarthRadius + start.altitude);
  // At that point +x points radially outward, so verticalSpeed goes on x and horizontalSpeed goes
  // on z.
  std::snprintf(rvel, sizeof rvel, "RVEL %.4f 0.0000 %.4f", start.verticalSpeed, start.horizontalSpeed);
  return {"STATUS Orbiting Earth", rpos, rvel, start.noseUp ? "AROT 0.000000 90.000000 0.000000" : "AROT 0 0 0",
          "VROT 0 0 0"};
}

std::unique_ptr<Simulation> LoadCapsules(const std::vector<ScenarioCapsule>& capsules, varn::HostOptions options) {
  varn::ScenarioBuilder builder;
  for (const ScenarioCapsule& capsule : capsules) {
    std::vector<std::string> lines = FreeLines(capsule.start);
    // The start lines come first and the capsule's own lines (MODE, FAIRING, ...) follow them.
    lines.insert(lines.end(), capsule.lines.begin(), capsule.lines.end());
    builder.Add(capsule.name, "CEV", lines);
  }
  return varn::LoadTestScenario(builder.Text(), std::move(options));
}

std::unique_ptr<Simulation> LoadCapsule(std::vector<std::string> lines, Start start, varn::HostOptions options) {
  return LoadCapsules({ScenarioCapsule{kCapsule, std::move(lines), start}}, std::move(options));
}

std::vector<std::string> MeshNames(const VesselRecord& vessel) {
  std::vector<std::string> names;
  for (const auto& mesh : vessel.meshes) {
    const std::string prefix = "Kepra-CM\\kepra-";
    // The rfind at position 0 is a starts-with test, so "Kepra-CM\kepra-hatch" becomes "hatch"; a
    // name without the prefix is kept whole.
    names.push_back(mesh.name.rfind(prefix, 0) == 0 ? mesh.name.substr(prefix.size()) : mesh.name);
  }
  return names;
}

std::vector<int> GroupMembers(const VesselRecord& vessel, THGROUP_TYPE type) {
  // The walk runs from the last group back, so the most recently created live group of the type
  // wins, and dead groups are skipped.
  for (auto group = vessel.groups.rbegin(); group != vessel.groups.rend(); ++group) {
    if (!group->alive || group->type != type) continue;
    std::vector<int> members;
    for (THRUSTER_HANDLE th : group->thrusters) {
      varn::HandleParts parts;
      // A handle that does not unpack adds no member.
      if (varn::UnpackHandle(th, parts)) members.push_back(static_cast<int>(parts.index));
    }
    return members;
  }
  return {};
}

int SavedMode(Simulation& sim, const std::string& vessel) {
  const auto lines = varn::SavedLines(sim, vessel);
  const auto mode = lines.find("MODE");
  // With no MODE line the result is -1; std::stoi throws on a value that does not start with a
  // number.
  return mode == lines.end() ? -1 : std::stoi(mode->second);
}

void RunFor(Simulation& sim, double seconds) { sim.RunUntil(sim.Time() + seconds); }

}  // namespace capsuletest
