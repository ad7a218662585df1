// The class capabilities: body, meshes, the tank, the four ion engines and the twenty attitude
// thrusters with their exhausts, the twelve attitude groups; the main-engine group built from
// the engine configuration, and the ion mesh shown while the main engines fire.
#include "ppb.h"

using namespace ppb;

namespace {

const double kTankMass = 1200;
const double kIsp = 27000;          // m/s, every thruster
const double kReferencePressure = 101400;
const double kIonThrust = 0.589;    // N
const double kAttitudeThrust = 250;  // N

// All four ion engines push at one point; only their exhausts are spread out.
const VECTOR3 kIonPosition = {{0, 0, -4.56}};
const VECTOR3 kIonDirection = {{0, 0, 1}};
const VECTOR3 kIonExhausts[kIonEngineCount] = {
    {{1.265, 1.267, -4.56}}, {{1.265, -1.267, -4.56}}, {{-1.265, 1.267, -4.56}}, {{-1.265, -1.267, -4.56}}};
const double kIonExhaustLength = 1, kIonExhaustWidth = 0.2;

struct Exhaust {
  VECTOR3 pos, dir;
};

// The thruster's position sets the lever arm of its force; its exhausts are drawn where the
// nozzles are on the mesh.
struct AttitudeThruster {
  VECTOR3 pos, dir;
  double length, width;  // exhaust size
  int exhaustCount;
  Exhaust exhausts[4];
};

const VECTOR3 kFrontRight = {{6, 0, 10}}, kFrontLeft = {{-6, 0, 10}};
const VECTOR3 kRearRight = {{6, 0, -10}}, kRearLeft = {{-6, 0, -10}};
const VECTOR3 kUp = {{0, 1, 0}}, kDown = {{0, -1, 0}}, kForward = {{0, 0, 1}}, kBack = {{0, 0, -1}};
const VECTOR3 kRight = {{1, 0, 0}}, kLeft = {{-1, 0, 0}};

const AttitudeThruster kAttitudeThrusters[kAttitudeThrusterCount] = {
    {kFrontRight, kDown, 0.5, 0.02, 2,
     {{{{1.5602, 1.7296, 2.72}}, {{-0.7, 0.7, 0}}}, {{{1.7417, -1.5507, 2.72}}, {{0.7, 0.7, 0}}}}},
    {kFrontRight, kUp, 0.5, 0.02, 2,
     {{{{1.7306, 1.5414, 2.723}}, {{0.7, -0.7, 0}}}, {{{1.5601, -1.722, 2.7233}}, {{-0.7, -0.7, 0}}}}},
    {kFrontRight, kBack, 0.5, 0.02, 2,
     {{{{1.6454, 1.6409, 2.903}}, kForward}, {{{1.6454, -1.6409, 2.903}}, kForward}}},
    {kFrontRight, kForward, 1, 0.07, 2,
     {{{{1.2303, 1.9887, -3.3221}}, kBack}, {{{1.1935, 2.2297, -3.3221}}, kBack}}},
    {kFrontRight, kLeft, 0.5, 0.02, 2,
     {{{{1.7409, 1.7426, 2.72}}, {{0.7, 0.7, 0}}}, {{{1.7409, -1.7426, 2.72}}, {{0.7, -0.7, 0}}}}},
    {kFrontLeft, kDown, 0.5, 0.02, 2,
     {{{{-1.5602, 1.7296, 2.72}}, {{0.7, 0.7, 0}}}, {{{-1.7417, -1.5507, 2.72}}, {{-0.7, 0.7, 0}}}}},
    {kFrontLeft, kUp, 0.5, 0.02, 2,
     {{{{-1.7306, 1.5414, 2.723}}, {{-0.7, -0.7, 0}}}, {{{-1.5601, -1.722, 2.7233}}, {{0.7, -0.7, 0}}}}},
    {kFrontLeft, kBack, 0.5, 0.02, 2,
     {{{{-1.6454, 1.6409, 2.903}}, kForward}, {{{-1.6454, -1.6409, 2.903}}, kForward}}},
    {kFrontLeft, kForward, 1, 0.07, 2,
     {{{{-1.2303, 1.9887, -3.3221}}, kBack}, {{{-1.1935, 2.2297, -3.3221}}, kBack}}},
    {kFrontLeft, kRight, 0.5, 0.02, 2,
     {{{{-1.7409, 1.7426, 2.72}}, {{-0.7, 0.7, 0}}}, {{{-1.7409, -1.7426, 2.72}}, {{-0.7, -0.7, 0}}}}},
    {kRearRight, kDown, 1, 0.07, 4,
     {{{{1.018, 2.3342, -3.0897}}, {{-0.866, -0.5, 0}}},
      {{{0.921, 2.165, -3.0897}}, {{-0.866, -0.5, 0}}},
      {{{1.4164, -1.8823, -3.0897}}, {{0.866, 0.5, 0}}},
      {{{1.5213, -2.0461, -3.0897}}, {{0.866, 0.5, 0}}}}},
    {kRearRight, kUp, 1, 0.07, 4,
     {{{{1.4542, 2.0791, -3.0892}}, {{0.866, -0.5, 0}}},
      {{{1.4308, 1.8846, -3.0845}}, {{0.866, -0.5, 0}}},
      {{{1.053, -2.3292, -3.0896}}, {{-0.866, -0.5, 0}}},
      {{{0.938, -2.1634, -3.0895}}, {{-0.866, -0.5, 0}}}}},
    {kRearRight, kBack, 0, 0, 0, {}},
    {kRearRight, kForward, 1, 0.07, 2,
     {{{{1.2303, -1.9887, -3.3221}}, kBack}, {{{1.1935, -2.2297, -3.3221}}, kBack}}},
    {kRearRight, kLeft, 1, 0.07, 4,
     {{{{1.2588, 2.2033, -2.6602}}, {{0.7, 0, 0.7}}},
      {{{1.3064, 1.9596, -2.78}}, {{0.7, 0, 0.7}}},
      {{{1.2588, -2.2033, -2.6602}}, {{0.7, 0, 0.7}}},
      {{{1.3064, -1.9596, -2.78}}, {{0.7, 0, 0.7}}}}},
    {kRearLeft, kDown, 1, 0.07, 4,
     {{{{-1.018, 2.3342, -3.0897}}, {{0.866, 0.5, 0}}},
      {{{-0.921, 2.165, -3.0897}}, {{0.866, 0.5, 0}}},
      {{{-1.4164, -1.8823, -3.0897}}, {{-0.866, 0.5, 0}}},
      {{{-1.5213, -2.0461, -3.0897}}, {{-0.866, 0.5, 0}}}}},
    {kRearLeft, kUp, 1, 0.07, 4,
     {{{{-1.4542, 2.0791, -3.0892}}, {{-0.866, -0.5, 0}}},
      {{{-1.4308, 1.8846, -3.0845}}, {{-0.866, -0.5, 0}}},
      {{{-1.053, -2.3292, -3.0896}}, {{0.866, -0.5, 0}}},
      {{{-0.938, -2.1634, -3.0895}}, {{0.866, -0.5, 0}}}}},
    {kRearLeft, kBack, 0, 0, 0, {}},
    {kRearLeft, kForward, 1, 0.07, 2,
     {{{{-1.2303, -1.9887, -3.3221}}, kBack}, {{{-1.1935, -2.2297, -3.3221}}, kBack}}},
    {kRearLeft, kRight, 1, 0.07, 4,
     {{{{-1.2588, 2.2033, -2.6602}}, {{-0.7, 0, 0.7}}},
      {{{-1.3064, 1.9596, -2.78}}, {{-0.7, 0, 0.7}}},
      {{{-1.2588, -2.2033, -2.6602}}, {{-0.7, 0, 0.7}}},
      {{{-1.3064, -1.9596, -2.78}}, {{-0.7, 0, 0.7}}}}},
};

// Each rotation group gives a pure torque about one axis, each translation group a pure force
// along one axis.
struct AttitudeGroup {
  THGROUP_TYPE type;
  int count;
  int members[4];
};

const AttitudeGroup kAttitudeGroups[] = {
    {THGROUP_ATT_PITCHUP, 4, {1, 6, 10, 15}},   {THGROUP_ATT_PITCHDOWN, 4, {0, 5, 11, 16}},
    {THGROUP_ATT_YAWRIGHT, 4, {8, 18, 2, 12}},  {THGROUP_ATT_YAWLEFT, 4, {3, 13, 7, 17}},
    {THGROUP_ATT_BANKRIGHT, 4, {0, 6, 10, 16}}, {THGROUP_ATT_BANKLEFT, 4, {1, 5, 11, 15}},
    {THGROUP_ATT_RIGHT, 2, {9, 19}},            {THGROUP_ATT_LEFT, 2, {4, 14}},
    {THGROUP_ATT_DOWN, 4, {0, 5, 10, 15}},      {THGROUP_ATT_UP, 4, {1, 6, 11, 16}},
    {THGROUP_ATT_FORWARD, 4, {3, 8, 13, 18}},   {THGROUP_ATT_BACK, 4, {2, 7, 12, 17}},
};

const char* const kIonMeshNames[kIonEngineCount] = {"ppbion1", "ppbion2", "ppbion3", "ppbion4"};

// A main thrust level above this shows the firing engines' mesh; only exactly 0 hides it again.
const double kShowIonMeshLevel = 0.1;

}  // namespace

void PPB::clbkSetClassCaps(FILEHANDLE) {
  SetSize(7);
  SetEmptyMass(6300);
  SetCW(0.3, 0.3, 0.6, 0.9);
  SetWingAspect(0.1);
  SetWingEffectiveness(0.1);
  SetCrossSections(_V(950, 838.24, 1080));
  SetRotDrag(_V(0.1, 0.1, 0.1));
  if (GetFlightModel() >= 1) {
    SetPitchMomentScale(0.0001);
    SetBankMomentScale(0.0001);
  }
  SetPMI(_V(8, 8, 6));
  SetTrimScale(0.05);
  SetCameraOffset(_V(0, 3, 4));
  EnableTransponder(true);

  const UINT body = AddMesh(oapiLoadMeshGlobal("PPB6"));
  SetMeshVisibilityMode(body, MESHVIS_ALWAYS);
  for (int i = 0; i < kIonEngineCount; ++i) ionMeshes[i] = AddMesh(oapiLoadMeshGlobal(kIonMeshNames[i]));
  for (int i = kIonEngineCount - 1; i >= 0; --i) SetMeshVisibilityMode(ionMeshes[i], MESHVIS_NEVER);

  CreateThrusters(CreatePropellantResource(kTankMass, -1, 1));

  THRUSTER_HANDLE members[4];
  for (const AttitudeGroup& group : kAttitudeGroups) {
    for (int i = 0; i < group.count; ++i) members[i] = attitudeThrusters[group.members[i]];
    CreateThrusterGroup(members, group.count, group.type);
  }
  // A module that reads no scenario line is what its fields say from the start: four engines
  // in the main group and the arrays stowed.
  ShowPositions();
  RebuildMainGroup();
}

void PPB::CreateThrusters(PROPELLANT_HANDLE tank) {
  for (THRUSTER_HANDLE& engine : ionEngines)
    engine = CreateThruster(kIonPosition, kIonDirection, kIonThrust, tank, kIsp, 0, kReferencePressure);
  for (int i = 0; i < kIonEngineCount; ++i)
    AddExhaust(ionEngines[i], kIonExhaustLength, kIonExhaustWidth, kIonExhausts[i], kIonDirection, exhaustTexture);

  for (int i = 0; i < kAttitudeThrusterCount; ++i) {
    const AttitudeThruster& t = kAttitudeThrusters[i];
    attitudeThrusters[i] = CreateThruster(t.pos, t.dir, kAttitudeThrust, tank, kIsp, 0, kReferencePressure);
    for (int e = 0; e < t.exhaustCount; ++e)
      AddExhaust(attitudeThrusters[i], t.length, t.width, t.exhausts[e].pos, t.exhausts[e].dir);
  }
}

// The main engine keeps its level over a new grouping: the engines that leave the group stop,
// those that join it take up the group's level, so that no engine burns outside the group.
void PPB::RebuildMainGroup() {
  const double level = mainGroup ? GetThrusterGroupLevel(mainGroup) : 0;
  if (mainGroup) DelThrusterGroup(mainGroup, false);
  mainGroup = nullptr;
  for (THRUSTER_HANDLE engine : ionEngines) SetThrusterLevel(engine, 0);
  if (!IsEngineConfiguration(eng_conf)) return;
  mainGroup = CreateThrusterGroup(ionEngines, kIonEngineCount - eng_conf, THGROUP_MAIN);
  SetThrusterGroupLevel(mainGroup, level);
}

// Configuration k fires the first 4 - k engines and shows their mesh "ppbion<4-k>"; the meshes
// of the configurations with more engines are hidden first. Configuration 0 also hides the
// meshes of the others, so that no one-engine plume stays drawn after the cycle wraps to four.
void PPB::SelectIonMesh() {
  mainThrustLevel = GetThrusterGroupLevel(THGROUP_MAIN);
  if (!IsEngineConfiguration(eng_conf)) return;
  const int shown = kIonEngineCount - 1 - eng_conf;  // index into ionMeshes
  for (int i = kIonEngineCount - 1; i >= 0; --i)
    if (i > shown || (eng_conf == 0 && i != shown)) SetMeshVisibilityMode(ionMeshes[i], MESHVIS_NEVER);
  if (mainThrustLevel > kShowIonMeshLevel) SetMeshVisibilityMode(ionMeshes[shown], MESHVIS_ALWAYS);
  if (mainThrustLevel == 0) SetMeshVisibilityMode(ionMeshes[shown], MESHVIS_NEVER);
}
