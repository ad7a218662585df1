// VESSEL: definition setters, camera, meshes, animations and lights.
#include "finite_check.h"
#include "geometry.h"
#include "vessel_access.h"

using varn::CheckFinite;
using varn::Self;
using varn::VesselRecord;
using varn::World;

// Only the handle and flight model are kept here. Each method below finds the vessel's record
// through Self on every call, and does nothing or returns a neutral value when Self gives null.
VESSEL::VESSEL(OBJHANDLE hVessel, int fmodel) : hVessel(hVessel), flightModel(fmodel) {}
VESSEL::~VESSEL() = default;
LightEmitter::~LightEmitter() = default;
oapi::Sketchpad::~Sketchpad() = default;

// The result points into the record's own string, so it stays valid only while that record and its
// name are unchanged. Without a record the caller gets an empty string, never null.
const char* VESSEL::GetName() const {
  VesselRecord* r = Self(this, "GetName");
  return r ? r->name.c_str() : "";
}

const char* VESSEL::GetClassName() const {
  VesselRecord* r = Self(this, "GetClassName");
  return r ? r->className.c_str() : "";
}

// ---------------------------------------------------------------------------------------------
// Definition

// Setters of one number or vector, which must be finite, and of one flag.
#define DEFINE_SETTER(Name, Type, field)                                                          \
  void VESSEL::Name(Type value) const {                                                         \
    VesselRecord* r = Self(this, #Name);                                                        \
    if (r && CheckFinite(r, #Name, {{#field, value}})) r->field = value;                        \
  }
// A bool cannot be non-finite, so flag setters skip CheckFinite and store the value whenever the
// record is found.
#define DEFINE_FLAG_SETTER(Name, field) \
  void VESSEL::Name(bool value) const { \
    if (VesselRecord* r = Self(this, #Name)) r->field = value; \
  }

// Each line expands to a const method that passes the value to CheckFinite under the field's name
// and stores it only when that check passes. A rejected value leaves the previous one in place, so
// SetSize(NAN) keeps the old size.
DEFINE_SETTER(SetSize, double, size)
DEFINE_SETTER(SetEmptyMass, double, emptyMass)
DEFINE_SETTER(SetWingAspect, double, wingAspect)
DEFINE_SETTER(SetWingEffectiveness, double, wingEffectiveness)
DEFINE_SETTER(SetCrossSections, const VECTOR3&, crossSections)
DEFINE_SETTER(SetRotDrag, const VECTOR3&, rotDrag)
DEFINE_SETTER(SetPitchMomentScale, double, pitchMomentScale)
DEFINE_SETTER(SetBankMomentScale, double, bankMomentScale)
DEFINE_SETTER(SetPMI, const VECTOR3&, pmi)
DEFINE_SETTER(SetTrimScale, double, trimScale)
DEFINE_SETTER(SetCOG_elev, double, cogElevation)
DEFINE_SETTER(SetMaxWheelbrakeForce, double, maxWheelbrakeForce)
DEFINE_FLAG_SETTER(EnableTransponder, transponder)
DEFINE_FLAG_SETTER(SetEnableFocus, focusEnabled)
DEFINE_SETTER(SetCameraOffset, const VECTOR3&, cameraOffset)
DEFINE_SETTER(SetCameraDefaultDirection, const VECTOR3&, cameraDirection)
#undef DEFINE_SETTER
#undef DEFINE_FLAG_SETTER

double VESSEL::GetSize() const {
  VesselRecord* r = Self(this, "GetSize");
  return r ? r->size : 0;
}

double VESSEL::GetEmptyMass() const {
  VesselRecord* r = Self(this, "GetEmptyMass");
  return r ? r->emptyMass : 0;
}

// The mass is summed at each call from the empty mass and every tank's current mass: an empty mass
// of 1000 with tanks of 200 and 50 gives 1250. An empty tank list leaves only the empty mass.
double VESSEL::GetMass() const {
  VesselRecord* r = Self(this, "GetMass");
  if (!r) return 0;
  double mass = r->emptyMass;
  for (const auto& tank : r->propellants) mass += tank.mass;
  return mass;
}

// All four coefficients are checked together before any is stored, so one non-finite value leaves
// the whole set as it was. cw keeps them in the order z positive, z negative, x, y.
void VESSEL::SetCW(double cw_z_pos, double cw_z_neg, double cw_x, double cw_y) const {
  VesselRecord* r = Self(this, "SetCW");
  if (r && CheckFinite(r, "SetCW", {{"cw_z_pos", cw_z_pos}, {"cw_z_neg", cw_z_neg}, {"cw_x", cw_x}, {"cw_y", cw_y}})) {
    r->cw[0] = cw_z_pos, r->cw[1] = cw_z_neg, r->cw[2] = cw_x, r->cw[3] = cw_y;
  }
}

void VESSEL::SetSurfaceFrictionCoeff(double mu_lng, double mu_lat) const {
  VesselRecord* r = Self(this, "SetSurfaceFrictionCoeff");
  if (r && CheckFinite(r, "SetSurfaceFrictionCoeff", {{"mu_lng", mu_lng}, {"mu_lat", mu_lat}}))
    r->frictionLng = mu_lng, r->frictionLat = mu_lat;
}

// Each point gets zero stiffness, damping and both friction numbers, and the list overload then
// does the checks and the storing.
void VESSEL::SetTouchdownPoints(const VECTOR3& pt1, const VECTOR3& pt2, const VECTOR3& pt3) const {
  const TOUCHDOWNVTX points[3] = {{pt1, 0, 0, 0, 0}, {pt2, 0, 0, 0, 0}, {pt3, 0, 0, 0, 0}};
  SetTouchdownPoints(points, 3);
}

void VESSEL::SetTouchdownPoints(const TOUCHDOWNVTX* tdvtx, DWORD ntdvtx) const {
  VesselRecord* r = Self(this, "SetTouchdownPoints");
  if (!r) return;
  // Fewer than three points, or a null list, are reported and leave the previous points in place.
  if (!tdvtx || ntdvtx < 3) {
    World::Current().Report("SetTouchdownPoints: vessel '%s' gave %u points; at least 3 are needed", r->name.c_str(),
                            static_cast<unsigned>(ntdvtx));
    return;
  }
  // Every point is checked before any is stored: with five points and a NaN damping in the fourth,
  // none of the five is kept and the old set stays.
  for (DWORD k = 0; k < ntdvtx; ++k) {
    const TOUCHDOWNVTX& point = tdvtx[k];
    if (!CheckFinite(r, "SetTouchdownPoints", {{"pos", point.pos}, {"stiffness", point.stiffness},
                                               {"damping", point.damping}, {"mu", point.mu}, {"mu_lng", point.mu_lng}}))
      return;
  }
  r->touchdown.assign(tdvtx, tdvtx + ntdvtx);  // same count every call: no allocation after the first
  // A landed vessel stands on its new points at once.
  if (r->landed) varn::PlaceLanded(*r);
}

// hasDock turns true only once all three vectors pass the check, so a rejected call leaves both
// the flag and the old parameters unchanged.
void VESSEL::SetDockParams(const VECTOR3& pos, const VECTOR3& dir, const VECTOR3& rot) const {
  VesselRecord* r = Self(this, "SetDockParams");
  if (r && CheckFinite(r, "SetDockParams", {{"pos", pos}, {"dir", dir}, {"rot", rot}})) {
    r->hasDock = true;
    r->dockPos = pos, r->dockDir = dir, r->dockRot = rot;
  }
}

// Shifts add up rather than replace: two calls with (1,0,0) leave a total shift of (2,0,0).
void VESSEL::ShiftCentreOfMass(const VECTOR3& shift) {
  VesselRecord* r = Self(this, "ShiftCentreOfMass");
  if (r && CheckFinite(r, "ShiftCentreOfMass", {{"shift", shift}})) r->centreOfMassShift += shift;
}

// ---------------------------------------------------------------------------------------------
// Camera

void VESSEL::GetCameraOffset(VECTOR3& co) const {
  VesselRecord* r = Self(this, "GetCameraOffset");
  co = r ? r->cameraOffset : _V(0, 0, 0);
}

void VESSEL::GetCameraDefaultDirection(VECTOR3& cd) const {
  VesselRecord* r = Self(this, "GetCameraDefaultDirection");
  cd = r ? r->cameraDirection : _V(0, 0, 1);
}

void VESSEL::SetCameraRotationRange(double left, double right, double up, double down) const {
  VesselRecord* r = Self(this, "SetCameraRotationRange");
  if (r && CheckFinite(r, "SetCameraRotationRange", {{"left", left}, {"right", right}, {"up", up}, {"down", down}})) {
    r->cameraRange[0] = left, r->cameraRange[1] = right, r->cameraRange[2] = up, r->cameraRange[3] = down;
  }
}

// ---------------------------------------------------------------------------------------------
// Meshes

UINT VESSEL::AddMesh(MESHHANDLE hMesh, const VECTOR3* ofs) const {
  // A null ofs is allowed and keeps the entry's default offset, while a given one must be finite.
  // The result is the new mesh's position in the list, so the third mesh added gets 2.
  VesselRecord* r = Self(this, "AddMesh");
  if (!r || (ofs && !CheckFinite(r, "AddMesh", {{"ofs", *ofs}}))) return 0;
  varn::MeshEntry mesh;
  mesh.hMesh = hMesh;
  const std::string* name = World::Current().MeshName(hMesh);
  mesh.name = name ? *name : "";
  if (ofs) mesh.offset = *ofs;
  r->meshes.push_back(mesh);
  return static_cast<UINT>(r->meshes.size() - 1);
}

UINT VESSEL::AddMesh(const char* meshname, const VECTOR3* ofs) const {
  return AddMesh(oapiLoadMeshGlobal(meshname), ofs);
}

// The offset is added to the mesh's current one, so shifts add up. An index past the list returns
// false without a report.
bool VESSEL::ShiftMesh(UINT idx, const VECTOR3& ofs) const {
  VesselRecord* r = Self(this, "ShiftMesh");
  if (!r || idx >= r->meshes.size() || !CheckFinite(r, "ShiftMesh", {{"ofs", ofs}})) return false;
  r->meshes[idx].offset += ofs;
  return true;
}

bool VESSEL::SetMeshVisibilityMode(UINT idx, WORD mode) const {
  VesselRecord* r = Self(this, "SetMeshVisibilityMode");
  if (!r || idx >= r->meshes.size()) return false;
  r->meshes[idx].visibility = mode;
  return true;
}

// After a clear, mesh indices start again at 0 and meshGen is one higher. Unless retain_anim is
// set, animations and their components go too, so animation indices also restart at 0.
void VESSEL::ClearMeshes(bool retain_anim) const {
  VesselRecord* r = Self(this, "ClearMeshes");
  if (!r) return;
  r->meshes.clear();
  ++r->meshGen;
  if (!retain_anim) {
    r->animations.clear();
    r->components.clear();
  }
}

UINT VESSEL::GetMeshCount() const {
  VesselRecord* r = Self(this, "GetMeshCount");
  return r ? static_cast<UINT>(r->meshes.size()) : 0;
}

// ---------------------------------------------------------------------------------------------
// Animations

namespace {
// The numbers of a mesh group transform, which the module keeps and the host reads at every state.
bool FiniteTransform(const VesselRecord& r, const MGROUP_TRANSFORM& transform) {
  const char* call = "AddAnimationComponent";
  // Each case casts to the class its type names and checks only the numbers that class adds.
  // Failures are reported under the name of AddAnimationComponent, which calls this.
  switch (transform.type) {
    case MGROUP_TRANSFORM::ROTATE: {
      const auto& rotate = static_cast<const MGROUP_ROTATE&>(transform);
      const double angle = rotate.angle;
      return CheckFinite(&r, call,
                         {{"rotation ref", rotate.ref}, {"rotation axis", rotate.axis}, {"rotation angle", angle}});
    }
    case MGROUP_TRANSFORM::TRANSLATE:
      return CheckFinite(&r, call, {{"translation shift", static_cast<const MGROUP_TRANSLATE&>(transform).shift}});
    case MGROUP_TRANSFORM::SCALE: {
      const auto& scale = static_cast<const MGROUP_SCALE&>(transform);
      return CheckFinite(&r, call, {{"scale ref", scale.ref}, {"scale", scale.scale}});
    }
    // NUL has no numbers, and a type value outside the four cases also falls through to true.
    case MGROUP_TRANSFORM::NUL:
      break;
  }
  return true;
}
}  // namespace

UINT VESSEL::CreateAnimation(double initial_state) const {
  VesselRecord* r = Self(this, "CreateAnimation");
  if (!r || !CheckFinite(r, "CreateAnimation", {{"initial_state", initial_state}})) return 0;
  varn::AnimationEntry animation;
  animation.defaultState = animation.state = initial_state;
  r->animations.push_back(animation);
  return static_cast<UINT>(r->animations.size() - 1);
}

ANIMATIONCOMPONENT_HANDLE VESSEL::AddAnimationComponent(UINT anim, double state0, double state1,
                                                        MGROUP_TRANSFORM* trans,
                                                        ANIMATIONCOMPONENT_HANDLE parent) const {
  World& world = World::Current();
  VesselRecord* r = Self(this, "AddAnimationComponent");
  if (!r) return nullptr;
  // An out-of-range animation index and a null transform are both reported, and the message names
  // which one. When both hold, the message names the transform.
  if (anim >= r->animations.size() || !trans) {
    world.Report("AddAnimationComponent: vessel '%s' gave %s", r->name.c_str(),
                 trans ? "an animation it did not create" : "no transform");
    return nullptr;
  }
  if (!CheckFinite(r, "AddAnimationComponent", {{"state0", state0}, {"state1", state1}}) ||
      !FiniteTransform(*r, *trans))
    return nullptr;
  varn::AnimationComponent component;
  component.animation = anim;
  component.state0 = state0;
  component.state1 = state1;
  // Only the pointer is stored: the transform object stays the caller's and must outlive the
  // component, and any later change to its numbers is seen without another check.
  component.transform = trans;
  // Component handles carry a one-based index, so the first component's handle has index 1. A
  // parent handle must unpack, name this vessel's slot and have an index from 1 to the current
  // count. Index 1 then becomes parent 0.
  if (parent) {
    varn::HandleParts parts;
    if (!varn::UnpackHandle(parent, parts) || parts.slot != r->slot || parts.index == 0 ||
        parts.index > r->components.size()) {
      world.Report("AddAnimationComponent: vessel '%s' gave a parent component that is not its own", r->name.c_str());
      return nullptr;
    }
    component.parent = static_cast<int>(parts.index - 1);
  }
  r->components.push_back(component);
  r->animations[anim].components.push_back(static_cast<int>(r->components.size() - 1));
  // The index given is the count after the push, which is this component's one-based number, with
  // generation 0.
  return world.SubHandle<ANIMATIONCOMPONENT_HANDLE>(*r, 0, r->components.size());
}

// Any finite state is stored without clamping to a range. A bad index is reported.
bool VESSEL::SetAnimation(UINT anim, double state) const {
  VesselRecord* r = Self(this, "SetAnimation");
  if (!r) return false;
  if (anim >= r->animations.size()) {
    World::Current().Report("SetAnimation: vessel '%s' has no animation %u", r->name.c_str(), anim);
    return false;
  }
  if (!CheckFinite(r, "SetAnimation", {{"state", state}})) return false;
  r->animations[anim].state = state;
  return true;
}

// A missing record or a bad index returns 0 without a report, unlike SetAnimation, which reports a
// bad index.
double VESSEL::GetAnimation(UINT anim) const {
  VesselRecord* r = Self(this, "GetAnimation");
  if (!r || anim >= r->animations.size()) return 0;
  return r->animations[anim].state;
}

// ---------------------------------------------------------------------------------------------
// Lights

LightEmitter* VESSEL::AddSpotLight(const VECTOR3& pos, const VECTOR3& dir, double range, double att0, double att1,
                                   double att2, double umbra, double penumbra, const COLOUR4& diffuse,
                                   const COLOUR4& specular, const COLOUR4& ambient) const {
  VesselRecord* r = Self(this, "AddSpotLight");
  if (!r || !CheckFinite(r, "AddSpotLight", {{"pos", pos}, {"dir", dir}, {"range", range}, {"att0", att0},
                                             {"att1", att1}, {"att2", att2}, {"umbra", umbra}, {"penumbra", penumbra}}))
    return nullptr;
  auto light = std::make_unique<varn::SpotLight>();
  light->pos = pos, light->dir = dir, light->range = range;
  light->att0 = att0, light->att1 = att1, light->att2 = att2;
  light->umbra = umbra, light->penumbra = penumbra;
  light->diffuse = diffuse, light->specular = specular, light->ambient = ambient;
  // The record owns the light through a unique_ptr, so the returned pointer stays valid when the
  // list grows and lasts as long as the entry in the record.
  r->lights.push_back(std::move(light));
  return r->lights.back().get();
}

// Only the pointer is kept, so the spec and the position and colour it points to remain the
// caller's. The finiteness check sees their values at this call only.
void VESSEL::AddBeacon(BEACONLIGHTSPEC* bs) {
  VesselRecord* r = Self(this, "AddBeacon");
  if (!r) return;
  if (!bs || !bs->pos || !bs->col) {
    World::Current().Report("AddBeacon: vessel '%s' gave a beacon without its record, position or colour",
                            r->name.c_str());
    return;
  }
  if (!CheckFinite(r, "AddBeacon", {{"pos", *bs->pos}, {"col", *bs->col}, {"size", bs->size}, {"falloff", bs->falloff},
                                    {"period", bs->period}, {"duration", bs->duration}, {"tofs", bs->tofs}}))
    return;
  r->beacons.push_back(bs);
}
