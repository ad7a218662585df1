// VESSEL: attachment points, and the links the host keeps between parent and child points.
#include "finite_check.h"
#include "geometry.h"
#include "vessel_access.h"

using varn::AttachmentEntry;
using varn::CheckFinite;
using varn::Self;
using varn::VesselRecord;
using varn::World;

namespace varn {

// Each side stores the other vessel's handle and a point handle carrying the other vessel's
// attachmentGen, so clearing the other vessel's points later invalidates it. Callers check the
// pairing rules before calling.
void World::Link(VesselRecord& parent, size_t parentPoint, VesselRecord& child, size_t childPoint) {
  AttachmentEntry& p = parent.attachments[parentPoint];
  AttachmentEntry& c = child.attachments[childPoint];
  p.other = HandleOf(child);
  p.otherPoint = SubHandle<ATTACHMENTHANDLE>(child, child.attachmentGen, childPoint);
  c.other = HandleOf(parent);
  c.otherPoint = SubHandle<ATTACHMENTHANDLE>(parent, parent.attachmentGen, parentPoint);
  // An attached child no longer counts as landed.
  child.landed = false;
}

// Returns null when the other vessel no longer resolves or the stored point index lies beyond its
// point list.
AttachmentEntry* World::Peer(const AttachmentEntry& point) {
  VesselRecord* other = Vessel(point.other);
  HandleParts parts;
  if (!other || !UnpackHandle(point.otherPoint, parts) || parts.index >= other->attachments.size()) return nullptr;
  return &other->attachments[parts.index];
}

// If the peer cannot be found, only this point's own fields are cleared.
void World::Unlink(AttachmentEntry& point) {
  if (AttachmentEntry* peer = Peer(point)) {
    peer->other = nullptr;
    peer->otherPoint = nullptr;
  }
  point.other = nullptr;
  point.otherPoint = nullptr;
}

// Returns the first child-side point with a live link. childPoint and parentPoint are optional and
// are filled only on success.
VesselRecord* World::ParentOf(const VesselRecord& child, size_t* childPoint, size_t* parentPoint) {
  for (size_t i = 0; i < child.attachments.size(); ++i) {
    const AttachmentEntry& point = child.attachments[i];
    // Parent-side points and unlinked points are skipped.
    if (!point.toParent || !point.other) continue;
    VesselRecord* parent = Vessel(point.other);
    HandleParts parts;
    if (!parent || !UnpackHandle(point.otherPoint, parts)) continue;
    if (childPoint) *childPoint = i;
    if (parentPoint) *parentPoint = parts.index;
    return parent;
  }
  return nullptr;
}

// The walk starts at the vessel's parent, so a vessel is never found hanging below itself this
// way.
bool World::HangsBelow(const VesselRecord& vessel, const VesselRecord& ancestor) {
  // Links never form a loop, so the walk up ends.
  for (const VesselRecord* up = ParentOf(vessel); up; up = ParentOf(*up))
    if (up == &ancestor) return true;
  return false;
}

}  // namespace varn

namespace {
// The index of the i-th point of one side, or -1.
long PointIndex(const VesselRecord& r, bool toparent, DWORD i) {
  // Counts only the points on the requested side. For example, with points [child-side,
  // parent-side, child-side], asking for child-side index 1 gives position 2.
  DWORD seen = 0;
  for (size_t k = 0; k < r.attachments.size(); ++k) {
    if (r.attachments[k].toParent != toparent) continue;
    if (seen++ == i) return static_cast<long>(k);
  }
  return -1;
}
}  // namespace

// Non-finite vectors are refused before anything is stored, so no point is added.
ATTACHMENTHANDLE VESSEL::CreateAttachment(bool toparent, const VECTOR3& pos, const VECTOR3& dir, const VECTOR3& rot,
                                          const char* id, bool loose) const {
  VesselRecord* r = Self(this, "CreateAttachment");
  if (!r || !CheckFinite(r, "CreateAttachment", {{"pos", pos}, {"dir", dir}, {"rot", rot}})) return nullptr;
  AttachmentEntry point;
  point.toParent = toparent;
  point.pos = pos, point.dir = dir, point.rot = rot;
  point.id = id ? id : "";
  point.loose = loose;
  r->attachments.push_back(point);
  // The handle holds the point's position in the list and the current attachmentGen, so
  // ClearAttachments invalidates it.
  return World::Current().SubHandle<ATTACHMENTHANDLE>(*r, r->attachmentGen, r->attachments.size() - 1);
}

bool VESSEL::SetAttachmentParams(ATTACHMENTHANDLE attachment, const VECTOR3& pos, const VECTOR3& dir,
                                 const VECTOR3& rot) const {
  VesselRecord* owner = nullptr;
  // The handle is resolved to the point and to its owning vessel, which may be a vessel other than
  // this one.
  AttachmentEntry* point = World::Current().Attachment(attachment, "SetAttachmentParams", &owner);
  // The finite check names the point's owner, so a number meant for another vessel's point reports
  // that vessel.
  if (!point || !CheckFinite(owner, "SetAttachmentParams", {{"pos", pos}, {"dir", dir}, {"rot", rot}})) return false;
  point->pos = pos, point->dir = dir, point->rot = rot;
  return true;
}

void VESSEL::GetAttachmentParams(ATTACHMENTHANDLE attachment, VECTOR3& pos, VECTOR3& dir, VECTOR3& rot) const {
  AttachmentEntry* point = World::Current().Attachment(attachment, "GetAttachmentParams");
  if (!point) {
    // A bad handle yields zero vectors, so the outputs are never left unset.
    pos = dir = rot = _V(0, 0, 0);
    return;
  }
  pos = point->pos, dir = point->dir, rot = point->rot;
}

const char* VESSEL::GetAttachmentId(ATTACHMENTHANDLE attachment) const {
  AttachmentEntry* point = World::Current().Attachment(attachment, "GetAttachmentId");
  // A bad handle gives an empty string, never null.
  return point ? point->id.c_str() : "";
}

OBJHANDLE VESSEL::GetAttachmentStatus(ATTACHMENTHANDLE attachment) const {
  AttachmentEntry* point = World::Current().Attachment(attachment, "GetAttachmentStatus");
  return point ? point->other : nullptr;
}

// Counts only the points on the requested side.
DWORD VESSEL::AttachmentCount(bool toparent) const {
  VesselRecord* r = Self(this, "AttachmentCount");
  if (!r) return 0;
  DWORD count = 0;
  for (const auto& point : r->attachments) count += point.toParent == toparent ? 1 : 0;
  return count;
}

ATTACHMENTHANDLE VESSEL::GetAttachmentHandle(bool toparent, DWORD i) const {
  VesselRecord* r = Self(this, "GetAttachmentHandle");
  if (!r) return nullptr;
  // The side-relative index is turned into a position in the vessel's single point list.
  const long index = PointIndex(*r, toparent, i);
  if (index < 0) return nullptr;
  return World::Current().SubHandle<ATTACHMENTHANDLE>(*r, r->attachmentGen, static_cast<size_t>(index));
}

// All four lookups run before the null test.
bool VESSEL::AttachChild(OBJHANDLE child, ATTACHMENTHANDLE attachment, ATTACHMENTHANDLE child_attachment) const {
  World& world = World::Current();
  VesselRecord* parent = Self(this, "AttachChild");
  VesselRecord* childRecord = world.Vessel(child, "AttachChild");
  VesselRecord *parentOwner = nullptr, *childOwner = nullptr;
  AttachmentEntry* parentPoint = world.Attachment(attachment, "AttachChild", &parentOwner);
  AttachmentEntry* childPoint = world.Attachment(child_attachment, "AttachChild", &childOwner);
  if (!parent || !childRecord || !parentPoint || !childPoint) return false;
  // The parent point must be this vessel's parent-side point, the child point must be the child's
  // child-side point, and the two vessels must differ.
  if (parentOwner != parent || childOwner != childRecord || parentPoint->toParent || !childPoint->toParent ||
      parent == childRecord) {
    world.Report("AttachChild: vessel '%s' gave points that do not form a parent and child pair", parent->name.c_str());
    return false;
  }
  // A point holds one vessel, a child hangs on one parent, and no vessel hangs below itself.
  if (parentPoint->other || world.ParentOf(*childRecord) || world.HangsBelow(*parent, *childRecord)) return false;
  varn::HandleParts pp, cp;
  // Both handles were already resolved by Attachment, so only their indices are needed here.
  varn::UnpackHandle(attachment, pp);
  varn::UnpackHandle(child_attachment, cp);
  world.Link(*parent, pp.index, *childRecord, cp.index);
  return true;
}

bool VESSEL::DetachChild(ATTACHMENTHANDLE attachment, double vel) const {
  World& world = World::Current();
  VesselRecord* parent = Self(this, "DetachChild");
  VesselRecord* owner = nullptr;
  AttachmentEntry* point = world.Attachment(attachment, "DetachChild", &owner);
  // A non-finite separation speed is refused before anything changes.
  if (!parent || !point || !CheckFinite(parent, "DetachChild", {{"vel", vel}})) return false;
  if (owner != parent || point->toParent) {
    world.Report("DetachChild: vessel '%s' gave a point that is not one of its parent points", parent->name.c_str());
    return false;
  }
  // A point that holds no child returns false without a report.
  VesselRecord* child = world.Vessel(point->other);
  if (!child) return false;
  // Unlinking before the push clears both sides, so the child no longer has this parent.
  world.Unlink(*point);
  // The child flies free, pushed along the point's direction.
  child->landed = false;
  // The child's velocity is the parent's velocity plus vel along the point's direction rotated
  // into the parent's frame. For example, vel 2 with a rotated direction of (0, 0, 1) adds 2 m/s
  // in z.
  child->rvel = parent->rvel + mul(parent->rot, point->dir) * vel;
  return true;
}

void VESSEL::ClearAttachments() const {
  VesselRecord* r = Self(this, "ClearAttachments");
  if (!r) return;
  World& world = World::Current();
  // Each point is unlinked first, so peers on other vessels drop their links to points about to
  // vanish.
  for (auto& point : r->attachments) world.Unlink(point);
  r->attachments.clear();
  // Bumping the generation makes every handle given out for the cleared points fail from now on.
  ++r->attachmentGen;
}
