/*
 * Builds test scenarios and reads the module back through the host's record. OrbitingLines makes a
 * vessel block, LoadModule wraps it into a one-vessel scenario and loads it, and the readers find
 * the vessel by kName each call to return its animations, saved lines, Sun geometry, HUD texts and
 * thruster groups.
 */
#include "ppb_test_fixture.h"

#include "handles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

namespace ppbtest {

std::vector<std::string> OrbitingLines(const std::vector<std::string>& ownLines, const VECTOR3& arotDeg,
                                       const VECTOR3& vrotDeg) {
  char rpos[96], rvel[96], arot[96], vrot[96];
  // Starts on the -x side of the planet at circular speed sqrt(GM / r), moving along +z, so the
  // orbit stays in the x-z plane.
  std::snprintf(rpos, sizeof rpos, "RPOS %.4f 0 0", -kOrbitRadius);
  std::snprintf(rvel, sizeof rvel, "RVEL 0 0 %.4f", std::sqrt(varn::kEarthGM / kOrbitRadius));
  std::snprintf(arot, sizeof arot, "AROT %.6f %.6f %.6f", arotDeg.x, arotDeg.y, arotDeg.z);
  std::snprintf(vrot, sizeof vrot, "VROT %.6f %.6f %.6f", vrotDeg.x, vrotDeg.y, vrotDeg.z);
  std::vector<std::string> lines = ownLines;
  lines.insert(lines.end(), {"STATUS Orbiting Earth", rpos, rvel, arot, vrot});
  return lines;
}

std::unique_ptr<varn::Simulation> LoadModule(const std::vector<std::string>& block, varn::HostOptions options) {
  varn::ScenarioBuilder builder;
  builder.Add(kName, "PPB", block);
  return varn::LoadTestScenario(builder.Text(), std::move(options));
}

std::unique_ptr<varn::Simulation> LoadOrbiting(const std::vector<std::string>& ownLines, varn::HostOptions options) {
  return LoadModule(OrbitingLines(ownLines), std::move(options));
}

varn::VesselRecord& Record(varn::Simulation& sim) { return *sim.Find(kName); }

double Animation(varn::Simulation& sim, AnimationIndex animation) {
  return Record(sim).animations.at(animation).state;
}

std::string Saved(varn::Simulation& sim, const std::string& key) {
  const auto lines = varn::SavedLines(sim, kName);
  const auto found = lines.find(key);
  return found == lines.end() ? "" : found->second;
}

SolarLine SavedSolar(varn::Simulation& sim) {
  // Once one field fails to parse, the stream stays failed, so that field and all later ones keep
  // -1.
  SolarLine line{-1, -1, -1, -1};
  std::istringstream(Saved(sim, "SOLP")) >> line.deployState >> line.spare >> line.trackingMode >>
      line.trackingPosition;
  return line;
}

MechanismLine SavedMechanism(varn::Simulation& sim, const std::string& key) {
  MechanismLine line{-1, -1};
  std::istringstream(Saved(sim, key)) >> line.status >> line.position;
  return line;
}

void Steps(varn::Simulation& sim, int count) {
  for (int i = 0; i < count; ++i) sim.Step();
}

int Press(varn::Simulation& sim, DWORD key) { return sim.PressKey(key); }

VECTOR3 SunDirection(varn::Simulation& sim) {
  const varn::VesselRecord& r = Record(sim);
  // The Sun sits at the global origin and the planet kEarthDistanceFromSun along x, so the
  // module's global position is that offset plus rpos; tmul takes the Sun's direction into the
  // module's frame.
  const VECTOR3 global = _V(varn::kEarthDistanceFromSun, 0, 0) + r.rpos;
  return unit(tmul(r.rot, _V(0, 0, 0) - global));
}

VECTOR3 WingFacing(varn::Simulation& sim, UINT rootGroup) {
  return mul(sim.GroupTransform(kName, 0, rootGroup).m, _V(0, 0, 1));
}

double AngleInXZ(const VECTOR3& a, const VECTOR3& b) {
  // remainder brings the difference into -pi..pi, e.g. 3 to -3 radians gives -6, which becomes
  // about 0.283.
  const double angle = std::atan2(b.x, b.z) - std::atan2(a.x, a.z);
  return std::remainder(angle, 2 * M_PI);
}

std::vector<varn::HudText> HudLines(varn::Simulation& sim) {
  const varn::VesselRecord& record = Record(sim);
  // Only the first hudCount entries belong to the last frame.
  return std::vector<varn::HudText>(record.hud.begin(), record.hud.begin() + static_cast<long>(record.hudCount));
}

std::vector<int> GroupMembers(const varn::VesselRecord& record, THGROUP_TYPE type) {
  // Searching from the back returns the most recently created live group of that type.
  for (auto group = record.groups.rbegin(); group != record.groups.rend(); ++group) {
    if (!group->alive || group->type != type) continue;
    std::vector<int> members;
    for (THRUSTER_HANDLE th : group->thrusters) {
      varn::HandleParts parts;
      // A handle that does not unpack is listed as -1.
      members.push_back(varn::UnpackHandle(th, parts) ? static_cast<int>(parts.index) : -1);
    }
    return members;
  }
  return {};
}

}  // namespace ppbtest
