// Stand-in for a mobile launcher, class MobileLauncher, on which a crawler can pick up: one
// child-side point "XMLP1" at its origin, direction (0, -1, 0), rotation (0, 0, 1).
//
// Set free, it stands where it was set down instead of falling: within 100 m of the pad
// "LP39_VARN" on the pad's deck, 15.957 m up (where the tower stands there, 75.9 m below its
// origin against 59.943 m on the ground), elsewhere on the ground. Every pre-step without a
// carrier it stands on the points of the height its place asks for.
#include "ground_placement.h"
#include "host_api.h"
#include "module_entry.h"

VESSEL_MODULE_INFO("Dec 12 2026", "Dec 13 2026")

namespace {

const double kPadRange = 100;          // m from the pad within which the launcher stands on it
const double kPadDeckHeight = 15.957;  // m, the pad's deck above the ground

class MobileLauncher : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;
  void clbkSetClassCaps(FILEHANDLE) override {
    SetSize(50);
    SetEmptyMass(3.7e6);
    StandAt(0);
    point = CreateAttachment(true, _V(0, 0, 0), _V(0, -1, 0), _V(0, 0, 1), "XMLP1");
  }

  void clbkPreStep(double, double, double) override {
    if (GetAttachmentStatus(point)) return;  // carried
    double distance = 0;
    const double height = GroundPlacement::PadDistance(*this, distance) && distance < kPadRange ? kPadDeckHeight : 0;
    VESSELSTATUS2 status{};
    status.version = 2;
    GetStatusEx(&status);
    if (height == standHeight && status.status == 1) return;
    StandAt(height);
    if (status.status == 1) return;  // the new points took effect where it stands
    // Just let go: it stands at once where it is, on the ground below.
    status.status = 1;
    DefSetStateEx(&status);
  }

 private:
  void StandAt(double height) {
    standHeight = height;
    SetTouchdownPoints(_V(0, -height, 20), _V(-20, -height, -20), _V(20, -height, -20));
  }

  ATTACHMENTHANDLE point = nullptr;
  double standHeight = 0;
};

}  // namespace

DLLCLBK VESSEL* ovcInit(OBJHANDLE hVessel, int flightModel) { return new MobileLauncher(hVessel, flightModel); }
DLLCLBK void ovcExit(VESSEL* vessel) { delete static_cast<MobileLauncher*>(vessel); }
