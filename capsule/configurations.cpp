// The configurations: each set-up replays its fixed list of host settings in its own order and
// rebuilds the mesh list. Set-ups 3, 4 and 6 clear no propellant, and 6 no thrusters: what the
// configuration before left stays defined.
#include "capsule.h"

using namespace capsule;

namespace {

// The touchdown points under the main parachutes and on the water.
const TOUCHDOWNVTX kTouchdownTable[6] = {
    {{{0, -3.6, -1.2}}, 90000, 100, 3.0, 0.2},  {{{-3.0, 2.0, -1.1}}, 90000, 100, 3.0, 0.2},
    {{{3.0, 2.0, -1.1}}, 90000, 100, 3.0, 0.2}, {{{0, -5.0, 3.0}}, 80000, 100, 3.0, 0},
    {{{-5.0, 4.0, 3.0}}, 80000, 100, 3.0, 0},   {{{5.0, 4.0, 3.0}}, 80000, 100, 3.0, 0},
};

// The entry airfoils: chord, wing area (0) and aspect ratio.
const double kAirfoilChord = 5.5;
const double kAirfoilAspect = 1.27;

// Where the capsule meshes sit along z in each configuration; configurations without a set-up
// of their own keep the meshes at the origin.
double MeshShift(int mode) {
  // Drogues, Mains and Floating share the crew module's shift with Entry. Abort uses its own -2.0.
  // Everything else, including the launch stack, stays at 0.
  switch (mode) {
    case Entry:
    case Drogues:
    case Mains:
    case Floating:
      return -2.06;
    case Abort:
      return -2.0;
    default:
      return 0;
  }
}

}  // namespace

// A number with no case, such as 7 or 13, changes no setting and leaves `mode` as it was.
void CEV::SetupConfiguration(int newMode) {
  switch (newMode) {
    case OrbitStowed:
    case OrbitArrays:
      SetupOrbit(newMode);
      break;
    case Entry:
      SetupEntry();
      break;
    case Drogues:
    case Mains:
      SetupUnderChute(newMode);
      break;
    case Floating:
      SetupFloating();
      break;
    case LaunchStack:
      SetupLaunchStack();
      break;
    case StackNoFairings:
      SetupStackNoFairings();
      break;
    case Abort:
      SetupAbort();
      break;
    default:
      break;
  }
}

// `mode` is assigned only after RedefineServiceModuleSet, so that call still sees the previous
// configuration. It must be assigned before SetupMeshes, which picks the meshes by `mode`.
void CEV::SetupOrbit(int newMode) {
  SetSize(6);
  SetEmptyMass(15590);
  SetPMI(_V(2.3, 2.3, 2.0));
  SetCW(0.5, 0.5, 1, 1);
  SetCrossSections(_V(35, 35, 24));
  SetRotDrag(_V(0.5, 0.5, 0.3));
  SetCOG_elev(2.5);
  SetPitchMomentScale(0.0001);
  SetBankMomentScale(0.0001);
  SetDockParams(_V(0, 0, 4.1), _V(0, 0, 1), _V(0, 1, 0));
  RedefineServiceModuleSet();
  mode = newMode;
  SetupMeshes();
}

void CEV::SetEntryShape() {
  SetTouchdownPoints(_V(0, -2, 0), _V(-2, 1, 0), _V(2, 1, 0));
  SetSurfaceFrictionCoeff(0.2, 0.2);
}

// The set-up sets no CW, so the values from before stay. It adds two airfoils, builds the meshes
// (which shift the centre of mass by the mesh offset) and only then defines the crew module
// thrusters.
void CEV::SetupEntry() {
  SetSize(6);
  SetEmptyMass(10220);
  SetPMI(_V(1, 1, 1));
  SetCrossSections(_V(24, 28, 19));
  SetWingAspect(1);
  SetWingEffectiveness(1);
  SetPitchMomentScale(-0.00001);
  SetBankMomentScale(-0.00001);
  SetRotDrag(_V(0.01, 0.01, 0.005));
  SetEntryShape();
  SetDockParams(_V(0, 0, 2.1), _V(0, 0, 1), _V(0, 1, 0));
  CreateAirfoil(LIFT_VERTICAL, _V(0, 0.01, 0.1), LiftCoeffVertical, kAirfoilChord, 0, kAirfoilAspect);
  CreateAirfoil(LIFT_HORIZONTAL, _V(0, 0, 0.01), LiftCoeffHorizontal, kAirfoilChord, 0, kAirfoilAspect);
  mode = Entry;
  SetupMeshes();
  DefineCrewModuleSet();
}

// Drogues and mains differ only in their numbers. For example, size is 25 against 30 and the z
// cross section 150 against 2000. Thrusters are cleared but no propellant, so the crew module tank
// stays defined.
void CEV::SetupUnderChute(int newMode) {
  const bool drogues = newMode == Drogues;
  SetSize(drogues ? 25 : 30);
  SetEmptyMass(10220);
  SetTrimScale(0);
  ClearAirfoilDefinitions();
  if (drogues)
    SetCW(1.5, 1.5, 1, 1);
  else
    SetCW(2, 2, 1, 1);
  SetCrossSections(drogues ? _V(29, 35, 150) : _V(26, 26, 2000));
  SetRotDrag(drogues ? _V(0.1, 0.1, 0.1) : _V(0.5, 0.5, 0.3));
  SetPitchMomentScale(-0.0002);
  SetBankMomentScale(-0.0002);
  SetPMI(_V(9, 9, 3));
  if (drogues) {
    SetTouchdownPoints(_V(0, -5, -8), _V(-3, -2, -8), _V(3, -2, -8));
    SetSurfaceFrictionCoeff(0.3, 0.3);
  } else {
    // The first three points have a longitudinal friction of 0.2, and the last three, wider and
    // higher, have 0.
    SetTouchdownPoints(kTouchdownTable, 6);
  }
  ClearThrusters();
  mode = newMode;
  SetupMeshes();
}

// Neither thrusters nor airfoil-free drag values are reset here, so CW, cross sections and
// rotation drag stay those of the configuration before. The splash set is added to what remains.
void CEV::SetupFloating() {
  SetSize(12);
  SetEmptyMass(10220);
  SetPMI(_V(40, 20, 10));
  ClearAirfoilDefinitions();
  SetTouchdownPoints(kTouchdownTable, 6);
  DefineSplashSet();
  mode = Floating;
  // This must be loaded before SetupMeshes, which adds balloonMesh in the floating case.
  balloonMesh = oapiLoadMeshGlobal("Kepra-CM\\kepra-balloons");
  SetupMeshes();
}

// The set-up defines no thrusters, dock or touchdown points; those stay as the configuration
// before left them.
void CEV::SetupLaunchStack() {
  SetSize(12);
  SetEmptyMass(34304);
  SetPMI(_V(5, 5, 4));
  SetCW(0.5, 0.5, 1, 1);
  SetCrossSections(_V(35, 35, 24));
  SetRotDrag(_V(0.5, 0.5, 0.3));
  SetCOG_elev(2.5);
  SetPitchMomentScale(0.0001);
  SetBankMomentScale(0.0001);
  mode = LaunchStack;
  SetupMeshes();
}

// SetupLaunchStack builds the meshes once with mode 10, fairings included if the flag is set.
// Setting mode 11 and rebuilding then drops the panels, because SetupMeshes adds them only for
// mode 10.
void CEV::SetupStackNoFairings() {
  SetupLaunchStack();
  SetEmptyMass(25300);
  SetSize(12);
  mode = StackNoFairings;
  SetupMeshes();
}

// ClearAttachments frees the capsule from anything it carried. The abort set is defined after the
// meshes, on the shifted frame at z = -2.0.
void CEV::SetupAbort() {
  SetSize(12);
  SetEmptyMass(15434);
  SetPMI(_V(5, 5, 4));
  SetCrossSections(_V(35, 35, 24));
  SetWingAspect(1);
  SetWingEffectiveness(1);
  SetPitchMomentScale(-0.00002);
  SetBankMomentScale(-0.00002);
  SetRotDrag(_V(0.1, 0.1, 0.005));
  SetEntryShape();
  ClearAttachments();
  mode = Abort;
  SetupMeshes();
  DefineAbortSet();
}

// The first four meshes are added in a fixed order in every configuration: astronaut 0, crew
// module 1, panel 2, hatch 3. The hatch at index 3 is the index kHatchMeshIndex that the hatch
// animation uses.
void CEV::SetupMeshes() {
  ClearMeshes(true);  // the hatch animation refers to mesh 3, which is made again below
  // For Entry, z is -2.06, which puts the camera at z 0.14, the HUD centre at 0.44 and the
  // astronaut at 0.24.
  const double z = MeshShift(mode);
  meshOffset = _V(0, 0, z);
  cameraOffset = _V(-0.41, 1.6, z + 2.2);
  hudCentre = _V(0, 1.6, z + 2.5);
  astronautOffset = _V(0.41, 1.1, z + 2.3);
  SetCameraOffset(cameraOffset);

  const WORD kInsideAndOut = MESHVIS_EXTERNAL | MESHVIS_VC;
  SetMeshVisibilityMode(AddMesh(meshes[MeshAstro], &astronautOffset), kInsideAndOut);
  SetMeshVisibilityMode(AddMesh(meshes[MeshCM], &meshOffset), kInsideAndOut);
  const UINT panel = AddMesh(meshes[MeshPanel], &meshOffset);
  SetMeshVisibilityMode(panel, kInsideAndOut);
  // The HUD and both MFDs draw on the panel mesh. Only the HUD is registered again here, with the
  // new centre.
  hudSpec.nmesh = panel;
  mfdSpecs[0].nmesh = panel;
  mfdSpecs[1].nmesh = panel;
  hudSpec.hudcnt = hudCentre;
  oapiVCRegisterHUD(&hudSpec);
  SetMeshVisibilityMode(AddMesh(meshes[MeshHatch], &meshOffset), kInsideAndOut);

  // Meshes added through this lambda keep the host's default visibility unless a case sets one.
  auto add = [this](MeshId id) { return AddMesh(meshes[id], &meshOffset); };
  switch (mode) {
    case OrbitStowed:
    case OrbitArrays:
      add(MeshCover);
      add(MeshSM);
      if (mode == OrbitStowed)
        add(MeshSolar0);
      else
        add(arrayState == 0 ? MeshSolar1 : (arrayState == 1 ? MeshSolar2 : MeshSolar3));
      break;
    case Entry:
      if (partShed == 0) add(MeshCover);
      // The altitude is read at the moment of the rebuild, so the shield appears only once a
      // rebuild happens below 82 km.
      if (GetAltitude(ALTMODE_MEANRAD) < kHeatshieldAltitude) add(MeshHeatshield);
      ShiftCentreOfMass(meshOffset);
      break;
    case Drogues:
      if (partShed == 0) SetMeshVisibilityMode(add(MeshDrogue), MESHVIS_ALWAYS);
      add(MeshHeatshield);
      ShiftCentreOfMass(meshOffset);
      break;
    case Mains:
      SetMeshVisibilityMode(add(MeshChute), MESHVIS_ALWAYS);
      add(MeshHeatshield);
      ShiftCentreOfMass(meshOffset);
      break;
    case Floating:
      // The balloons are not in the meshes array, so they are added from the handle that
      // SetupFloating loaded.
      AddMesh(balloonMesh, &meshOffset);
      add(MeshHeatshield);
      break;
    case LaunchStack:
    case StackNoFairings:
      add(MeshCover);
      add(MeshSM);
      add(MeshSolar0);
      add(MeshLas);
      // The panels need both the full stack, mode 10, and a nonzero FAIRING value.
      if (mode == LaunchStack && fairingFlag != 0) {
        add(MeshFair1);
        add(MeshFair2);
        add(MeshFair3);
      }
      break;
    case Abort:
      add(MeshLas);
      break;
    default:
      break;
  }
}
