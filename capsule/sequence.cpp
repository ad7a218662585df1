// The separation and recovery sequence: the automatic steps of every pre-step, the manual
// triggers of the keys, and the pieces that leave the capsule as vessels of their own.
//
// Every threshold is a strict comparison: a value equal to it does not trigger.
#include "capsule.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace capsule;

namespace {

const double kFairingAltitude = 108000;   // above the mean radius: fairings go
const double kTowerAltitude = 109000;     // above the mean radius: the tower goes
const double kEntryMeshAltitude = 82000;  // above ground: the entry meshes are refreshed once
const double kCoverAltitude = 2100;       // above ground
const double kDroguesAltitude = 2000;
const double kDrogueReleaseAltitude = 800;
const double kMainsAltitude = 720;
const double kSplashdownAltitude = 1.5;
const double kAbortTowerAltitude = 2200;  // above the mean radius, coming down, motor burnt
const double kAbortMotorEmpty = 100;      // kg left in the abort motor
const double kManualStagingCeiling = 40000;
const double kCoverAirspeed = 1000;
const double kDrogueReleaseAirspeed = 120;
const double kMainsReleaseAltitude = 200;

const char* const kFairingSuffixes[kFairingCount] = {"-fair1", "-fair2", "-fair3"};
const char* const kFairingClasses[kFairingCount] = {"Kepra-CM\\Kepra-CM-fair1", "Kepra-CM\\Kepra-CM-fair2",
                                                    "Kepra-CM\\Kepra-CM-fair3"};
const VECTOR3 kFairingPush[kFairingCount] = {{{0, -0.95, 0.1}}, {{-0.87, 0.5, 0.1}}, {{0.87, 0.5, 0.1}}};

void LimitTimeAcceleration(double limit) {
  if (oapiGetTimeAcceleration() > limit) oapiSetTimeAcceleration(limit);
}

// name followed by suffix in a buffer of 256 characters. A name too long is shortened so that
// the suffix stays whole: each shed piece keeps a name of its own.
void ComposeName(char (&buffer)[256], const char* name, const char* suffix) {
  const size_t room = sizeof buffer - 1 - std::strlen(suffix);
  const size_t kept = std::min(std::strlen(name), room);
  std::memcpy(buffer, name, kept);
  std::strcpy(buffer + kept, suffix);
}

}  // namespace

VESSEL* CEV::Shed(const char* suffix, const char* className, const VECTOR3& point, const VECTOR3& push, DWORD flag) {
  VESSELSTATUS status;
  GetStatus(status);
  status.flag[0] = flag;
  Local2Rel(point, status.rpos);
  VECTOR3 globalPush;
  GlobalRot(push, globalPush);
  status.rvel += globalPush;
  char name[256];
  ComposeName(name, GetName(), suffix);
  const OBJHANDLE vessel = oapiCreateVessel(name, className, status);
  return vessel ? oapiGetVesselInterface(vessel) : nullptr;
}

void CEV::StepSequence() {
  const double h = mode > OrbitArrays ? GetAltitude(ALTMODE_GROUND) : 0;
  switch (mode) {
    case Entry:
      if (std::trunc(altitudeMemory) == 0 && h < kEntryMeshAltitude) {
        SetupMeshes();
        altitudeMemory = 1;
      }
      if (h < kCoverAltitude && partShed == 0) {
        JettisonCover();
        partShed = 1;
        SetupMeshes();
      }
      if (h < kDroguesAltitude) {
        partShed = 0;
        SetupConfiguration(Drogues);
      }
      break;
    case Drogues:
      ApplyParachuteForces(10);
      if (h < kDrogueReleaseAltitude && partShed == 0) {
        ReleaseDrogues();
        partShed = 1;
        SetupMeshes();
      }
      if (h < kMainsAltitude) {
        partShed = 0;
        SetupConfiguration(Mains);
        ApplyParachuteForces(5);
        LimitTimeAcceleration(10);
      }
      break;
    case Mains:
      LimitTimeAcceleration(10);
      ApplyParachuteForces(10);
      if (h < kSplashdownAltitude) {
        LimitTimeAcceleration(1);
        ReleaseMains();
        SetupConfiguration(Floating);
      }
      break;
    case LaunchStack:
      if (GetAltitude(ALTMODE_MEANRAD) > kFairingAltitude) {
        if (fairingFlag != 0) JettisonFairings();
        SetupConfiguration(StackNoFairings);
        SetupMeshes();
      }
      break;
    case StackNoFairings:
      if (GetAltitude(ALTMODE_MEANRAD) > kTowerAltitude) {
        JettisonTower();
        SetupConfiguration(OrbitStowed);
        SetupMeshes();
      }
      break;
    case Abort:
      if (GetPropellantMass(abortTank) < kAbortMotorEmpty && h - altitudeMemory < 0 &&
          GetAltitude(ALTMODE_MEANRAD) < kAbortTowerAltitude) {
        JettisonTower();
        SetupConfiguration(Entry);
      }
      altitudeMemory = h;
      break;
    default:
      break;
  }
}

// The parachutes' pull and the pendulum below them: a side force near the top and a downward
// pull far below, in the capsule frame.
void CEV::ApplyParachuteForces(double downwardPull) {
  AddForce(_V(10000, 0, 0), _V(0, 0.05, 0.1));
  AddForce(_V(0, -downwardPull, 0), _V(0, 0, -100));
}

void CEV::JettisonTower() {
  LimitTimeAcceleration(10);
  SetupMeshes();
  VESSEL* tower = Shed("-LAS", "Kepra-CM\\Kepra-CM-LAS", _V(0, 0, 0), _V(0, 0, 0.02), 3);
  if (!tower) return;
  tower->SetEmptyMass(3696);
  const PROPELLANT_HANDLE tank = tower->CreatePropellantResource(480);
  const THRUSTER_HANDLE motor = tower->CreateThruster(_V(0, 0, 9.5), _V(0, 0.001, 1), 563250, tank, 2700, 0, 101400);
  tower->SetThrusterLevel(motor, 1);
  tower->SetEnableFocus(false);
  const VECTOR3 nozzles[4] = {{{0, 0.4, 12.3}}, {{0.4, 0, 12.3}}, {{0, -0.4, 12.3}}, {{-0.4, 0, 12.3}}};
  for (const VECTOR3& nozzle : nozzles)
    tower->AddExhaust(motor, 8, 0.6, nozzle, _V(nozzle.x, nozzle.y, -0.5), textureA);
  tower->SetPitchMomentScale(0.00001);
  tower->SetBankMomentScale(0.00001);
}

void CEV::JettisonCover() {
  Shed("-cover", "Kepra-CM\\Kepra-CM-cover", _V(0, 0, -2), _V(0, 0, 0.3), 3);
  LimitTimeAcceleration(10);
}

void CEV::ReleaseDrogues() { Shed("-Drogue", "Kepra-CM\\Kepra-CM-Drogue", _V(0, 0, 0), _V(0, 0, 1), 1); }

void CEV::ReleaseMains() {
  oapiSetTimeAcceleration(1);
  Shed("-Chute", "Kepra-CM\\Kepra-CM-Chute", _V(0, 0, 10), _V(0, 0, 1), 1);
}

void CEV::JettisonFairings() {
  SetupMeshes();
  for (int i = 0; i < kFairingCount; ++i) {
    VESSEL* panel = Shed(kFairingSuffixes[i], kFairingClasses[i], _V(0, 0, 0), _V(0, 0, 0), 3);
    // A refused creation (the panels of an earlier jettison still fly under these names) keeps
    // the handle of the panel already out there, so that S can still delete it.
    if (!panel) continue;
    fairingVessels[i] = panel->GetHandle();
    panel->SetEmptyMass(200);
    const PROPELLANT_HANDLE tank = panel->CreatePropellantResource(5);
    const THRUSTER_HANDLE push = panel->CreateThruster(_V(0, 0, 1), kFairingPush[i], 5000, tank, 300, 0, 0);
    panel->SetThrusterLevel(push, 1);
    panel->SetEnableFocus(false);
  }
}

void CEV::SeparateServiceModule() {
  LimitTimeAcceleration(10);
  SetupConfiguration(Entry);
  const char* const suffixes[2] = {"-SM", "-SMS"};
  const char* const classes[2] = {"Kepra-CM\\Kepra-SM", "Kepra-CM\\Kepra-SMS"};
  for (int k = 0; k < 2; ++k) {
    VESSEL* module = Shed(suffixes[k], classes[k], _V(0, 0, -2.06), _V(0, 0, -0.02), 3);
    if (!module) continue;
    module->SetEmptyMass(5200);
    const PROPELLANT_HANDLE tank = module->CreatePropellantResource(10);
    const THRUSTER_HANDLE push =
        module->CreateThruster(_V(0, 0.06, 0), _V(0, 0, -1), 412.4266666666667, tank, 2900, 0, 101400);
    module->SetSize(6);
    module->SetCrossSections(_V(24, 28, 19));
    module->SetCW(0.5, 0.5, 1, 1);
    if (k == 0) {
      // The service module trails the puffs of its back-pushing thrusters.
      for (int member : kServiceModuleBackGroup) {
        const ThrusterPlace& place = kServiceModuleAttitude[member - 1];
        const THRUSTER_HANDLE puff = module->CreateThruster(place.pos, place.dir, 0, tank, 2900, 0, 101400);
        module->AddExhaust(puff, 2.0, 0.16, textureA);
        module->AddExhaustStream(puff, &streamAttitude);
        module->SetThrusterLevel(puff, 1);
      }
      module->SetThrusterLevel(push, 1);
    } else {
      module->SetThrusterLevel(push, 1);
      module->SetEnableFocus(false);
    }
  }
}

void CEV::DeleteFairingVessels() {
  // Ask the host about each panel first: the host or the user may have removed it already.
  for (OBJHANDLE& panel : fairingVessels) {
    if (panel && oapiIsVessel(panel)) oapiDeleteVessel(panel, nullptr);
    panel = nullptr;
  }
}

void CEV::ManualAbort() {
  if (mode != LaunchStack && mode != StackNoFairings) return;
  JettisonFairings();
  SetupConfiguration(Abort);
}

void CEV::ManualServiceModuleSeparation() {
  if (mode == OrbitStowed || mode == OrbitArrays) SeparateServiceModule();
}

bool CEV::ManualNextStage() {
  if (GetAltitude(ALTMODE_MEANRAD) > kManualStagingCeiling) return true;
  // Inside a shed window the automatic sequence has released the piece already: it goes once,
  // and the next configuration starts with nothing released.
  if (mode == Entry && GetAirspeed() < kCoverAirspeed) {
    if (partShed == 0) JettisonCover();
    partShed = 0;
    SetupConfiguration(Drogues);
  } else if (mode == Drogues && GetAirspeed() < kDrogueReleaseAirspeed) {
    if (partShed == 0) ReleaseDrogues();
    partShed = 0;
    SetupConfiguration(Mains);
  } else if (mode == Mains && GetAltitude(ALTMODE_MEANRAD) < kMainsReleaseAltitude) {
    ReleaseMains();
    SetupConfiguration(Floating);
  } else if (mode == Abort) {
    JettisonTower();
    SetupConfiguration(Entry);
  } else {
    return false;
  }
  return true;
}
