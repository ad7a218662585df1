// The dump: the host's record of every vessel as JSON.
#include "geometry.h"
#include "json_writer.h"
#include "loaded_library.h"
#include "navmode.h"
#include "simulation.h"
#include "world.h"

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace varn {

namespace {

// Radians per degree, so dividing a radian value by it gives degrees; for example, M_PI / 2
// divided by kDegree gives 90.
const double kDegree = M_PI / 180.0;

// Writes the "status" object. Every angle is stored in radians and written in degrees. Positions,
// velocities and altitude are written as stored.
void DumpStatus(JsonWriter& json, const VesselRecord& r) {
  json.Key("status").BeginObject();
  json.Key("landed").Bool(r.landed);
  json.Key("lon").Number(r.lon / kDegree);
  json.Key("lat").Number(r.lat / kDegree);
  // A landed vessel's heading is where it stands; a flying one's is where its nose points now.
  json.Key("heading").Number((r.landed ? r.heading : HeadingOf(r.rot, r.lon, r.lat)) / kDegree);
  json.Key("altitude").Number(r.altitude);
  json.Key("rpos").Vector(r.rpos);
  json.Key("rvel").Vector(r.rvel);
  // The Euler angles derived from the rotation are divided as a whole vector, so each of the three
  // components comes out in degrees.
  json.Key("arot").Vector(EulerFromRotation(r.rot) / kDegree);
  json.Key("vrot").Vector(r.vrot / kDegree);
  // Airspeed is the length of the relative velocity; for example, rvel (3, 4, 0) gives 5.
  json.Key("airspeed").Number(length(r.rvel));
  json.Key("groundAltitude").Number(r.altitude);  // the planet is smooth: the ground is the mean radius
  json.Key("navmodes").BeginArray();
  // Modes are numbered from 1, not 0. Each mode whose bit is set adds its name, so the names
  // always appear in ascending mode order.
  for (int mode = 1; mode <= kNavmodeCount; ++mode)
    if (r.navmodes & NavmodeBit(mode)) json.String(NavmodeName(mode));
  json.EndArray();
  // The key is left out entirely, rather than written as null, unless the hold-altitude bit is
  // set.
  if (r.navmodes & NavmodeBit(NAVMODE_HOLDALT)) json.Key("holdAltitude").Number(r.holdAltitude);
  json.EndObject();
}

// Writes count doubles under key as one array. The caller must supply at least count values, and
// any value that is not finite comes out as null through Number.
void Numbers(JsonWriter& json, const char* key, const double* values, int count) {
  json.Key(key).BeginArray();
  for (int k = 0; k < count; ++k) json.Number(values[k]);
  json.EndArray();
}

// Index of a sub-object handle, or null when it has none.
void Index(JsonWriter& json, const void* handle) {
  HandleParts parts;
  // The null test comes first, so UnpackHandle is never given a null handle. A handle it cannot
  // unpack is also written as null.
  if (handle && UnpackHandle(handle, parts)) json.Int(parts.index);
  else json.Null();
}

void Texture(JsonWriter& json, const World& world, SURFHANDLE texture) {
  // The texture handle's pointer value is used as a 1-based index into the world's texture names.
  // For example, 3 gives textureNames[2], while 0 or anything past the end gives null.
  const auto index = reinterpret_cast<std::uintptr_t>(texture);
  if (index == 0 || index > world.textureNames.size()) json.Null();
  else json.String(world.textureNames[index - 1]);
}

// What the vessel told the host about its shape in the air and its handling.
void DumpFlightDefinition(JsonWriter& json, const VesselRecord& r) {
  // The four cw values are copied in array order.
  Numbers(json, "cw", r.cw, 4);
  json.Key("crossSections").Vector(r.crossSections);
  json.Key("rotDrag").Vector(r.rotDrag);
  json.Key("pmi").Vector(r.pmi);
  json.Key("wingAspect").Number(r.wingAspect);
  json.Key("wingEffectiveness").Number(r.wingEffectiveness);
  json.Key("pitchMomentScale").Number(r.pitchMomentScale);
  json.Key("bankMomentScale").Number(r.bankMomentScale);
  json.Key("trimScale").Number(r.trimScale);
  json.Key("cogElevation").Number(r.cogElevation);
  // The two friction values are gathered into one array, frictionLng first and frictionLat second.
  const double friction[2] = {r.frictionLng, r.frictionLat};
  Numbers(json, "friction", friction, 2);
  // The key is written before the branch, so its value is either the dock object or null. The
  // writer's after-key flag keeps either one from being preceded by a comma.
  json.Key("dock");
  if (r.hasDock) {
    json.BeginObject();
    json.Key("pos").Vector(r.dockPos);
    json.Key("dir").Vector(r.dockDir);
    json.Key("rot").Vector(r.dockRot);
    json.EndObject();
  } else {
    json.Null();
  }
  json.Key("centreOfMassShift").Vector(r.centreOfMassShift);
  json.Key("focusEnabled").Bool(r.focusEnabled);
  json.Key("transponder").Bool(r.transponder);
  Numbers(json, "cameraRange", r.cameraRange, 4);
  json.Key("airfoils").BeginArray();
  for (const auto& airfoil : r.airfoils) {
    json.BeginObject();
    json.Key("orientation").Int(airfoil.align);
    json.Key("ref").Vector(airfoil.ref);
    json.Key("chord").Number(airfoil.chord);
    json.Key("area").Number(airfoil.area);
    json.Key("aspect").Number(airfoil.aspect);
    json.EndObject();
  }
  json.EndArray();
}

void DumpVirtualCockpit(JsonWriter& json, const VesselRecord& r) {
  // The hud entry is null when the vessel has none. Each MFD entry pairs the MFD number from
  // mfd.first with its mesh and group.
  json.Key("vc").BeginObject();
  json.Key("hud");
  if (r.vc.hasHud) {
    json.BeginObject();
    json.Key("mesh").Int(r.vc.hud.nmesh);
    json.Key("group").Int(r.vc.hud.ngroup);
    json.Key("centre").Vector(r.vc.hud.hudcnt);
    json.Key("size").Number(r.vc.hud.size);
    json.EndObject();
  } else {
    json.Null();
  }
  json.Key("mfds").BeginArray();
  for (const auto& mfd : r.vc.mfds) {
    json.BeginObject();
    json.Key("mfd").Int(mfd.first);
    json.Key("mesh").Int(mfd.second.nmesh);
    json.Key("group").Int(mfd.second.ngroup);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

void DumpMeshesAndAnimations(JsonWriter& json, const VesselRecord& r) {
  json.Key("meshes").BeginArray();
  for (const auto& mesh : r.meshes) {
    json.BeginObject();
    json.Key("name").String(mesh.name);
    json.Key("visibility").Int(mesh.visibility);
    json.Key("offset").Vector(mesh.offset);
    json.EndObject();
  }
  json.EndArray();
  json.Key("animations").BeginArray();
  // Names are matched to animations by position, and the name list may be shorter than the
  // animation list.
  for (size_t k = 0; k < r.animations.size(); ++k) {
    const AnimationEntry& animation = r.animations[k];
    json.BeginObject();
    json.Key("name");  // null where the class file names no animation k
    if (k < r.animationNames.size()) json.String(r.animationNames[k]);
    else json.Null();
    json.Key("state").Number(animation.state);
    // Only the number of components is written, not the components themselves.
    json.Key("components").Int(static_cast<long long>(animation.components.size()));
    json.EndObject();
  }
  json.EndArray();
}

void DumpAttachments(JsonWriter& json, World& world, const VesselRecord& r) {
  json.Key("attachments").BeginArray();
  for (const auto& point : r.attachments) {
    json.BeginObject();
    json.Key("id").String(point.id);
    json.Key("toParent").Bool(point.toParent);
    json.Key("pos").Vector(point.pos);
    json.Key("dir").Vector(point.dir);
    json.Key("rot").Vector(point.rot);
    json.Key("attached");
    // The attached vessel is looked up through the world by point.other. Null is written when the
    // lookup finds no vessel.
    if (const VesselRecord* other = world.Vessel(point.other)) json.String(other->name);
    else json.Null();
    json.EndObject();
  }
  json.EndArray();
}

void DumpLights(JsonWriter& json, const VesselRecord& r) {
  json.Key("lights").BeginArray();
  for (const auto& light : r.lights) {
    json.BeginObject();
    // Lights are held by pointer, and their active flag is read through IsActive.
    json.Key("active").Bool(light->IsActive());
    json.Key("pos").Vector(light->pos);
    json.Key("dir").Vector(light->dir);
    json.Key("range").Number(light->range);
    json.EndObject();
  }
  json.EndArray();
  json.Key("beacons").BeginArray();
  for (const BEACONLIGHTSPEC* beacon : r.beacons) {
    json.BeginObject();
    json.Key("active").Bool(beacon->active);
    // Each beacon's position and colour are pointers, and both are dereferenced, so every beacon
    // must have them set.
    json.Key("pos").Vector(*beacon->pos);
    json.Key("colour").Vector(*beacon->col);
    json.Key("shape").Int(beacon->shape);
    json.Key("size").Number(beacon->size);
    json.Key("period").Number(beacon->period);
    json.Key("duration").Number(beacon->duration);
    json.Key("tofs").Number(beacon->tofs);
    json.EndObject();
  }
  json.EndArray();
}

void DumpPropulsion(JsonWriter& json, const World& world, const VesselRecord& r) {
  HandleParts defaultTank;
  // The default tank's index is unpacked once before the loop. When there is no default, or it
  // cannot be unpacked, every tank gets default false.
  const bool hasDefault = r.defaultPropellant && UnpackHandle(r.defaultPropellant, defaultTank);
  json.Key("propellant").BeginArray();
  for (size_t k = 0; k < r.propellants.size(); ++k) {
    const auto& tank = r.propellants[k];
    json.BeginObject();
    json.Key("maxMass").Number(tank.maxMass);
    json.Key("mass").Number(tank.mass);
    json.Key("efficiency").Number(tank.efficiency);
    // Exactly one tank can match, namely the one whose position in the list equals the unpacked
    // index.
    json.Key("default").Bool(hasDefault && defaultTank.index == k);
    json.EndObject();
  }
  json.EndArray();
  json.Key("thrusters").BeginArray();
  // A dead thruster is written as null instead of being skipped, so every later thruster keeps its
  // array position.
  for (const auto& thruster : r.thrusters) {
    if (!thruster.alive) {  // deleted with its group: its place stays
      json.Null();
      continue;
    }
    json.BeginObject();
    json.Key("pos").Vector(thruster.pos);
    json.Key("dir").Vector(thruster.dir);
    json.Key("maxThrust").Number(thruster.maxThrust);
    json.Key("isp").Number(thruster.isp);
    json.Key("ispRef").Number(thruster.ispRef);
    json.Key("pRef").Number(thruster.pRef);
    json.Key("tank");
    Index(json, thruster.tank);
    json.Key("level").Number(thruster.level);
    json.EndObject();
  }
  json.EndArray();
  json.Key("exhausts").BeginArray();
  for (const auto& exhaust : r.exhausts) {
    json.BeginObject();
    json.Key("thruster");
    Index(json, exhaust.thruster);
    json.Key("length").Number(exhaust.lscale);
    json.Key("width").Number(exhaust.wscale);
    json.Key("pos");
    // Both pos and dir depend on ownPosition, so they are either both vectors or both null.
    if (exhaust.ownPosition) json.Vector(exhaust.pos);
    else json.Null();
    json.Key("dir");
    if (exhaust.ownPosition) json.Vector(exhaust.dir);
    else json.Null();
    json.Key("texture");
    Texture(json, world, exhaust.texture);
    json.EndObject();
  }
  json.EndArray();
  json.Key("streams").BeginArray();
  for (const auto& stream : r.streams) {
    json.BeginObject();
    json.Key("thruster");
    Index(json, stream.thruster);
    json.Key("pos");
    if (stream.ownPosition) json.Vector(stream.pos);
    else json.Null();
    json.Key("params");
    // Writes a flat array of sixteen values in a fixed order. Fifteen fields of the particle
    // stream spec come first, and the texture name, or null, comes last.
    if (const PARTICLESTREAMSPEC* p = stream.spec) {
      json.BeginArray();
      json.Int(p->flags).Number(p->srcsize).Number(p->srcrate).Number(p->v0).Number(p->srcspread);
      json.Number(p->lifetime).Number(p->growthrate).Number(p->atmslowdown).Int(p->ltype).Int(p->levelmap);
      json.Number(p->lmin).Number(p->lmax).Int(p->atmsmap).Number(p->amin).Number(p->amax);
      Texture(json, world, p->tex);
      json.EndArray();
    } else {
      json.Null();
    }
    json.EndObject();
  }
  json.EndArray();
  json.Key("groups").BeginArray();
  for (const auto& group : r.groups) {
    // Dead groups are skipped outright, unlike dead thrusters, so group positions in the array do
    // not stay fixed.
    if (!group.alive) continue;
    json.BeginObject();
    json.Key("type").Int(group.type);
    json.Key("thrusters").BeginArray();
    for (THRUSTER_HANDLE th : group.thrusters) {
      HandleParts parts;
      // A thruster handle that cannot be unpacked is silently left out of the group's list.
      if (UnpackHandle(th, parts)) json.Int(parts.index);
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
}

void DumpVessel(JsonWriter& json, World& world, const VesselRecord& r) {
  json.BeginObject();
  json.Key("name").String(r.name);
  json.Key("class").String(r.className);
  json.Key("module").String(r.moduleName);
  json.Key("size").Number(r.size);
  json.Key("emptyMass").Number(r.emptyMass);
  // The total mass is the empty mass plus every tank's current mass; for example, 1000 + 200 + 50
  // gives 1250.
  double mass = r.emptyMass;
  for (const auto& tank : r.propellants) mass += tank.mass;
  json.Key("mass").Number(mass);
  // Each section helper writes its own keys into the vessel object that is open here, so they must
  // be called between this BeginObject and the matching EndObject.
  DumpStatus(json, r);
  DumpMeshesAndAnimations(json, r);
  DumpAttachments(json, world, r);
  DumpLights(json, r);
  json.Key("touchdown").BeginArray();
  for (const auto& point : r.touchdown) json.Vector(point.pos);
  json.EndArray();
  DumpPropulsion(json, world, r);
  DumpFlightDefinition(json, r);
  DumpVirtualCockpit(json, r);
  json.Key("camera").BeginObject();
  json.Key("offset").Vector(r.cameraOffset);
  json.Key("direction").Vector(r.cameraDirection);
  json.EndObject();
  json.Key("hud").BeginArray();
  // Only the first hudCount entries of r.hud are written, so r.hud must hold at least that many.
  for (size_t k = 0; k < r.hudCount; ++k) {
    const HudText& text = r.hud[k];
    json.BeginObject();
    json.Key("x").Int(text.x);
    json.Key("y").Int(text.y);
    json.Key("colour").Int(text.colour);
    json.Key("text").String(text.text);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

// What failed the run: its first error, where it happened; null for a run that has not failed.
void DumpFailure(JsonWriter& json, const std::vector<HostError>& errors) {
  json.Key("failure");
  if (errors.empty()) {
    json.Null();
    return;
  }
  // Only the first error is reported; any later errors are not written.
  const HostError& error = errors.front();
  json.BeginObject();
  json.Key("message").String(error.message);
  // The five context strings are walked in this order, and each is written as null when empty or
  // as a string otherwise.
  const std::pair<const char*, const std::string*> places[] = {{"vessel", &error.vessel},     {"module", &error.module},
                                                              {"callback", &error.callback}, {"key", &error.key},
                                                              {"call", &error.call}};
  for (const auto& place : places) {
    json.Key(place.first);
    if (place.second->empty()) json.Null();
    else json.String(*place.second);
  }
  json.Key("step").Int(static_cast<long long>(error.step));
  json.Key("time").Number(error.time);
  json.EndObject();
}

}  // namespace

std::string Simulation::DumpJson() {
  // The world pointer is dereferenced without a check, so it must be set before dumping.
  World& w = *world;
  JsonWriter json;
  json.BeginObject();
  json.Key("time").Number(w.simTime);
  DumpFailure(json, w.errors);
  json.Key("focus");
  // The focus entry is null when the world has no focus vessel.
  if (VesselRecord* focus = w.FocusVessel()) json.String(focus->name);
  else json.Null();
  json.Key("debugString").String(w.debugString);
  json.Key("cockpitDirection").Vector(w.cockpitDirection);  // polar, azimuth, transition
  json.Key("timeAcceleration").Number(w.timeAcceleration);
  json.Key("events").BeginArray();
  for (const VesselEvent& event : w.events) {
    json.BeginObject();
    json.Key("time").Number(event.time);
    json.Key("event").String(event.event);
    json.Key("vessel").String(event.vessel);
    json.Key("class").String(event.className);
    json.Key("by");
    // The by field is null when the event has no originator recorded, and a string otherwise.
    if (event.by.empty()) json.Null();
    else json.String(event.by);
    json.EndObject();
  }
  json.EndArray();
  json.Key("vessels").BeginArray();
  // Vessels are written in the order given by w.order. Each slot's record is dereferenced even
  // when deleted, so every listed slot must still hold a record.
  for (std::uint32_t slot : w.order) {
    const VesselRecord& r = *w.slots[slot].record;
    if (!r.deleted) DumpVessel(json, w, r);
  }
  json.EndArray();
  // What the sound engine stand-in was told, when one is loaded.
  using CallLog = const char* (*)();
  // The soundEngine key appears only when the library is loaded and the log function resolves;
  // otherwise it is absent rather than null.
  if (void* engine = LoadedLibrary::Find("OrbiterSound.dll")) {
    if (auto log = reinterpret_cast<CallLog>(LoadedLibrary::Resolve(engine, "SoundEngineCallLog"))) {
      json.Key("soundEngine").BeginArray();
      // The log text is split on newlines, and each non-empty line becomes one string; for
      // example, "a\n\nb\n" gives ["a", "b"].
      std::istringstream calls(log());
      std::string call;
      while (std::getline(calls, call))
        if (!call.empty()) json.String(call);
      json.EndArray();
    }
  }
  json.EndObject();
  // A final newline is added after the closing brace of the top-level object.
  return json.Text() + "\n";
}

}  // namespace varn
