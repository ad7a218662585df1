// PPB, the power and propulsion module: a free-flying spacecraft with one propellant tank, four
// ion engines that form the main-engine group in one of four groupings, twenty attitude
// thrusters, an antenna, an airlock hatch, the ion-engine arms and two solar array wings that
// deploy in three stages and then turn about the module's y axis to follow the Sun, or lock.
//
// The code is split by concern: ppb.cpp (construction, entry points, the per-step order),
// definition.cpp (class capabilities, thrusters and groups, the main-engine group and the ion
// mesh shown while firing), animations.cpp, solar_arrays.cpp (array stages, deploy state,
// TrackSun), controls.cpp (keys and HUD) and state.cpp (scenario lines).
#pragma once

#include "host_api.h"
#include "mechanism.h"

#include <cstdint>

namespace ppb {

const double kFullTurn = 6.283185307179586;  // radians per unit of tracking position

const double kMechanismRate = 0.1;  // AIRLOCK, IONARM, ANT1, PANEL1, PANELEXT: 10 s a travel
const double kPanelEndRate = 0.15;  // PANELEND: about 6.7 s
const double kTrackingRate = 0.04;  // turns per second, tracking and locking alike
const double kLockingTurnBack = 0.5;  // above this tracking position locking turns on up to 1

const int kIonEngineCount = 4;
const int kAttitudeThrusterCount = 20;

// The engine configurations: 0 fires four ion engines .. 3 fires one.
inline bool IsEngineConfiguration(int eng_conf) { return eng_conf >= 0 && eng_conf < kIonEngineCount; }

enum TrackingMode : std::int32_t { Idle = 0, Tracking = 1, Locking = 2, Locked = 3 };
enum ArrayDeployState : std::int32_t { Deployed = 0, Deploying = 1, Undeployed = 2 };

}  // namespace ppb

class PPB : public VESSEL3 {
 public:
  PPB(OBJHANDLE hVessel, int flightModel);

  // Host callbacks.
  void clbkSetClassCaps(FILEHANDLE cfg) override;
  void clbkSaveState(FILEHANDLE scn) override;
  void clbkLoadStateEx(FILEHANDLE scn, void* status) override;
  void clbkPostStep(double simt, double simdt, double mjd) override;
  int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) override;
  bool clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, oapi::Sketchpad* skp) override;

  // Replaces the main-engine group by the first 4 - eng_conf ion engines; any
  // configuration outside 0..3 leaves the module without one.
  void RebuildMainGroup();

 private:
  // animations.cpp
  void DefineAnimations();
  // definition.cpp
  void CreateThrusters(PROPELLANT_HANDLE tank);
  void SelectIonMesh();
  // solar_arrays.cpp
  bool PushOutGateOpen() const;
  bool UnfoldGateOpen() const;
  void NoteOutwardMotion(const Mechanism& stage);
  void SwingWings(double simdt);
  void UnfoldArrays(double simdt);
  void TrackSun();
  void TurnTowardsSun(double step);
  void TurnToLock(double step);
  // ppb.cpp
  void StepMechanism(Mechanism& mechanism, UINT animation, double simdt);
  // state.cpp
  void ReadSolarLine(const char* values);
  void ResolveStagePositions();
  void ShowPositions();

  Mechanism airlock, ionArm, antenna;
  Mechanism panel1, panelExt, panelEnd;  // push-out and swing, unfolding, end stage

  SURFHANDLE exhaustTexture = nullptr;
  double previousStep = 0;      // the time step of the previous post-step, s
  double spareSolarValue = 0;   // kept in the "SOLP" line only
  double mainThrustLevel = 0;   // read every post-step
  std::int32_t trackingMode = ppb::Idle;
  std::int32_t deployState = ppb::Undeployed;
  double trackingPosition = 0;  // wing angle, 0..1 of a full turn

  THRUSTER_HANDLE attitudeThrusters[ppb::kAttitudeThrusterCount] = {};
  THRUSTER_HANDLE ionEngines[ppb::kIonEngineCount] = {};
  THGROUP_HANDLE mainGroup = nullptr;
  UINT ionMeshes[ppb::kIonEngineCount] = {};  // "ppbion1" .. "ppbion4"
  int eng_conf = 0;                           // engine configuration: 0 four engines .. 3 one engine

  UINT animAirlock = 0, animIonArm = 0, animPanel1 = 0, animWingRotation = 0, animPanelExt = 0, animPanelEnd = 0;
};
