// VESSEL: propellant resources, thrusters, thruster groups, exhausts, particle streams and
// airfoils.
#include "flight_model.h"
#include "vessel_access.h"

#include <algorithm>
#include <cmath>

using varn::Self;
using varn::ThrusterEntry;
using varn::ThrusterGroupEntry;
using varn::VesselRecord;
using varn::World;

namespace {
// The live group of a type (the last one created), or null.
ThrusterGroupEntry* GroupOfType(VesselRecord& r, THGROUP_TYPE type) {
  // Dead groups stay in the list, because creating and deleting groups only mark them, so the walk
  // from the back must skip them to reach the newest live one.
  for (auto it = r.groups.rbegin(); it != r.groups.rend(); ++it)
    if (it->alive && it->type == type) return &*it;
  return nullptr;
}

double MeanLevel(const ThrusterGroupEntry& group, const char* op) {
  // An empty group reads as 0, which also keeps the division below from dividing by zero.
  if (group.thrusters.empty()) return 0;
  double sum = 0;
  // A handle that Thruster does not resolve adds nothing but still counts in the divisor. For
  // example, two resolving thrusters at 1.0 and 0.5 plus one that fails give 0.5.
  for (THRUSTER_HANDLE th : group.thrusters) {
    if (ThrusterEntry* thruster = World::Current().Thruster(th, op)) sum += thruster->level;
  }
  return sum / static_cast<double>(group.thrusters.size());
}

// Whether the host has yet to say that a thruster or tank of this vessel gives no thrust: it says
// so once per vessel, and never flies such a thruster for free.
bool FirstNoThrust(VesselRecord& r) {
  if (r.noThrustWarned) return false;
  // The flag is shared by tanks and thrusters, so a tank's warning also silences a later
  // thruster's.
  r.noThrustWarned = true;
  return true;
}

void SetGroupLevel(const ThrusterGroupEntry& group, double level, const char* op) {
  for (THRUSTER_HANDLE th : group.thrusters) {
    if (ThrusterEntry* thruster = World::Current().Thruster(th, op)) thruster->level = level;
  }
}
}  // namespace

PROPELLANT_HANDLE VESSEL::CreatePropellantResource(double maxmass, double mass, double efficiency) const {
  VesselRecord* r = Self(this, "CreatePropellantResource");
  if (!r) return nullptr;
  varn::PropellantEntry tank;
  tank.maxMass = maxmass;
  // A negative mass means a full tank: maxmass 500 with mass -1 starts at 500.
  tank.mass = mass < 0 ? maxmass : mass;
  tank.efficiency = efficiency;
  r->propellants.push_back(tank);
  // A tank whose efficiency is zero, negative, NaN or infinite is still created and only warned
  // about.
  if (!(efficiency > 0 && std::isfinite(efficiency)) && FirstNoThrust(*r))
    World::Current().Warn("vessel '%s': propellant resource %zu has efficiency %g: its thrusters give no thrust",
                           r->name.c_str(), r->propellants.size() - 1, efficiency);
  // The handle carries propellantGen and the tank's index, so a handle taken before
  // ClearPropellantResources differs from one given later at the same index.
  PROPELLANT_HANDLE handle =
      World::Current().SubHandle<PROPELLANT_HANDLE>(*r, r->propellantGen, r->propellants.size() - 1);
  // The first tank made while no default is set becomes the default, which after a clear is again
  // the first tank created.
  if (!r->defaultPropellant) r->defaultPropellant = handle;
  return handle;
}

void VESSEL::ClearPropellantResources() const {
  VesselRecord* r = Self(this, "ClearPropellantResources");
  if (!r) return;
  // Thrusters keep the tank handles they were given; only the tank list, its generation and the
  // default change.
  r->propellants.clear();
  ++r->propellantGen;
  r->defaultPropellant = nullptr;
}

void VESSEL::SetDefaultPropellantResource(PROPELLANT_HANDLE ph) const {
  VesselRecord* r = Self(this, "SetDefaultPropellantResource");
  // An unresolved handle leaves the default unchanged.
  if (r && World::Current().Propellant(ph, "SetDefaultPropellantResource")) r->defaultPropellant = ph;
}

double VESSEL::GetPropellantMass(PROPELLANT_HANDLE ph) const {
  varn::PropellantEntry* tank = World::Current().Propellant(ph, "GetPropellantMass");
  return tank ? tank->mass : 0;
}

double VESSEL::GetPropellantMaxMass(PROPELLANT_HANDLE ph) const {
  varn::PropellantEntry* tank = World::Current().Propellant(ph, "GetPropellantMaxMass");
  return tank ? tank->maxMass : 0;
}

THRUSTER_HANDLE VESSEL::CreateThruster(const VECTOR3& pos, const VECTOR3& dir, double maxth0, PROPELLANT_HANDLE hp,
                                       double isp0, double isp_ref, double p_ref) const {
  VesselRecord* r = Self(this, "CreateThruster");
  if (!r) return nullptr;
  // A null tank is allowed and creates a thruster without one. A non-null handle must resolve, or
  // nothing is created.
  if (hp && !World::Current().Propellant(hp, "CreateThruster")) return nullptr;
  ThrusterEntry thruster;
  thruster.pos = pos, thruster.dir = dir;
  thruster.maxThrust = maxth0, thruster.tank = hp;
  thruster.isp = isp0, thruster.ispRef = isp_ref, thruster.pRef = p_ref;
  r->thrusters.push_back(thruster);
  // A thruster whose Isp IspGivesThrust rejects is still created, with a warning only the first
  // time for this vessel.
  if (!varn::IspGivesThrust(isp0) && FirstNoThrust(*r))
    World::Current().Warn("vessel '%s': thruster %zu has Isp %g: it gives no thrust", r->name.c_str(),
                          r->thrusters.size() - 1, isp0);
  return World::Current().SubHandle<THRUSTER_HANDLE>(*r, r->thrusterGen, r->thrusters.size() - 1);
}

void VESSEL::ClearThrusterDefinitions() const {
  VesselRecord* r = Self(this, "ClearThrusterDefinitions");
  if (!r) return;
  // Groups, exhausts and streams name thrusters, so they are cleared with them, while tanks and
  // airfoils stay. Both generations go up, so thruster and group handles taken before differ from
  // those given later.
  r->thrusters.clear();
  r->groups.clear();
  r->exhausts.clear();
  r->streams.clear();
  ++r->thrusterGen;
  ++r->groupGen;
}

void VESSEL::SetThrusterLevel(THRUSTER_HANDLE th, double level) const {
  // The level is clamped into 0..1: 1.3 is stored as 1 and -0.2 as 0.
  if (ThrusterEntry* thruster = World::Current().Thruster(th, "SetThrusterLevel"))
    thruster->level = level < 0 ? 0 : (level > 1 ? 1 : level);
}

double VESSEL::GetThrusterLevel(THRUSTER_HANDLE th) const {
  ThrusterEntry* thruster = World::Current().Thruster(th, "GetThrusterLevel");
  return thruster ? thruster->level : 0;
}

THGROUP_HANDLE VESSEL::CreateThrusterGroup(THRUSTER_HANDLE* th, int nth, THGROUP_TYPE type) const {
  World& world = World::Current();
  VesselRecord* r = Self(this, "CreateThrusterGroup");
  if (!r) return nullptr;
  ThrusterGroupEntry group;
  group.type = type;
  // Every handle must resolve and belong to this vessel. The first one that fails returns null
  // before anything changes.
  for (int i = 0; i < nth; ++i) {
    VesselRecord* owner = nullptr;
    if (!world.Thruster(th[i], "CreateThrusterGroup", &owner)) return nullptr;
    if (owner != r) {
      world.Report("CreateThrusterGroup: vessel '%s' gave another vessel's thruster", r->name.c_str());
      return nullptr;
    }
    group.thrusters.push_back(th[i]);
  }
  // A second group of a standard type replaces the first; user groups add up.
  if (type != THGROUP_USER) {
    // The old group is marked dead only after every thruster has passed, so a rejected call keeps
    // it. Its entry stays in the list, which keeps the indices, and so the handles, of later
    // groups.
    if (ThrusterGroupEntry* old = GroupOfType(*r, type)) old->alive = false;
  }
  r->groups.push_back(group);
  return world.SubHandle<THGROUP_HANDLE>(*r, r->groupGen, r->groups.size() - 1);
}

bool VESSEL::DelThrusterGroup(THGROUP_HANDLE thg, bool delth) const {
  World& world = World::Current();
  VesselRecord* r = nullptr;
  // Group also gives back the owning vessel's record, whose lists the loop below edits.
  ThrusterGroupEntry* group = world.Group(thg, "DelThrusterGroup", &r);
  if (!group) return false;
  group->alive = false;
  // Without delth only the group dies: its thrusters keep working and stay in any other groups.
  if (!delth) return true;
  // The thrusters go with their exhausts and streams and leave every other group; their
  // places stay, so that the handles of the others keep their meaning.
  for (THRUSTER_HANDLE th : group->thrusters) {
    ThrusterEntry* thruster = world.Thruster(th, "DelThrusterGroup");
    if (!thruster) continue;
    thruster->alive = false;
    thruster->level = 0;
    // The generic lambda matches both exhaust and stream entries by their thruster handle.
    auto uses = [th](const auto& entry) { return entry.thruster == th; };
    r->exhausts.erase(std::remove_if(r->exhausts.begin(), r->exhausts.end(), uses), r->exhausts.end());
    r->streams.erase(std::remove_if(r->streams.begin(), r->streams.end(), uses), r->streams.end());
    for (ThrusterGroupEntry& other : r->groups) {
      // The deleted group's own list is the one being walked, so erasing from it would break the
      // loop, and the group is dead anyway.
      if (&other == group) continue;
      other.thrusters.erase(std::remove(other.thrusters.begin(), other.thrusters.end(), th), other.thrusters.end());
    }
  }
  return true;
}

void VESSEL::SetThrusterGroupLevel(THGROUP_TYPE type, double level) const {
  VesselRecord* r = Self(this, "SetThrusterGroupLevel");
  if (!r) return;
  // With no live group of the type, the call does nothing.
  if (ThrusterGroupEntry* group = GroupOfType(*r, type)) SetGroupLevel(*group, level, "SetThrusterGroupLevel");
}

void VESSEL::SetThrusterGroupLevel(THGROUP_HANDLE thg, double level) const {
  if (ThrusterGroupEntry* group = World::Current().Group(thg, "SetThrusterGroupLevel"))
    SetGroupLevel(*group, level, "SetThrusterGroupLevel");
}

double VESSEL::GetThrusterGroupLevel(THGROUP_TYPE type) const {
  VesselRecord* r = Self(this, "GetThrusterGroupLevel");
  if (!r) return 0;
  ThrusterGroupEntry* group = GroupOfType(*r, type);
  return group ? MeanLevel(*group, "GetThrusterGroupLevel") : 0;
}

double VESSEL::GetThrusterGroupLevel(THGROUP_HANDLE thg) const {
  ThrusterGroupEntry* group = World::Current().Group(thg, "GetThrusterGroupLevel");
  return group ? MeanLevel(*group, "GetThrusterGroupLevel") : 0;
}

UINT VESSEL::AddExhaust(THRUSTER_HANDLE th, double lscale, double wscale, SURFHANDLE tex) const {
  VesselRecord* owner = nullptr;
  // The exhaust joins the list of the vessel that owns the thruster, found through Thruster, which
  // need not be this one. The result is its index there, or 0 on failure.
  if (!World::Current().Thruster(th, "AddExhaust", &owner)) return 0;
  varn::ExhaustEntry exhaust;
  exhaust.thruster = th, exhaust.lscale = lscale, exhaust.wscale = wscale, exhaust.texture = tex;
  owner->exhausts.push_back(exhaust);
  return static_cast<UINT>(owner->exhausts.size() - 1);
}

UINT VESSEL::AddExhaust(THRUSTER_HANDLE th, double lscale, double wscale, const VECTOR3& pos, const VECTOR3& dir,
                        SURFHANDLE tex) const {
  VesselRecord* owner = nullptr;
  if (!World::Current().Thruster(th, "AddExhaust", &owner)) return 0;
  varn::ExhaustEntry exhaust;
  exhaust.thruster = th, exhaust.lscale = lscale, exhaust.wscale = wscale, exhaust.texture = tex;
  // ownPosition records that pos and dir were given here; the other overload leaves them at their
  // defaults.
  exhaust.ownPosition = true, exhaust.pos = pos, exhaust.dir = dir;
  owner->exhausts.push_back(exhaust);
  return static_cast<UINT>(owner->exhausts.size() - 1);
}

PSTREAM_HANDLE VESSEL::AddExhaustStream(THRUSTER_HANDLE th, PARTICLESTREAMSPEC* pss) const {
  VesselRecord* owner = nullptr;
  if (!World::Current().Thruster(th, "AddExhaustStream", &owner)) return nullptr;
  varn::StreamEntry stream;
  stream.thruster = th, stream.spec = pss;
  owner->streams.push_back(stream);
  // The handle is the stream's one-based position cast to a pointer, so the first stream gets 1
  // and null stays free to mean failure.
  return reinterpret_cast<PSTREAM_HANDLE>(owner->streams.size());
}

PSTREAM_HANDLE VESSEL::AddExhaustStream(THRUSTER_HANDLE th, const VECTOR3& pos, PARTICLESTREAMSPEC* pss) const {
  VesselRecord* owner = nullptr;
  if (!World::Current().Thruster(th, "AddExhaustStream", &owner)) return nullptr;
  varn::StreamEntry stream;
  stream.thruster = th, stream.spec = pss, stream.ownPosition = true, stream.pos = pos;
  owner->streams.push_back(stream);
  return reinterpret_cast<PSTREAM_HANDLE>(owner->streams.size());
}

// The coefficient function pointer is stored as given. The handle is again the one-based position,
// so the first airfoil is 1.
AIRFOILHANDLE VESSEL::CreateAirfoil(AIRFOIL_ORIENTATION align, const VECTOR3& ref, AirfoilCoeffFunc cf, double c,
                                    double S, double A) const {
  VesselRecord* r = Self(this, "CreateAirfoil");
  if (!r) return nullptr;
  varn::AirfoilEntry airfoil;
  airfoil.align = align, airfoil.ref = ref, airfoil.coeff = cf;
  airfoil.chord = c, airfoil.area = S, airfoil.aspect = A;
  r->airfoils.push_back(airfoil);
  return reinterpret_cast<AIRFOILHANDLE>(r->airfoils.size());
}

void VESSEL::ClearAirfoilDefinitions() const {
  // Airfoils have no generation, so numbering starts again at 1 with the next CreateAirfoil.
  if (VesselRecord* r = Self(this, "ClearAirfoilDefinitions")) r->airfoils.clear();
}
