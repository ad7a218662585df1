// The host's global functions: objects and vessels, resources, time and the camera.
#include "geometry.h"
#include "text.h"
#include "world.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using varn::VesselRecord;
using varn::World;

// A null name gives a null handle, as does a name that matches no vessel.
OBJHANDLE oapiGetObjectByName(const char* name) {
  VesselRecord* r = name ? World::Current().VesselByName(name) : nullptr;
  return r ? World::Current().HandleOf(*r) : nullptr;
}

bool oapiIsVessel(OBJHANDLE hObj) { return World::Current().Vessel(hObj) != nullptr; }

OBJHANDLE oapiGetVesselByName(const char* name) { return oapiGetObjectByName(name); }

// Only vessels not marked deleted are counted, in world order. For example, with the order A, B
// (deleted), C, index 1 gives C.
OBJHANDLE oapiGetVesselByIndex(int index) {
  World& world = World::Current();
  if (index < 0) return nullptr;
  int live = 0;
  for (std::uint32_t slot : world.order) {
    VesselRecord& r = *world.slots[slot].record;
    if (r.deleted) continue;
    if (live++ == index) return world.HandleOf(r);
  }
  return nullptr;
}

// The same counting rule as oapiGetVesselByIndex, so indices 0 to count − 1 each give a vessel.
DWORD oapiGetVesselCount() {
  World& world = World::Current();
  DWORD count = 0;
  for (std::uint32_t slot : world.order) count += world.slots[slot].record->deleted ? 0 : 1;
  return count;
}

VESSEL* oapiGetVesselInterface(OBJHANDLE hVessel) {
  VesselRecord* r = World::Current().Vessel(hVessel);
  return r ? r->object : nullptr;
}

OBJHANDLE oapiGetFocusObject() {
  World& world = World::Current();
  // With no focus set, the focus index is not read.
  if (!world.hasFocus) return nullptr;
  return world.HandleOf(*world.slots[world.focus].record);
}

// Flag word 0 of the status record: bit 0 keeps the new vessel's own propellant levels instead
// of `fuel`, bit 1 its own thruster levels instead of `eng_main` and `eng_hovr`.
const DWORD kKeepPropellant = 1;
const DWORD kKeepThrusterLevels = 2;

// Checks run in order, and the first failure gives the reason. Only a name a scenario can hold
// that no vessel uses yet reaches CreateVessel, which may refuse too and fill in why.
OBJHANDLE oapiCreateVessel(const char* name, const char* classname, const VESSELSTATUS& status) {
  World& world = World::Current();
  const std::string vesselName = name ? name : "", className = classname ? classname : "";
  std::string why;
  VesselRecord* r = nullptr;
  if (vesselName.empty()) {
    why = "the name is empty";
  } else if (className.empty()) {
    why = "the class name is empty";
  } else if (!varn::IsScenarioName(vesselName)) {
    why = "it is not a name a scenario can hold";
  } else if (world.VesselByName(vesselName)) {
    why = "a vessel of that name exists already";
  } else {
    r = world.CreateVessel(vesselName, className, why);
  }
  if (!r) {
    // Refused: the creator gets null and the run goes on.
    const VesselRecord* by = world.Vessel(world.caller);
    // The creator's name is added only when a vessel's callback is running. For example: "vessel
    // 'T' could not create vessel 'X' of class 'Y': a vessel of that name exists already".
    world.Warn("%s%s%scould not create vessel '%s' of class '%s': %s", by ? "vessel '" : "",
               by ? by->name.c_str() : "", by ? "' " : "", vesselName.c_str(), className.c_str(), why.c_str());
    world.RecordEvent("refused", vesselName, className);
    return nullptr;
  }
  r->landed = false;
  r->rpos = status.rpos;
  r->rvel = status.rvel;
  r->vrot = status.vrot;
  // The status gives the attitude as Euler angles, which are turned into a rotation matrix here.
  r->rot = varn::RotationFromEuler(status.arot);
  varn::SurfaceCoordinates(r->rpos, r->lon, r->lat, r->altitude);
  // Status 1 means landed: a heading is derived and the vessel is placed on the surface.
  if (status.status == 1) {
    r->heading = varn::LandingHeading(*r);
    varn::PlaceLanded(*r);
  }
  // Without the keep flag, fuel is clamped to [0, 1] and scaled by the tank's maximum. For
  // example, 1.5 fills the tank and −0.2 empties it.
  if (!(status.flag[0] & kKeepPropellant) && r->defaultPropellant) {
    if (varn::PropellantEntry* tank = world.Propellant(r->defaultPropellant, "oapiCreateVessel"))
      tank->mass = std::max(0.0, std::min(1.0, status.fuel)) * tank->maxMass;
  }
  if (!(status.flag[0] & kKeepThrusterLevels)) {
    // The levels go through the vessel's own interface, so they get the same checks as a module's
    // calls.
    r->object->SetThrusterGroupLevel(THGROUP_MAIN, status.eng_main);
    r->object->SetThrusterGroupLevel(THGROUP_HOVER, status.eng_hovr);
  }
  // A created vessel has no scenario block to read.
  world.Advance(*r, varn::Lifecycle::Defined, varn::Lifecycle::Loaded, "creation");
  {
    // The callback runs inside a scope tied to the new vessel's record for the duration of
    // clbkPostCreation.
    World::CallbackScope scope(world, *r);
    static_cast<VESSEL2*>(r->object)->clbkPostCreation();
  }
  world.Advance(*r, varn::Lifecycle::Loaded, varn::Lifecycle::Running, "clbkPostCreation");
  world.RecordEvent("created", r->name, r->className);
  return world.HandleOf(*r);
}

// The second argument is ignored.
bool oapiDeleteVessel(OBJHANDLE hVessel, OBJHANDLE) {
  World& world = World::Current();
  VesselRecord* r = world.Vessel(hVessel);
  if (!r) return false;
  world.DeleteVessel(*r);
  world.RecordEvent("deleted", r->name, r->className);
  return true;
}

MESHHANDLE oapiLoadMeshGlobal(const char* fname) { return World::Current().LoadMesh(fname ? fname : ""); }

// The handle is the name's 1-based position in textureNames, so it is never null; each call
// appends, even for a repeated name. For example, the first texture registered gets handle 1.
SURFHANDLE oapiRegisterExhaustTexture(const char* name) {
  World& world = World::Current();
  world.textureNames.emplace_back(name ? name : "");
  return reinterpret_cast<SURFHANDLE>(world.textureNames.size());
}

double oapiGetSimTime() { return World::Current().simTime; }
double oapiGetSimStep() { return World::Current().simStep; }
double oapiGetTimeAcceleration() { return World::Current().timeAcceleration; }

void oapiSetTimeAcceleration(double warp) {
  // Into the host's range; a factor that is not a number changes nothing.
  if (std::isnan(warp)) return;
  World& world = World::Current();
  // The requested factor is clamped to the host's minimum and maximum before it is applied.
  world.requestedAcceleration = std::min(std::max(warp, varn::kMinTimeAcceleration), varn::kMaxTimeAcceleration);
  // The change is the calling vessel's, or the script's outside callbacks.
  const VesselRecord* by = world.Vessel(world.caller);
  // Outside callbacks, "-" stands in the name field and the class is left empty.
  world.ApplyTimeAcceleration(by ? by->name : "-", by ? by->className : "");
}

int oapiGetOrbiterVersion() { return World::Current().options.hostBuild; }

char* oapiDebugString() { return World::Current().debugString; }

// The induced drag coefficient is cl²/(π·A·e). For example, cl 0.5, A 8 and e 1 give 0.25/25.13 ≈
// 0.00995.
double oapiGetInducedDrag(double cl, double A, double e) { return cl * cl / (M_PI * A * e); }

void oapiCameraSetCockpitDir(double polar, double azimuth, bool transition) {
  // The transition flag is kept as the third component, 1 or 0.
  World::Current().cockpitDirection = _V(polar, azimuth, transition ? 1 : 0);
}

// The virtual cockpit's displays belong to the vessel whose callback registers them.
void oapiVCRegisterHUD(const VCHUDSPEC* spec) {
  World& world = World::Current();
  VesselRecord* r = world.Vessel(world.caller);
  if (!r) return;
  // A null spec removes the HUD.
  r->vc.hasHud = spec != nullptr;
  if (spec) r->vc.hud = *spec;
}

// The MFD list is keyed by MFD index: a spec for a known index replaces it, a null spec removes
// it, and a new index is appended. The loop returns at once after erase, so the invalidated
// iterator is never advanced.
void oapiVCRegisterMFD(int mfd, const VCMFDSPEC* spec) {
  World& world = World::Current();
  VesselRecord* r = world.Vessel(world.caller);
  if (!r) return;
  auto& mfds = r->vc.mfds;
  for (auto it = mfds.begin(); it != mfds.end(); ++it) {
    if (it->first != mfd) continue;
    if (spec) it->second = *spec;
    else mfds.erase(it);
    return;
  }
  if (spec) mfds.emplace_back(mfd, *spec);
}

// Expects a month abbreviation in the first three characters, then the day and the year, and
// returns year·10000 + month·100 + day.
int Date2Int(const char* date) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (!date) return 0;
  int month = 0;
  for (int i = 0; i < 12; ++i)
    if (std::strncmp(date, kMonths[i], 3) == 0) month = i + 1;
  int day = 0, year = 0;
  // 0 is returned for an unknown month or when the two numbers cannot be read.
  if (month == 0 || std::sscanf(date + 3, "%d %d", &day, &year) != 2) return 0;
  return year * 10000 + month * 100 + day;
}
