// VESSEL: the navigation modes, which the host flies (see navmode.h).
#include "navmode.h"
#include "vessel_access.h"

using varn::Self;
using varn::VesselRecord;
using varn::World;

namespace {
// The mode bits are kept from before the change so RecordNavmodeChanges can compare them with the
// new bits. If SetNavmode refuses the change, nothing is recorded and the result is false.
bool Switch(const VESSEL* vessel, int mode, bool on, const char* op) {
  VesselRecord* r = Self(vessel, op);
  if (!r) return false;
  const unsigned before = r->navmodes;
  if (!varn::SetNavmode(*r, mode, on)) return false;
  varn::RecordNavmodeChanges(World::Current(), *r, before);
  return true;
}
}  // namespace

bool VESSEL::ActivateNavmode(int mode) { return Switch(this, mode, true, "ActivateNavmode"); }

bool VESSEL::DeactivateNavmode(int mode) { return Switch(this, mode, false, "DeactivateNavmode"); }

// Reads the current state first; a mode that is not valid reads as off, so a toggle asks to switch
// it on.
bool VESSEL::ToggleNavmode(int mode) { return Switch(this, mode, !GetNavmodeState(mode), "ToggleNavmode"); }

bool VESSEL::GetNavmodeState(int mode) {
  VesselRecord* r = Self(this, "GetNavmodeState");
  // A mode that is not valid is reported as off without touching the bits.
  return r && varn::IsNavmode(mode) && (r->navmodes & varn::NavmodeBit(mode));
}
