// The four propulsion sets: fixed lists of tanks, thrusters, groups, exhausts and particle
// streams. Thrusters without thrust only carry visual effects; tiny tanks time them.
#include "capsule.h"

#include <initializer_list>

using namespace capsule;

namespace capsule {

// Field order: flags, size, rate, velocity, spread, lifetime, growth, slowdown, lighting,
// level mapping, level range, atmosphere mapping, atmosphere range, texture.
PARTICLESTREAMSPEC streamAttitude = {0,   0.1, 60,  30,  0.1, 0.03, 8, 0, PARTICLESTREAMSPEC::EMISSIVE,
                                     PARTICLESTREAMSPEC::LVL_LIN, 0.1, 1.0, PARTICLESTREAMSPEC::ATM_FLAT, 0.2, 0.1,
                                     nullptr};
// Drives the main engine's visual plume; it hangs on the zero-thrust carrier th[25] of the service
// module set, not on the engine itself.
PARTICLESTREAMSPEC streamMain = {0,   1.0, 60,  40,   0.1, 0.04, 12, 0, PARTICLESTREAMSPEC::EMISSIVE,
                                 PARTICLESTREAMSPEC::LVL_LIN, 0.0, 0.05, PARTICLESTREAMSPEC::ATM_FLAT, 0.1, 0.1,
                                 nullptr};
// Used by the seven zero-thrust spray carriers of the splash set, which the 30 kg splash tank
// times.
PARTICLESTREAMSPEC streamSplash = {0,   0.8, 100, 1,   2, 0.5, 2, 2, PARTICLESTREAMSPEC::EMISSIVE,
                                   PARTICLESTREAMSPEC::LVL_PSQRT, 0.1, 1.0, PARTICLESTREAMSPEC::ATM_FLAT, 1.0, 0.1,
                                   nullptr};
// Diffuse smoke with an eight-second lifetime, shared by the abort set's plume carrier th[4] and
// its smoke thruster.
PARTICLESTREAMSPEC streamAbort = {0,   4, 30,  40,  0.4, 8, 12, 3, PARTICLESTREAMSPEC::DIFFUSE,
                                  PARTICLESTREAMSPEC::LVL_PSQRT, 0.0, 1.0, PARTICLESTREAMSPEC::ATM_FLAT, 1.0, 0.1,
                                  nullptr};

// Service module: sixteen attitude thrusters for pitch, yaw and fore and aft.
const ThrusterPlace kServiceModuleAttitude[16] = {
    {{{0.06, 2.1, -1.49}}, {{0, -0.7, -0.7}}},   {{{-0.06, 2.1, -1.49}}, {{0, -0.7, -0.7}}},
    {{{0.06, -2.1, -1.82}}, {{0, 0.7, 0.7}}},    {{{-0.06, -2.1, -1.82}}, {{0, 0.7, 0.7}}},
    {{{0.06, 2.1, -1.82}}, {{0, -0.7, 0.7}}},    {{{-0.06, 2.1, -1.82}}, {{0, -0.7, 0.7}}},
    {{{0.06, -2.1, -1.49}}, {{0, 0.7, -0.7}}},   {{{-0.06, -2.1, -1.49}}, {{0, 0.7, -0.7}}},
    {{{2.1, 0.06, -1.82}}, {{-0.7, 0, 0.7}}},    {{{2.1, -0.06, -1.82}}, {{-0.7, 0, 0.7}}},
    {{{-2.1, 0.06, -1.49}}, {{0.7, 0, -0.7}}},   {{{-2.1, -0.06, -1.49}}, {{0.7, 0, -0.7}}},
    {{{2.1, 0.06, -1.49}}, {{-0.7, 0, -0.7}}},   {{{2.1, -0.06, -1.49}}, {{-0.7, 0, -0.7}}},
    {{{-2.1, 0.06, -1.82}}, {{0.7, 0, 0.7}}},    {{{-2.1, -0.06, -1.82}}, {{0.7, 0, 0.7}}},
};
// Thruster numbers, counted from 1, of the back-translation group. Each one's direction has a
// negative z part (for example 1 and 2 point along (0, -0.7, -0.7)).
const int kServiceModuleBackGroup[8] = {1, 2, 7, 8, 11, 12, 13, 14};

}  // namespace capsule

namespace {

const double kRefIsp = 0;  // no dependence on the ambient pressure
// Since kRefIsp is 0, this pressure only fills the call and changes no thrust.
const double kRefPressure = 101400;
// Exhaust velocity for every attitude, auxiliary and splash thruster. Two pitch-up thrusters at
// half level give 110 N each, so they draw 110 / 2900 kg a second apiece.
const double kAttitudeIsp = 2900;
// Capacity of the service module tank in every definition; later redefinitions pass the mass it
// holds at that moment.
const double kServiceModuleTank = 9200;  // kg, full at construction

// Service module: eight more for bank and sideways translation (thrusters 17 to 24).
const ThrusterPlace kServiceModuleBank[8] = {
    {{{-0.18, -2.1, 0.06}}, {{0.7, 0.7, 0}}},  {{{-0.18, -2.1, -0.06}}, {{0.7, 0.7, 0}}},
    {{{0.18, 2.1, 0.06}}, {{-0.7, -0.7, 0}}},  {{{0.18, 2.1, -0.06}}, {{-0.7, -0.7, 0}}},
    {{{0.18, -2.1, 0.06}}, {{-0.7, 0.7, 0}}},  {{{0.18, -2.1, -0.06}}, {{-0.7, 0.7, 0}}},
    {{{-0.18, 2.1, 0.06}}, {{0.7, -0.7, 0}}},  {{{-0.18, 2.1, -0.06}}, {{0.7, -0.7, 0}}},
};

// The auxiliary thrusters, all pushing along +z from z = -2.4.
const double kAuxiliaryXY[kAuxThrusterCount][2] = {{1.3, 0.16},  {1.3, -0.16}, {-1.3, 0.16}, {-1.3, -0.16},
                                                   {0.16, 1.3},  {-0.16, 1.3}, {0.16, -1.3}, {-0.16, -1.3}};

// Crew module: eight attitude thrusters of 111 N and four of 333 N.
const ThrusterPlace kCrewModuleAttitude[8] = {
    {{{0.26, 1.98, 0.18}}, {{0, -0.1, -1}}}, {{{-0.26, 1.98, 0.18}}, {{0, -0.1, -1}}},
    {{{0.26, 1.32, 1.18}}, {{0, -1, -0.1}}}, {{{-0.26, 1.32, 1.18}}, {{0, -1, -0.1}}},
    {{{-2.1, 0.26, 0}}, {{-0.1, 0, -1}}},    {{{-2.1, -0.26, 0}}, {{-0.1, 0, -1}}},
    {{{2.1, 0.26, 0}}, {{0.1, 0, -1}}},      {{{2.1, -0.26, 0}}, {{0.1, 0, -1}}},
};
// Thrusters 9 to 12 of the crew module set, 333 N each, for bank and down translation.
const ThrusterPlace kCrewModuleBank[4] = {
    {{{-1.26, 1.72, 0}}, {{-0.2, -0.8, 0}}}, {{{-1.46, 1.57, 0}}, {{-0.2, -0.8, 0}}},
    {{{1.26, 1.72, 0}}, {{0.2, -0.8, 0}}},   {{{1.46, 1.57, 0}}, {{0.2, -0.8, 0}}},
};

// Splash: seven spray carriers around the hull.
const ThrusterPlace kSpray[7] = {
    {{{0, -2, 0}}, {{0, 1, 0.2}}},        {{{-1.4, -1.4, 0}}, {{0.5, 0.5, 0.2}}}, {{{-2, 0, 0}}, {{1, 0, 0.2}}},
    {{{-1.4, 1.4, 0}}, {{0.5, -0.5, 0.2}}}, {{{1.4, -1.4, 0}}, {{-0.5, 0.5, 0.2}}}, {{{2, 0, 0}}, {{-1, 0, 0.2}}},
    {{{1.4, 1.4, 0}}, {{-0.5, -0.5, 0.2}}},
};

// Abort tower: four motors of slightly different thrust, and four attitude-motor carriers.
const ThrusterPlace kAbortMotors[4] = {
    {{{0.7, 0, 8.2}}, {{-0.5, 0, 0.7}}}, {{{-0.7, 0, 8.2}}, {{0.5, 0, 0.7}}},
    {{{0, 0.7, 8.2}}, {{0, -0.5, 0.7}}}, {{{0, -0.7, 8.2}}, {{0, 0.5, 0.7}}},
};
// Newtons per motor; together 2253066.325 N. That burns 2600 kg at Isp 2700 in 2600 x 2700 /
// 2253066.325 ≈ 3.12 s.
const double kAbortMotorThrust[4] = {563250, 563250, 563260, 563306.325};
// Zero-thrust carriers near the tower's top, there only for the exhaust and stream they show.
const ThrusterPlace kAbortAttitude[4] = {
    {{{0.4, 0, 13.7}}, {{-1, 0, 0.2}}}, {{{-0.4, 0, 13.7}}, {{1, 0, 0.2}}},
    {{{0, 0.4, 13.7}}, {{0, -1, 0.2}}}, {{{0, -0.4, 13.7}}, {{0, 1, 0.2}}},
};

// A thruster group of the thrusters numbered (from 1) in th.
void Group(const VESSEL& vessel, const THRUSTER_HANDLE* th, std::initializer_list<int> members, THGROUP_TYPE type) {
  // Every call in this file passes at most eight members, the number this list holds.
  THRUSTER_HANDLE list[8];
  int n = 0;
  // Members are numbered from 1: {25} picks th[24], the main engine.
  for (int member : members) list[n++] = th[member - 1];
  vessel.CreateThrusterGroup(list, n, type);
}

// Exhaust and particle stream A on the thrusters numbered first to last (from 1) in th.
void Puffs(const VESSEL& vessel, const THRUSTER_HANDLE* th, int first, int last, double length, double width,
           SURFHANDLE texture) {
  // Inclusive on both ends: 17 to 24 decorates th[16] to th[23].
  for (int i = first; i <= last; ++i) {
    vessel.AddExhaust(th[i - 1], length, width, texture);
    vessel.AddExhaustStream(th[i - 1], &streamAttitude);
  }
}

}  // namespace

// Used before each set's definition except the splash set, which adds onto what the crew module
// set left.
void CEV::ClearThrusters() {
  ClearThrusterDefinitions();
  // The handles went with the definitions: forget them, so that no key or rebuild reaches them.
  for (THRUSTER_HANDLE& th : auxThrusters) th = nullptr;
  // A null first handle is what RedefineServiceModuleSet reads as "no service module set yet".
  for (THRUSTER_HANDLE& th : serviceModuleThrusters) th = nullptr;
}

// Rebuilds the service module set while keeping its propellant and every thruster level. If no set
// exists, it builds one with a full tank instead.
void CEV::RedefineServiceModuleSet() {
  if (!serviceModuleThrusters[0]) {
    DefineServiceModuleSet(kServiceModuleTank);
    return;
  }
  // Levels are read before the rebuild, because DefineServiceModuleSet clears the old handles.
  double levels[kServiceModuleThrusterCount], auxLevels[kAuxThrusterCount];
  for (int i = 0; i < kServiceModuleThrusterCount; ++i) levels[i] = GetThrusterLevel(serviceModuleThrusters[i]);
  for (int i = 0; i < kAuxThrusterCount; ++i) auxLevels[i] = GetThrusterLevel(auxThrusters[i]);
  // The mass is read before DefineServiceModuleSet clears the propellant resources, so the tank
  // keeps what it held.
  DefineServiceModuleSet(GetPropellantMass(mainTank));
  // The new handles sit at the same indices, because DefineServiceModuleSet fills both arrays in
  // the same order. A main engine at level 1 (index 24) is therefore at 1 again.
  for (int i = 0; i < kServiceModuleThrusterCount; ++i) SetThrusterLevel(serviceModuleThrusters[i], levels[i]);
  for (int i = 0; i < kAuxThrusterCount; ++i) SetThrusterLevel(auxThrusters[i], auxLevels[i]);
}

void CEV::DefineServiceModuleSet(double propellant) {
  ClearThrusters();
  ClearPropellantResources();
  mainTank = CreatePropellantResource(kServiceModuleTank, propellant, 1);
  SetDefaultPropellantResource(mainTank);

  // Writes straight into the member array, so RedefineServiceModuleSet can read these handles
  // later.
  THRUSTER_HANDLE* th = serviceModuleThrusters;
  for (int i = 0; i < 16; ++i)
    th[i] = CreateThruster(kServiceModuleAttitude[i].pos, kServiceModuleAttitude[i].dir, 220, mainTank, kAttitudeIsp,
                           kRefIsp, kRefPressure);
  // Pitch up is th[0] to th[3]: the four whose direction has a negative z part and a y part with
  // the sign opposite to their y position.
  Group(*this, th, {1, 2, 3, 4}, THGROUP_ATT_PITCHUP);
  Group(*this, th, {5, 6, 7, 8}, THGROUP_ATT_PITCHDOWN);
  Group(*this, th, {9, 10, 11, 12}, THGROUP_ATT_YAWLEFT);
  Group(*this, th, {13, 14, 15, 16}, THGROUP_ATT_YAWRIGHT);
  // Forward takes the eight attitude thrusters whose direction has a positive z part; back, below,
  // takes the other eight.
  Group(*this, th, {3, 4, 5, 6, 9, 10, 15, 16}, THGROUP_ATT_FORWARD);
  THRUSTER_HANDLE back[8];
  for (int i = 0; i < 8; ++i) back[i] = th[kServiceModuleBackGroup[i] - 1];
  CreateThrusterGroup(back, 8, THGROUP_ATT_BACK);
  Puffs(*this, th, 1, 16, 2.0, 0.16, textureA);

  // th[16] to th[23] hold the eight bank and sideways thrusters.
  for (int i = 0; i < 8; ++i)
    th[16 + i] = CreateThruster(kServiceModuleBank[i].pos, kServiceModuleBank[i].dir, 220, mainTank, kAttitudeIsp,
                                kRefIsp, kRefPressure);
  Group(*this, th, {17, 18, 19, 20}, THGROUP_ATT_BANKLEFT);
  Group(*this, th, {21, 22, 23, 24}, THGROUP_ATT_BANKRIGHT);
  Group(*this, th, {17, 18, 21, 22}, THGROUP_ATT_UP);
  Group(*this, th, {19, 20, 23, 24}, THGROUP_ATT_DOWN);
  Group(*this, th, {19, 20, 21, 22}, THGROUP_ATT_LEFT);
  Group(*this, th, {17, 18, 23, 24}, THGROUP_ATT_RIGHT);
  Puffs(*this, th, 17, 24, 2.0, 0.16, textureA);

  // The main engine draws 26700 / 3400 ≈ 7.85 kg a second from the shared tank.
  th[24] = CreateThruster(_V(0, 0, -2.7), _V(0, 0, 1), 26700, mainTank, 3400, kRefIsp, kRefPressure);
  Group(*this, th, {25}, THGROUP_MAIN);
  AddExhaust(th[24], 7, 1.5, textureB);
  // A zero-thrust carrier for the main plume. Placing it in the main group lets one group level
  // drive both the engine and its stream.
  th[25] = CreateThruster(_V(0, 0, -3.5), _V(0, 0, 1), 0, mainTank, 3400, kRefIsp, kRefPressure);
  Group(*this, th, {25, 26}, THGROUP_MAIN);
  AddExhaustStream(th[25], &streamMain);

  // Each is 490 N and draws on the same tank; their handles go to auxThrusters, which the A key
  // sets directly.
  for (int i = 0; i < kAuxThrusterCount; ++i)
    auxThrusters[i] = CreateThruster(_V(kAuxiliaryXY[i][0], kAuxiliaryXY[i][1], -2.4), _V(0, 0, 1), 490, mainTank,
                                     kAttitudeIsp, kRefIsp, kRefPressure);
  CreateThrusterGroup(auxThrusters, 1, THGROUP_USER);
  Puffs(*this, auxThrusters, 1, kAuxThrusterCount, 2.5, 0.4, textureA);
}

// Defines 12 thrusters on a 170 kg tank. Its handles stay local, so serviceModuleThrusters stays
// null after ClearThrusters.
void CEV::DefineCrewModuleSet() {
  ClearThrusters();
  ClearPropellantResources();
  crewModuleTank = CreatePropellantResource(170, 170, 1);
  SetDefaultPropellantResource(crewModuleTank);

  THRUSTER_HANDLE th[12];
  for (int i = 0; i < 8; ++i)
    th[i] = CreateThruster(kCrewModuleAttitude[i].pos, kCrewModuleAttitude[i].dir, 111, crewModuleTank, kAttitudeIsp,
                           kRefIsp, kRefPressure);
  Group(*this, th, {1, 2}, THGROUP_ATT_PITCHUP);
  Group(*this, th, {3, 4}, THGROUP_ATT_PITCHDOWN);
  Group(*this, th, {5, 6}, THGROUP_ATT_YAWLEFT);
  Group(*this, th, {7, 8}, THGROUP_ATT_YAWRIGHT);
  // The four yaw thrusters all point along -z, so together they also push the capsule backwards.
  Group(*this, th, {5, 6, 7, 8}, THGROUP_ATT_BACK);
  Puffs(*this, th, 1, 8, 1.2, 0.12, textureA);

  for (int i = 0; i < 4; ++i)
    th[8 + i] = CreateThruster(kCrewModuleBank[i].pos, kCrewModuleBank[i].dir, 333, crewModuleTank, kAttitudeIsp,
                               kRefIsp, kRefPressure);
  Group(*this, th, {9, 10}, THGROUP_ATT_BANKLEFT);
  Group(*this, th, {11, 12}, THGROUP_ATT_BANKRIGHT);
  // Thrusters 3 and 4 point along -y and join the four bank thrusters to translate down.
  Group(*this, th, {3, 4, 9, 10, 11, 12}, THGROUP_ATT_DOWN);
  Puffs(*this, th, 9, 12, 1.2, 0.12, textureA);
}

// Nothing is cleared here: the crew module's tank and thrusters stay, and the default propellant
// resource stays the crew module tank.
void CEV::DefineSplashSet() {
  crewModuleTank = CreatePropellantResource(30, 30, 1);
  THRUSTER_HANDLE th[8];
  // 30 kg at 200000 N and Isp 2900 lasts 30 x 2900 / 200000 ≈ 0.44 s, which sets how long the
  // splash runs.
  th[0] = CreateThruster(_V(0, 0, -5), _V(0.15, 0.05, 1.0), 200000, crewModuleTank, kAttitudeIsp, kRefIsp,
                         kRefPressure);
  for (int i = 0; i < 7; ++i)
    th[1 + i] = CreateThruster(kSpray[i].pos, kSpray[i].dir, 0, crewModuleTank, kAttitudeIsp, kRefIsp, kRefPressure);
  // Setting the level at once means the splash starts in the same call that defines it.
  THGROUP_HANDLE splash = CreateThrusterGroup(th, 8, THGROUP_ATT_UP);
  SetThrusterGroupLevel(splash, 1);
  for (int i = 1; i < 8; ++i) AddExhaustStream(th[i], &streamSplash);
}

void CEV::DefineAbortSet() {
  ClearThrusters();
  ClearPropellantResources();
  abortTank = CreatePropellantResource(2600, 2600, 1);
  SetDefaultPropellantResource(abortTank);
  // mainTank now names the smoke tank: 0.1 N at level 0.51 and Isp 2700 empties 0.0002 kg in about
  // 10.6 s.
  mainTank = CreatePropellantResource(0.0002, 0.0002, 1);  // times the smoke trail

  const double motorIsp = 2700;
  THRUSTER_HANDLE th[9];
  for (int i = 0; i < 4; ++i)
    th[i] = CreateThruster(kAbortMotors[i].pos, kAbortMotors[i].dir, kAbortMotorThrust[i], abortTank, motorIsp,
                           kRefIsp, kRefPressure);
  // A zero-thrust carrier for the big smoke stream; it lights with the motors and drains nothing.
  th[4] = CreateThruster(_V(0, 0, 4.5), _V(0, 0, 1), 0, abortTank, motorIsp, kRefIsp, kRefPressure);
  for (int i = 0; i < 4; ++i)
    th[5 + i] = CreateThruster(kAbortAttitude[i].pos, kAbortAttitude[i].dir, 0, abortTank, motorIsp, kRefIsp,
                               kRefPressure);
  THRUSTER_HANDLE smoke = CreateThruster(_V(0, 0, 7), _V(0, 0, 1), 0.1, mainTank, motorIsp, kRefIsp, kRefPressure);
  // The smoke thruster stays out of the main group, so its level of 0.51 is kept.
  CreateThrusterGroup(th, 9, THGROUP_MAIN);
  for (int i = 0; i < 4; ++i) {
    AddExhaust(th[i], 5.0, 1.0, nullptr);
    // The motors are lit as soon as the set is defined; the abort needs no later command to start
    // burning.
    SetThrusterLevel(th[i], 1);
  }
  AddExhaustStream(th[4], &streamAbort);
  SetThrusterLevel(th[4], 1);
  for (int i = 5; i < 9; ++i) {
    AddExhaust(th[i], 2.5, 0.4, textureA);
    AddExhaustStream(th[i], &streamAttitude);
    SetThrusterLevel(th[i], 1);
  }
  AddExhaustStream(smoke, &streamAbort);
  SetThrusterLevel(smoke, 0.51);
}
