// Test set-up for the power and propulsion module, through its real library: a module in a
// circular orbit, its animations and scenario lines as the host records them, and key presses.
#pragma once

#include "mechanism.h"
#include "testkit.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ppbtest {

const char kName[] = "PPB";

// The values of the "SOLP" line.
enum DeployState { kDeployed = 0, kDeploying = 1, kUndeployed = 2 };
enum TrackingMode { kIdle = 0, kTracking = 1, kLocking = 2, kLocked = 3 };

// The module's animations in the host's record, in creation order.
enum AnimationIndex { kAirlock, kIonArm, kPanel1, kWingRotation, kPanelExt, kPanelEnd };

// The orbit of the tests: circular, 1200 km up, above the air (so thrust and torque act alone),
// over the equator where the planet faces the Sun.
const double kOrbitRadius = 7571010.0;

// A module's block: in orbit with the attitude given (degrees, the host's AROT) and its own
// lines after the host's.
std::vector<std::string> OrbitingLines(const std::vector<std::string>& ownLines = {}, const VECTOR3& arotDeg = _V(0, 0, 0),
                                       const VECTOR3& vrotDeg = _V(0, 0, 0));

// A simulation with one module "PPB" of that block, focused; fails the test if it does not load.
std::unique_ptr<varn::Simulation> LoadModule(const std::vector<std::string>& block,
                                             varn::HostOptions options = varn::TestOptions());
// The same with the module in orbit and its own lines given.
std::unique_ptr<varn::Simulation> LoadOrbiting(const std::vector<std::string>& ownLines = {},
                                               varn::HostOptions options = varn::TestOptions());

varn::VesselRecord& Record(varn::Simulation& sim);
double Animation(varn::Simulation& sim, AnimationIndex animation);
// The value text of one of the module's saved lines ("" if there is none).
std::string Saved(varn::Simulation& sim, const std::string& key);
// The four values of the saved "SOLP" line.
struct SolarLine {
  int deployState;
  double spare;
  int trackingMode;
  double trackingPosition;
};
SolarLine SavedSolar(varn::Simulation& sim);
// Status and position of a saved mechanism line.
struct MechanismLine {
  int status;
  double position;
};
MechanismLine SavedMechanism(varn::Simulation& sim, const std::string& key);

void Steps(varn::Simulation& sim, int count);
// Presses a key and lets the next frame release it; returns whether the module consumed it.
int Press(varn::Simulation& sim, DWORD key);

// The Sun's direction in the module's frame, from the host's record of where the module is and
// how it is turned (the Sun stands at the global origin).
VECTOR3 SunDirection(varn::Simulation& sim);
// Where a wing's face that the mesh models towards +z points now, in the module's frame, as the
// host's animation of the wing root (mesh group 112 or 111) turns it.
VECTOR3 WingFacing(varn::Simulation& sim, UINT rootGroup);
// The angle from a to b about the module's y axis, seen in the x-z plane, in -pi..pi.
double AngleInXZ(const VECTOR3& a, const VECTOR3& b);

// The texts the module drew in the last frame, in drawing order.
std::vector<varn::HudText> HudLines(varn::Simulation& sim);

// Indices of the thrusters in a live group of the record, in member order; empty if there is no
// such group.
std::vector<int> GroupMembers(const varn::VesselRecord& record, THGROUP_TYPE type);

}  // namespace ppbtest
