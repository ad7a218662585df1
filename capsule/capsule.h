// CEV, the crew capsule: one vessel that is, over a flight, the launch stack (crew module,
// service module, abort tower, fairings), the crew and service modules in orbit, the bare crew
// module on entry, under drogues and mains, and floating after splashdown, or the crew module
// pulled away by its firing abort tower. Each shape is a configuration (`mode`); changing it
// replays that configuration's host settings and rebuilds the mesh list. Pieces that leave the
// capsule become vessels of their own classes.
//
// The code is split by concern: capsule.cpp (construction, entry points, cockpit, focus),
// configurations.cpp (the set-ups and the mesh list), airfoils.cpp (the entry airfoils),
// propulsion.cpp (the four propulsion sets), sequence.cpp (the automatic and manual
// separations and the shed pieces), controls.cpp (keys, the hatch, scenario lines).
#pragma once

#include "host_api.h"
#include "mechanism.h"

namespace capsule {

// The configurations, the scenario value "MODE".
enum CapsuleMode : int {
  OrbitStowed = 0,   // crew and service module, arrays stowed
  OrbitArrays = 1,   // crew and service module, arrays out
  Entry = 2,         // crew module alone
  Drogues = 3,       // under drogue parachutes
  Mains = 4,         // under main parachutes (a saved 5 is read as this)
  Floating = 6,      // on the water with flotation bags
  LaunchStack = 10,  // with abort tower and, with the fairing flag, the fairing panels
  StackNoFairings = 11,
  Abort = 12,  // pulled away by the firing abort tower
};

// The meshes loaded at construction, in loading order.
enum MeshId {
  MeshCM,
  MeshSM,
  MeshSolar0,
  MeshSolar1,
  MeshSolar2,
  MeshSolar3,
  MeshPanel,
  MeshAstro,
  MeshCover,
  MeshHatch,
  MeshDrogue,
  MeshChute,
  MeshHeatshield,
  MeshFair1,
  MeshFair2,
  MeshFair3,
  MeshLas,
  kMeshCount
};

const int kAuxThrusterCount = 8;
const int kServiceModuleThrusterCount = 26;  // 24 attitude, the main engine and its plume
const int kFairingCount = 3;
const UINT kHatchMeshIndex = 3;  // every mesh rebuild puts the hatch mesh here
const double kHatchRate = 0.16;  // per second: 6.25 s for the full swing
const double kDegree = 0.017453292519943295;
// Below this altitude above the mean radius the entry configuration shows the heat shield.
const double kHeatshieldAltitude = 82000;

// A thruster's place: position and direction in the capsule frame.
struct ThrusterPlace {
  VECTOR3 pos, dir;
};
// The service module's sixteen pitch and yaw thrusters, and the numbers (from 1) of those
// that push back; the shed service module carries effect thrusters at the same places.
extern const ThrusterPlace kServiceModuleAttitude[16];
extern const int kServiceModuleBackGroup[8];

// Airfoil coefficient functions of the entry configuration (airfoils.cpp).
void LiftCoeffVertical(double aoa, double M, double Re, double* cl, double* cm, double* cd);
void LiftCoeffHorizontal(double aoa, double M, double Re, double* cl, double* cm, double* cd);

// The particle stream records of the propulsion sets, shared by every capsule (propulsion.cpp).
extern PARTICLESTREAMSPEC streamAttitude;  // A: attitude, auxiliary and tower attitude puffs
extern PARTICLESTREAMSPEC streamMain;      // B: main engine plume
extern PARTICLESTREAMSPEC streamSplash;    // C: splash spray
extern PARTICLESTREAMSPEC streamAbort;     // D: abort motor plume and smoke trail

}  // namespace capsule

class CEV : public VESSEL2 {
 public:
  CEV(OBJHANDLE hVessel, int flightModel);

  // The definition, from the module's ovcSetClassCaps: configuration 0 and the cockpit's
  // rotation range. The class file is not read.
  void DefineClass();

  // controls.cpp
  void clbkSaveState(FILEHANDLE scn) override;
  void clbkLoadStateEx(FILEHANDLE scn, void* status) override;
  void clbkPreStep(double simt, double simdt, double mjd) override;
  int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) override;

  // capsule.cpp
  void clbkFocusChanged(bool getfocus, OBJHANDLE hNewVessel, OBJHANDLE hOldVessel) override;
  bool clbkLoadVC(int id) override;
  void clbkPostCreation() override;

  // configurations.cpp
  void SetupConfiguration(int newMode);
  void SetupMeshes();

 private:
  void SetupOrbit(int newMode);
  void SetupEntry();
  void SetupUnderChute(int newMode);
  void SetupFloating();
  void SetupLaunchStack();
  void SetupStackNoFairings();
  void SetupAbort();
  void SetEntryShape();  // the crew module's touchdown points, friction and lifting shape

  // propulsion.cpp
  void DefineServiceModuleSet(double propellant);
  // The service module set again, when the capsule already flies with it: the tank keeps its
  // content and every thruster its level, so that a rebuild refills nothing and stops nothing.
  void RedefineServiceModuleSet();
  void DefineCrewModuleSet();
  void DefineSplashSet();
  void DefineAbortSet();
  void ClearThrusters();  // the thruster definitions, and the handles kept of them

  // sequence.cpp
  void StepSequence();
  void JettisonTower();
  void JettisonCover();
  void ReleaseDrogues();
  void ReleaseMains();
  void JettisonFairings();
  void SeparateServiceModule();
  void DeleteFairingVessels();
  void ManualAbort();
  void ManualServiceModuleSeparation();
  bool ManualNextStage();
  void ApplyParachuteForces(double downwardPull);
  // A new vessel named after this capsule with suffix, of the class, started at the point of
  // this capsule's frame with the push added; its interface, or null if the host refused it.
  VESSEL* Shed(const char* suffix, const char* className, const VECTOR3& point, const VECTOR3& push, DWORD flag);

  Mechanism hatch;                             // status and position of the side hatch
  PROPELLANT_HANDLE abortTank = nullptr;       // abort motor (configuration 12)
  PROPELLANT_HANDLE mainTank = nullptr;        // service module, or the smoke timer in 12
  PROPELLANT_HANDLE crewModuleTank = nullptr;  // crew module attitude, or the splash effect in 6
  double fairingFlag = 0;                      // the launch stack carries fairing panels
  int mode = capsule::OrbitStowed;
  double partShed = 0;  // the automatic sequence has released the cover (in 2) or drogues (in 3)
  int arrayState = 0;   // which deployed array mesh configuration 1 shows
  THRUSTER_HANDLE auxThrusters[capsule::kAuxThrusterCount] = {};  // null while not defined
  // The service module set's other thrusters, in creation order; null while not defined.
  THRUSTER_HANDLE serviceModuleThrusters[capsule::kServiceModuleThrusterCount] = {};
  VCHUDSPEC hudSpec{};
  VCMFDSPEC mfdSpecs[2]{};
  UINT hatchAnimation = 0;
  VECTOR3 meshOffset{};
  VECTOR3 cameraOffset{}, astronautOffset{}, hudCentre{};
  MESHHANDLE meshes[capsule::kMeshCount] = {};
  MESHHANDLE balloonMesh = nullptr;
  OBJHANDLE fairingVessels[capsule::kFairingCount] = {};
  SURFHANDLE textureA = nullptr, textureB = nullptr;  // both "exhaust_crcs"
  // The ground altitude of the previous step in configuration 12, and the mark that the entry
  // meshes were refreshed below 82 km in configuration 2. Each capsule keeps its own.
  double altitudeMemory = 0;
};
