// One frame of the simulation, in the order the host promises its modules (see simulation.h).
#include "flight_model.h"
#include "geometry.h"
#include "ground_contact.h"
#include "navmode.h"
#include "world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace varn {

namespace {

const int kHudMode = 1;
const size_t kHudCapacity = 32;

// The sub-steps a vessel's step may take in one frame before the host lowers the time
// acceleration: enough for every ordinary flight at the accelerations it is flown at, few
// enough that a frame stays cheap.
const double kSubStepBudget = 200;
// In the air, a frame spans at most this fraction of the time a descending vessel takes to
// reach the ground, so that modules see its altitude pass in small steps.
const double kGroundApproachFraction = 1.0 / 20;
// States no physics reaches: a speed this far above the escape speed (a hyperbolic excess far
// beyond any rocket's), and a spin whose rim (at the vessel's size, at least a metre out)
// moves faster than this, which tears any body apart.
const double kMaxExcessSpeed = 100000;
const double kMaxRimSpeed = 3000;

// The HUD drawing surface: records each text into the focus vessel's fixed HUD slots.
class RecordingSketchpad : public oapi::Sketchpad {
 public:
  explicit RecordingSketchpad(VesselRecord& record) : record(record) {}
  DWORD SetTextColor(DWORD value) override {
    const DWORD previous = colour;
    colour = value;
    return previous;
  }
  bool Text(int x, int y, const char* str, int len) override {
    if (!str || len < 0 || record.hudCount >= record.hud.size()) return false;
    HudText& entry = record.hud[record.hudCount++];
    entry.x = x, entry.y = y, entry.colour = colour;
    const size_t n = std::min(static_cast<size_t>(len), sizeof entry.text - 1);
    std::memcpy(entry.text, str, n);
    entry.text[n] = '\0';
    return true;
  }

 private:
  VesselRecord& record;
  DWORD colour = 0x00FFFFFF;
};

VESSEL2* Callbacks(VesselRecord& record) { return static_cast<VESSEL2*>(record.object); }

// Orthonormal frame of an attachment point: direction, rotation and their cross product.
MATRIX3 PointFrame(const AttachmentEntry& point) {
  const VECTOR3 dir = unit(point.dir);
  VECTOR3 rot = point.rot - dir * dotp(point.rot, dir);
  rot = length(rot) > 0 ? unit(rot) : _V(0, 0, 1);
  return FromColumns(dir, rot, crossp(dir, rot));
}

}  // namespace

VesselRecord* World::FocusVessel() {
  if (!hasFocus || focus >= slots.size() || !slots[focus].record || slots[focus].record->deleted) return nullptr;
  return slots[focus].record.get();
}

bool World::SetFocus(VesselRecord& record) {
  VesselRecord* old = FocusVessel();
  if (old == &record) return true;
  if (!record.focusEnabled) return false;
  const OBJHANDLE newHandle = HandleOf(record);
  const OBJHANDLE oldHandle = old ? HandleOf(*old) : nullptr;
  if (old) {
    old->hudCount = 0;
    CallbackScope scope(*this, *old, "clbkFocusChanged");
    Callbacks(*old)->clbkFocusChanged(false, newHandle, oldHandle);
  }
  focus = record.slot;
  hasFocus = true;
  if (record.hud.size() < kHudCapacity) record.hud.resize(kHudCapacity);
  CallbackScope scope(*this, record, "clbkFocusChanged");
  Callbacks(record)->clbkFocusChanged(true, newHandle, oldHandle);
  return true;
}

int World::KeyDown(DWORD key, DWORD modifier) {
  VesselRecord* target = FocusVessel();
  keyState[key & 0xFF] = static_cast<char>(0x80);
  if (modifier) keyState[modifier & 0xFF] = static_cast<char>(0x80);
  if (!target) return 0;
  CallbackScope scope(*this, *target, "clbkConsumeBufferedKey", static_cast<int>(key));
  const int result = Callbacks(*target)->clbkConsumeBufferedKey(key, true, keyState);
  if (result) ++keysConsumed;
  if (trace) trace->KeyDown(*this, *target, key, result != 0);
  return result;
}

int World::KeyUp(DWORD key, DWORD modifier) {
  VesselRecord* target = FocusVessel();
  keyState[key & 0xFF] = 0;
  if (modifier) keyState[modifier & 0xFF] = 0;
  if (!target) return 0;
  CallbackScope scope(*this, *target, "clbkConsumeBufferedKey", static_cast<int>(key));
  return Callbacks(*target)->clbkConsumeBufferedKey(key, false, keyState);
}

void World::ApplyScriptEvents() {
  while (nextScript < script.size() && script[nextScript].time <= simTime + 1e-9) {
    const ScriptEvent& event = script[nextScript++];
    VesselRecord* vessel = event.kind == ScriptEvent::Kind::Accel ? nullptr : VesselByName(event.vessel);
    if (event.kind != ScriptEvent::Kind::Accel && !vessel) {
      Report("script line %d: no vessel '%s' at %.3f s", event.line, event.vessel.c_str(), event.time);
      continue;
    }
    const bool needsFocus = event.kind == ScriptEvent::Kind::Key || event.kind == ScriptEvent::Kind::Hold ||
                            event.kind == ScriptEvent::Kind::Focus;
    if (needsFocus && !vessel->focusEnabled) {
      Report("script line %d: vessel '%s' does not take the input focus", event.line, event.vessel.c_str());
      continue;
    }
    // Focus changes and presses are delivered together, in script order, each to its own vessel.
    switch (event.kind) {
      case ScriptEvent::Kind::Key:
        pressesThisFrame.push_back(KeyEvent{event.key, event.modifier, -1, HandleOf(*vessel), false});
        break;
      case ScriptEvent::Kind::Hold:
        pressesThisFrame.push_back(
            KeyEvent{event.key, event.modifier, event.time + event.value, HandleOf(*vessel), false});
        break;
      case ScriptEvent::Kind::Focus:
        pressesThisFrame.push_back(KeyEvent{0, 0, -1, HandleOf(*vessel), true});
        break;
      case ScriptEvent::Kind::Group:
        vessel->object->SetThrusterGroupLevel(static_cast<THGROUP_TYPE>(event.group), event.value);
        break;
      case ScriptEvent::Kind::Accel:
        oapiSetTimeAcceleration(event.value);
        break;
      case ScriptEvent::Kind::Navmode:
        if (event.value > 0) vessel->object->ActivateNavmode(event.group);
        else vessel->object->DeactivateNavmode(event.group);
        break;
    }
  }
}

void World::DeliverKeys() {
  // Presses of the last frame go up now, then holds that have run their time.
  for (const KeyEvent& release : releasesNextFrame) KeyUp(release.key, release.modifier);
  releasesNextFrame.clear();
  for (size_t k = 0; k < holds.size();) {
    if (holds[k].releaseTime <= simTime + 1e-9) {
      KeyUp(holds[k].key, holds[k].modifier);
      holds.erase(holds.begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      ++k;
    }
  }
  for (const KeyEvent& press : pressesThisFrame) {
    VesselRecord* vessel = Vessel(press.vessel);
    if (!vessel || !SetFocus(*vessel)) continue;  // deleted or refusing the focus since the script event
    if (press.focusOnly) continue;
    KeyDown(press.key, press.modifier);
    if (press.releaseTime < 0) releasesNextFrame.push_back(press);
    else holds.push_back(press);
  }
  pressesThisFrame.clear();
}

void World::PlaceAttached(VesselRecord& child, int depth) {
  size_t childPoint = 0, parentPoint = 0;
  VesselRecord* parent = ParentOf(child, &childPoint, &parentPoint);
  if (!parent || depth > 16) return;
  PlaceAttached(*parent, depth + 1);  // a parent that hangs on another goes first
  const AttachmentEntry& p = parent->attachments[parentPoint];
  const AttachmentEntry& c = child.attachments[childPoint];
  // The child's point takes the parent point's place, direction and rotation.
  child.rot = Multiply(Multiply(parent->rot, PointFrame(p)), Transpose(PointFrame(c)));
  child.rpos = parent->rpos + mul(parent->rot, p.pos) - mul(child.rot, c.pos);
  child.rvel = parent->rvel;
  child.landed = false;
  SurfaceCoordinates(child.rpos, child.lon, child.lat, child.altitude);
  child.heading = HeadingOf(child.rot, child.lon, child.lat);
}

double World::GroundApproachRate(const VesselRecord& r) const {
  const double radius = length(r.rpos);
  const double descent = -dotp(r.rvel, r.rpos) / radius;
  if (r.deleted || r.landed || radius - kEarthRadius >= kAtmosphereTop || !(descent > 0)) return 0;
  // Only a path that comes down to the ground: its two-body periapsis p / (1 + e) lies below it.
  const VECTOR3 h = crossp(r.rpos, r.rvel);
  const double p = dotp(h, h) / kEarthGM, alpha = 2 / radius - dotp(r.rvel, r.rvel) / kEarthGM;
  if (p / (1 + std::sqrt(std::max(0.0, 1 - p * alpha))) > kEarthRadius) return 0;
  return descent / (kGroundApproachFraction * std::max(TouchdownHeight(r, r.rpos, r.rot), 0.0));
}

void World::FlyFree(VesselRecord& r, const FlightState& state, const Loads& applied) {
  const double dt = simStep;
  const FlightStep step = StepFreeFlight(r, state, applied, dt, r.propellants);
  if (step.subSteps > kMaxSubSteps) {
    ReportVessel(r, "its motion would need %.3g sub-steps in one step of %g s at step %llu (t = %.4f s): no step "
                 "follows it soundly", step.subSteps, dt, static_cast<unsigned long long>(frame), simTime);
    return;
  }
  r.rpos = step.next.pos, r.rvel = step.next.vel, r.rot = step.next.rot, r.vrot = step.next.vrot;
  SurfaceCoordinates(r.rpos, r.lon, r.lat, r.altitude);
  const double radius = length(r.rpos);
  const double excess2 = dotp(r.rvel, r.rvel) - 2 * kEarthGM / radius;
  if (excess2 > kMaxExcessSpeed * kMaxExcessSpeed)
    ReportVessel(r, "its speed of %.4g m/s is far past escape at step %llu (t = %.4f s): no physics reaches that "
                 "state", length(r.rvel), static_cast<unsigned long long>(frame), simTime);
  if (length(r.vrot) * std::max(r.size, 1.0) > kMaxRimSpeed)
    ReportVessel(r, "its spin of %.4g rad/s would tear it apart at step %llu (t = %.4f s): no physics reaches that "
                 "state", length(r.vrot), static_cast<unsigned long long>(frame), simTime);
  const double demand = step.subSteps / (dt * kSubStepBudget);
  if (demand > demandRate) demandRate = demand, demandingSlot = r.slot;
  if (step.touchedDown) {
    r.heading = LandingHeading(r);
    PlaceLanded(r);
    RecordEvent("landed", r.name, r.className);
  }
}

void World::UpdatePhysics() {
  const double dt = simStep;
  demandRate = 0;
  for (std::uint32_t slot : order) {
    VesselRecord& r = *slots[slot].record;
    if (r.deleted) continue;
    Loads applied;
    applied.force = r.addedForce, applied.torque = r.addedTorque;
    r.addedForce = r.addedTorque = _V(0, 0, 0);
    const double pressure = r.thrusters.empty() ? 0 : AirAt(r.altitude).pressure;
    if (ParentOf(r)) {
      Burn(r, pressure, dt, r.propellants);  // a carried vessel burns, its parent moves it
      continue;
    }
    FlightState state;
    state.pos = r.rpos, state.vel = r.rvel, state.rot = r.rot, state.vrot = r.vrot;
    if (r.landed) {
      Loads pushing = ThrustNow(r, pressure);
      pushing += applied;
      if (!LiftsOff(state, VesselMass(r), pushing)) {
        Burn(r, pressure, dt, r.propellants);
        continue;
      }
      r.landed = false;
      RecordEvent("liftoff", r.name, r.className);
    }
    FlyFree(r, state, applied);
  }
  for (std::uint32_t slot : order) PlaceAttached(*slots[slot].record, 0);
}

void World::ApplyTimeAcceleration(const std::string& vessel, const std::string& className) {
  const double factor = accelerationLimit > 0 ? std::min(requestedAcceleration, accelerationLimit)
                                              : requestedAcceleration;
  if (factor == timeAcceleration) return;
  timeAcceleration = factor;
  char event[48];
  std::snprintf(event, sizeof event, "accel x%g", factor);
  RecordEvent(event, vessel, className);
}

void World::LimitTimeAcceleration() {
  // The sub-steps of the last frame's steps, and the vessels coming down to the ground now.
  double rate = demandRate;
  std::uint32_t demanding = demandingSlot;
  const char* why = "its step needs more sub-steps than a frame allows";
  if (timeAcceleration > 1) {
    for (std::uint32_t slot : order) {
      const VesselRecord& r = *slots[slot].record;
      const double approach = ParentOf(r) ? 0 : GroundApproachRate(r);
      if (approach > rate) rate = approach, demanding = slot, why = "it is coming down to the ground";
    }
  }
  const double demand = rate * options.dt * timeAcceleration;
  if (demand > 1 && timeAcceleration > 1) {
    // The largest power of ten at which the frame asks no more than it may, and not under 1.
    const double limit = std::max(1.0, std::pow(10, std::floor(std::log10(timeAcceleration / demand) + 1e-9)));
    if (limit >= timeAcceleration) return;
    const VesselRecord& r = *slots[demanding].record;
    accelerationLimit = limit;
    limitingVessel = r.name, limitingClass = r.className;
    if (!options.quiet)
      std::fprintf(stderr, "varnsim: time acceleration lowered to x%g at t = %.1f s: vessel '%s': %s\n", limit,
                   simTime, r.name.c_str(), why);
    ApplyTimeAcceleration(limitingVessel, limitingClass);
    return;
  }
  if (accelerationLimit <= 0) return;
  // The highest power of ten up to the asked-for factor at which every free vessel would ask at
  // most half of what a frame may, so that the limit does not come straight back.
  for (double factor = requestedAcceleration; factor > timeAcceleration;
       factor = std::pow(10, std::ceil(std::log10(factor) - 1e-9) - 1)) {
    const double dt = options.dt * factor;
    bool fits = true;
    for (std::uint32_t slot : order) {
      const VesselRecord& r = *slots[slot].record;
      if (r.deleted || r.landed || ParentOf(r)) continue;
      FlightState state;
      state.pos = r.rpos, state.vel = r.rvel, state.rot = r.rot, state.vrot = r.vrot;
      if ((SubStepsNeeded(r, state, dt) / (dt * kSubStepBudget) + GroundApproachRate(r)) * dt > 0.5) {
        fits = false;
        break;
      }
    }
    if (!fits) continue;
    accelerationLimit = factor >= requestedAcceleration ? 0 : factor;
    if (!options.quiet) std::fprintf(stderr, "varnsim: time acceleration back to x%g at t = %.1f s\n", factor, simTime);
    ApplyTimeAcceleration(limitingVessel, limitingClass);
    return;
  }
}

void World::CheckStateFinite() {
  // A state that is not a number would only spread: it fails the run at the frame it appears.
  auto finite = [](const double* values, int count) {
    for (int i = 0; i < count; ++i)
      if (!std::isfinite(values[i])) return false;
    return true;
  };
  for (std::uint32_t slot : order) {
    const VesselRecord& r = *slots[slot].record;
    if (r.deleted) continue;
    const double surface[3] = {r.lon, r.lat, r.altitude};  // a position too far out has no altitude
    const char* what = !finite(r.rpos.data, 3) || !finite(surface, 3) ? "position"
                       : !finite(r.rvel.data, 3) ? "velocity"
                       : !finite(r.rot.data, 9)  ? "attitude"
                       : !finite(r.vrot.data, 3) ? "rotation rate"
                                                 : nullptr;
    if (what)
      ReportVessel(r, "its %s is not a finite number at step %llu (t = %.4f s)", what,
                   static_cast<unsigned long long>(frame), simTime);
  }
}

void World::DrawHud() {
  VesselRecord* target = FocusVessel();
  if (!target) return;
  target->hudCount = 0;
  if (target->object->Version() < 3) return;
  HUDPAINTSPEC spec{};
  spec.W = options.hudWidth;
  spec.H = options.hudHeight;
  spec.CX = spec.W / 2;
  spec.CY = spec.H / 2;
  spec.Scale = spec.H;
  spec.Markersize = spec.H / 50;
  RecordingSketchpad sketchpad(*target);
  CallbackScope scope(*this, *target, "clbkDrawHUD");
  static_cast<VESSEL3*>(target->object)->clbkDrawHUD(kHudMode, &spec, &sketchpad);
}

void World::Step() {
  ++frame;  // what happens in the frame, keys included, happens at its step
  ApplyScriptEvents();
  LimitTimeAcceleration();
  simStep = NextStepLength();
  DeliverKeys();
  if (VesselRecord* target = FocusVessel()) {
    CallbackScope scope(*this, *target, "clbkConsumeDirectKey");
    Callbacks(*target)->clbkConsumeDirectKey(keyState);
  }

  // Vessels created during the frame join from the next frame on.
  const size_t count = order.size();
  for (size_t k = 0; k < count; ++k) {
    Slot& slot = slots[order[k]];
    if (slot.record->deleted) continue;
    if (slot.lifecycle != Lifecycle::Running)
      Report("vessel '%s': stepped before its creation ended", slot.record->name.c_str());
    slot.preStepFrame = frame;
    CallbackScope scope(*this, *slot.record, "clbkPreStep");
    Callbacks(*slot.record)->clbkPreStep(simTime, simStep, mjd);
  }
  FlyNavmodes(*this);
  UpdatePhysics();
  for (size_t k = 0; k < count && k < order.size(); ++k) {
    Slot& slot = slots[order[k]];
    if (slot.record->deleted) continue;
    if (slot.preStepFrame != frame)
      Report("vessel '%s': clbkPostStep without its clbkPreStep", slot.record->name.c_str());
    CallbackScope scope(*this, *slot.record, "clbkPostStep");
    Callbacks(*slot.record)->clbkPostStep(simTime, simStep, mjd);
  }
  DrawHud();
  AdvanceTime();
  CollectDeletedVessels();
  CheckStateFinite();
  if (trace) trace->Sample(*this);
}

}  // namespace varn
