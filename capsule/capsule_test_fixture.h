// Test set-up for the capsule: scenarios with capsules flying free at a chosen altitude, and
// the host's record of what they defined, through the real module library.
#pragma once

#include "testkit.h"

#include <memory>
#include <string>
#include <vector>

namespace capsuletest {

using varn::Simulation;
using varn::VesselRecord;

const char kCapsule[] = "CM";

// Where a capsule starts: altitude above the mean radius, speed straight up (negative: down)
// and speed across, nose along its velocity across or, with noseUp, away from the planet.
struct Start {
  double altitude = 400000;
  double verticalSpeed = 0;
  double horizontalSpeed = 0;
  bool noseUp = false;
};

// The scenario lines of a free vessel at the start point.
std::vector<std::string> FreeLines(const Start& start);

struct ScenarioCapsule {
  std::string name = kCapsule;
  std::vector<std::string> lines;  // the capsule's own lines (MODE, FAIRING, ...)
  Start start;
};

// Loads the capsules (the first has the focus); fails the test if the scenario does not load.
std::unique_ptr<Simulation> LoadCapsules(const std::vector<ScenarioCapsule>& capsules,
                                         varn::HostOptions options = varn::TestOptions());
// One capsule named kCapsule with these lines at the start point.
std::unique_ptr<Simulation> LoadCapsule(std::vector<std::string> lines, Start start = {},
                                        varn::HostOptions options = varn::TestOptions());

// The mesh file names of a vessel without their folder and "kepra-" ("CM", "hatch", ...).
std::vector<std::string> MeshNames(const VesselRecord& vessel);

// The thruster indices of the live group of a type, in the group's order; empty if none.
std::vector<int> GroupMembers(const VesselRecord& vessel, THGROUP_TYPE type);

// The value of the capsule's "MODE" line as the host saves it now.
int SavedMode(Simulation& sim, const std::string& vessel = kCapsule);

// Steps until the time has advanced by seconds.
void RunFor(Simulation& sim, double seconds);

}  // namespace capsuletest
