// Stand-in for a mobile launcher, class MobileLauncher, on which a crawler can pick up: one
// child-side point "XMLP1" at its origin, direction (0, -1, 0), rotation (0, 0, 1).
#include "host_api.h"
#include "module_entry.h"

VESSEL_MODULE_INFO("Dec 12 2026", "Dec 12 2026")

namespace {

class MobileLauncher : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;
  void clbkSetClassCaps(FILEHANDLE) override {
    SetSize(50);
    SetEmptyMass(3.7e6);
    SetTouchdownPoints(_V(0, 0, 20), _V(-20, 0, -20), _V(20, 0, -20));
    CreateAttachment(true, _V(0, 0, 0), _V(0, -1, 0), _V(0, 0, 1), "XMLP1");
  }
};

}  // namespace

DLLCLBK VESSEL* ovcInit(OBJHANDLE hVessel, int flightModel) { return new MobileLauncher(hVessel, flightModel); }
DLLCLBK void ovcExit(VESSEL* vessel) { delete static_cast<MobileLauncher*>(vessel); }
