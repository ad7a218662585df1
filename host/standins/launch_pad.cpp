// Stand-in for the launch pad, class LaunchPad (scenarios name it "LP39_VARN"): the ground
// vessels only measure their distance to it.
#include "host_api.h"
#include "module_entry.h"

VESSEL_MODULE_INFO("Dec 12 2026", "Dec 12 2026")

namespace {

class LaunchPad : public VESSEL2 {
 public:
  using VESSEL2::VESSEL2;
  void clbkSetClassCaps(FILEHANDLE) override {
    SetSize(200);
    SetEmptyMass(1e9);
    SetTouchdownPoints(_V(0, 0, 100), _V(-100, 0, -100), _V(100, 0, -100));
  }
};

}  // namespace

DLLCLBK VESSEL* ovcInit(OBJHANDLE hVessel, int flightModel) { return new LaunchPad(hVessel, flightModel); }
DLLCLBK void ovcExit(VESSEL* vessel) { delete static_cast<LaunchPad*>(vessel); }
