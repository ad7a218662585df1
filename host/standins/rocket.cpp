// Stand-in for the rocket, class Rocket (scenarios name it "VARN"): a two-stage launcher that
// hangs at the tower's "RM1" by a child-side point at its origin, answers the lift-off message
// 4096, flies a payload hung at its top point "PL" into a low orbit and lets it go there.
//
// Its line `LIFTOFF <seconds> [reply]` sets the time from which it answers with the reply (2.0
// unless given, so that a reply of exactly 1 can be tried); before that time, and without the
// line, it answers 0.5. From that time on, once nothing holds it, it flies:
//   1. first stage: straight up for 10 s, over to 80° above the horizon by 30 s, then along its
//      velocity (a gravity turn), but never below a floor falling to 25° at burnout, until the
//      stage's propellant is gone; the spent stage is shed as a vessel of its own, "<name>-S1";
//   2. second stage, closed loop: the thrust's climb is chosen each step so that the rocket
//      reaches 200 km with no vertical speed when the stage has given the speed still missing
//      for a circular orbit there (vertical acceleration 6·Δh/t² − 4·v_v/t over the time t that
//      speed takes at the present thrust and mass); the engine stops when the orbit has the
//      energy of the 200 km circle, its last step throttled to give just the speed missing;
//   3. 5 s later the payload is let go at 0.3 m/s.
// While an engine burns it holds the time acceleration to 10 at most.
// The rocket steers in the plane of its first climb, turning its long axis (+y, the thrust) at
// most 2°/s; as a stand-in without attitude dynamics it sets its attitude through its status.
// Its line `FLIGHT <phase> <seconds in phase> <climb angle °> <plane normal x y z>` keeps the
// flight across a save; LIFTOFF is saved relative to the save, as a loaded run starts at 0 s.
#include "host_api.h"
#include "module_entry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

VESSEL_MODULE_INFO("Dec 12 2026", "Dec 13 2026")

namespace {

const double kDegree = M_PI / 180;
const double kEarthRadius = 6371010.0;
const double kEarthGM = 3.986004418e14;

// The stages: dry mass, propellant, vacuum thrust, vacuum and sea-level exhaust speed.
struct Stage {
  double dryMass, propellant, thrust, isp, ispSeaLevel;
};
const Stage kFirst{28000, 410000, 8.2e6, 3100, 2800};
const Stage kSecond{10000, 110000, 1.1e6, 4420, 4420};

const double kTargetAltitude = 200000;
const double kTurnRate = 2 * kDegree;  // rad/s the long axis turns at most
const double kReleaseDelay = 5;        // s from cutoff to letting the payload go
const double kReleaseSpeed = 0.3;      // m/s
const double kBurnAcceleration = 10;   // the highest time acceleration while an engine burns
const double kCutoffSpeed = 0.01;      // m/s still missing at which the engine stops

enum Phase { Waiting = 0, FirstStage = 1, SecondStage = 2, Coasting = 3, Released = 4 };

class Rocket : public VESSEL3 {
 public:
  using VESSEL3::VESSEL3;
  static const int kLiftoffMessage = 4096;

  void clbkSetClassCaps(FILEHANDLE) override {
    SetSize(35);
    SetEmptyMass(kFirst.dryMass + kSecond.dryMass);
    SetCW(1.0, 1.0, 1.0, 0.3);  // along y, its long axis, 0.3
    SetCrossSections(_V(350, 20, 350));
    SetPMI(_V(400, 3, 400));
    SetTouchdownPoints(_V(0, -50, 5), _V(-5, -50, -5), _V(5, -50, -5));
    CreateAttachment(true, _V(0, 0, 0), _V(0, 1, 0), _V(0, 0, 1), "VARN");
    payload = CreateAttachment(false, _V(0, 22, 0), _V(0, 1, 0), _V(0, 0, 1), "PL");
    tanks[0] = CreatePropellantResource(kFirst.propellant);
    tanks[1] = CreatePropellantResource(kSecond.propellant);
    engines[0] = CreateThruster(_V(0, -48, 0), _V(0, 1, 0), kFirst.thrust, tanks[0], kFirst.isp, kFirst.ispSeaLevel);
    engines[1] = CreateThruster(_V(0, -8, 0), _V(0, 1, 0), kSecond.thrust, tanks[1], kSecond.isp, kSecond.ispSeaLevel);
  }

  void clbkLoadStateEx(FILEHANDLE scn, void* status) override {
    char* line;
    while (oapiReadScenario_nextline(scn, line)) {
      if (strncasecmp(line, "LIFTOFF", 7) == 0) {
        double time = 0, value = kDefaultReply;
        const int read = std::sscanf(line + 7, "%lf %lf", &time, &value);
        if (read >= 1 && std::isfinite(time) && std::isfinite(value)) {
          hasLiftoff = true;
          liftoffTime = time;
          reply = read == 2 ? value : kDefaultReply;
        }
      } else if (strncasecmp(line, "FLIGHT", 6) == 0) {
        int savedPhase = 0;
        double since = 0, climbDeg = 0;
        VECTOR3 normal{};
        if (std::sscanf(line + 6, "%d %lf %lf %lf %lf %lf", &savedPhase, &since, &climbDeg, &normal.x, &normal.y,
                        &normal.z) == 6 &&
            savedPhase >= Waiting && savedPhase <= Released && std::isfinite(since) && std::isfinite(climbDeg) &&
            std::isfinite(length(normal)) && length(normal) > 0) {
          phase = static_cast<Phase>(savedPhase);
          phaseStart = -since;
          climb = climbDeg * kDegree;
          planeNormal = unit(normal);
        }
      } else {
        ParseScenarioLineEx(line, status);
      }
    }
    if (phase >= SecondStage) SetEmptyMass(kSecond.dryMass);
  }

  void clbkSaveState(FILEHANDLE scn) override {
    SaveDefaultState(scn);
    const double now = oapiGetSimTime();
    char text[160];
    if (hasLiftoff) {
      // Relative to this save: a loaded scenario starts its clock at 0.
      if (reply == kDefaultReply) std::snprintf(text, sizeof text, "%.6g", liftoffTime - now);
      else std::snprintf(text, sizeof text, "%.6g %g", liftoffTime - now, reply);
      oapiWriteScenario_string(scn, "LIFTOFF", text);
    }
    if (phase == Waiting) return;
    std::snprintf(text, sizeof text, "%d %.6f %.9f %.12f %.12f %.12f", static_cast<int>(phase), now - phaseStart,
                  climb / kDegree, planeNormal.x, planeNormal.y, planeNormal.z);
    oapiWriteScenario_string(scn, "FLIGHT", text);
  }

  int clbkGeneric(int msgid, int, void* context) override {
    if (msgid != kLiftoffMessage || !context) return 0;
    *static_cast<double*>(context) = (hasLiftoff && oapiGetSimTime() >= liftoffTime) ? reply : 0.5;
    return 1;
  }

  void clbkPreStep(double simt, double simdt, double) override {
    // Under power the steering and the cutoff want steps of 0.2 s at most.
    if ((phase == FirstStage || phase == SecondStage) && oapiGetTimeAcceleration() > kBurnAcceleration)
      oapiSetTimeAcceleration(kBurnAcceleration);
    switch (phase) {
      case Waiting:
        if (!hasLiftoff || simt < liftoffTime || Held()) return;
        Ignite(simt);
        return;
      case FirstStage:
        if (GetPropellantMass(tanks[0]) <= 0) {
          ShedFirstStage(simt);
          return;
        }
        Steer(FirstStageClimb(simt), simdt);
        return;
      case SecondStage: {
        // The speed still missing for the target orbit's energy; the last step gives just that.
        const double missing = MissingSpeed();
        if (missing < kCutoffSpeed || GetPropellantMass(tanks[1]) <= 0) {
          SetThrusterLevel(engines[1], 0);
          Enter(Coasting, simt);
          return;
        }
        Steer(SecondStageClimb(), simdt);
        const double perStep = kSecond.thrust / GetMass() * simdt;
        SetThrusterLevel(engines[1], std::min(1.0, missing / perStep));
        return;
      }
      case Coasting:
        if (simt - phaseStart < kReleaseDelay) return;
        DetachChild(payload, kReleaseSpeed);
        Enter(Released, simt);
        return;
      case Released:
        return;
    }
  }

 private:
  static constexpr double kDefaultReply = 2.0;

  bool Held() const {
    for (DWORD i = 0; i < AttachmentCount(true); ++i)
      if (GetAttachmentStatus(GetAttachmentHandle(true, i))) return true;
    return false;
  }

  void Enter(Phase next, double simt) {
    phase = next;
    phaseStart = simt;
  }

  void Ignite(double simt) {
    VECTOR3 pos, vel;
    Positions(pos, vel);
    // The plane of the climb: up and the rocket's own z axis (where its base faces).
    VECTOR3 forward;
    GlobalRot(_V(0, 0, 1), forward);
    planeNormal = unit(crossp(pos, forward));
    climb = 90 * kDegree;
    SetThrusterLevel(engines[0], 1);
    Enter(FirstStage, simt);
  }

  void ShedFirstStage(double simt) {
    SetThrusterLevel(engines[0], 0);
    VESSELSTATUS status;
    GetStatus(status);
    Local2Rel(_V(0, -30, 0), status.rpos);
    char name[256];
    std::snprintf(name, sizeof name, "%s-S1", GetName());
    oapiCreateVessel(name, "Rocket\\Stage1", status);
    SetEmptyMass(kSecond.dryMass);
    SetThrusterLevel(engines[1], 1);
    Enter(SecondStage, simt);
  }

  void Positions(VECTOR3& pos, VECTOR3& vel) const {
    VESSELSTATUS status;
    GetStatus(status);
    pos = status.rpos, vel = status.rvel;
  }

  // Climb angle of the thrust above the local horizon: the pitch programme of the first stage.
  // After the pitch-over it follows the velocity, but never below a floor falling steadily to
  // 25° at burnout, so that a slow climb cannot lay the turn flat in the thick air.
  double FirstStageClimb(double simt) const {
    const double t = simt - phaseStart;
    if (t < 10) return 90 * kDegree;
    if (t < 30) return (90 - 0.5 * (t - 10)) * kDegree;
    VECTOR3 pos, vel;
    Positions(pos, vel);
    const double along = std::asin(dotp(unit(pos), unit(vel)));
    const double floor = (80 - 55 * std::min(1.0, (t - 30) / 125)) * kDegree;
    return std::min(80 * kDegree, std::max(floor, along));
  }

  // Closed loop to a circular orbit at the target altitude.
  double SecondStageClimb() const {
    VECTOR3 pos, vel;
    Positions(pos, vel);
    const double r = length(pos);
    const VECTOR3 up = pos / r;
    const double climbRate = dotp(vel, up);
    const double across = length(vel - up * climbRate);
    const double targetRadius = kEarthRadius + kTargetAltitude;
    const double missing = std::max(0.0, std::sqrt(kEarthGM / targetRadius) - across);
    const double mass = GetMass();
    const double flow = kSecond.thrust / kSecond.isp;
    const double thrustAcceleration = kSecond.thrust / mass;
    // Time the engine needs for the missing speed, by the rocket equation.
    const double tGo = mass / flow * (1 - std::exp(-missing / kSecond.isp));
    if (tGo < 10) return climb;  // the last seconds: hold the attitude
    const double vertical = 6 * (targetRadius - r) / (tGo * tGo) - 4 * climbRate / tGo;
    const double needed = vertical + kEarthGM / (r * r) - across * across / r;
    return std::asin(std::max(-0.5, std::min(0.9, needed / thrustAcceleration)));
  }

  // Speed along the path that brings the orbit's energy to that of the target circle.
  double MissingSpeed() const {
    VECTOR3 pos, vel;
    Positions(pos, vel);
    const double speed = length(vel);
    const double energy = speed * speed / 2 - kEarthGM / length(pos);
    const double target = -kEarthGM / (2 * (kEarthRadius + kTargetAltitude));
    return std::sqrt(std::max(0.0, speed * speed + 2 * (target - energy))) - speed;
  }

  // Turns the long axis towards the wanted climb angle in the climb's plane, at most kTurnRate.
  void Steer(double wanted, double dt) {
    const double step = kTurnRate * dt;
    climb += std::max(-step, std::min(step, wanted - climb));
    VECTOR3 pos, vel;
    Positions(pos, vel);
    const VECTOR3 up = unit(pos);
    const VECTOR3 downrange = unit(crossp(planeNormal, up));
    const VECTOR3 y = up * std::sin(climb) + downrange * std::cos(climb);
    const VECTOR3 x = planeNormal;
    const VECTOR3 z = crossp(x, y);
    // Euler angles of the frame whose columns are x, y, z (the host's convention).
    VESSELSTATUS2 status{};
    status.version = 2;
    GetStatusEx(&status);
    status.status = 0;
    status.arot = _V(std::atan2(-z.y, z.z), std::asin(std::max(-1.0, std::min(1.0, z.x))), std::atan2(-y.x, x.x));
    status.vrot = _V(0, 0, 0);
    DefSetStateEx(&status);
  }

  bool hasLiftoff = false;
  double liftoffTime = 0;
  double reply = kDefaultReply;
  Phase phase = Waiting;
  double phaseStart = 0;
  double climb = 90 * kDegree;
  VECTOR3 planeNormal = _V(0, 0, 1);
  ATTACHMENTHANDLE payload = nullptr;
  PROPELLANT_HANDLE tanks[2] = {};
  THRUSTER_HANDLE engines[2] = {};
};

}  // namespace

DLLCLBK VESSEL* ovcInit(OBJHANDLE hVessel, int flightModel) { return new Rocket(hVessel, flightModel); }
DLLCLBK void ovcExit(VESSEL* vessel) { delete static_cast<Rocket*>(vessel); }
