// A module that hands the host a thruster level that is not a number half a second into the run,
// after steps that move its animation, for the host's outputs of a failed run.
#include "host_api.h"
#include "module_entry.h"

#include <cmath>
#include <new>

VESSEL_MODULE_INFO("Jan  1 2026", "Jan  1 2026")

namespace {

class NanLevel : public VESSEL2 {
 public:
  NanLevel(OBJHANDLE handle, int flightModel) : VESSEL2(handle, flightModel) {}

  void clbkSetClassCaps(FILEHANDLE) override {
    SetEmptyMass(1000);
    SetTouchdownPoints(_V(0, 0, 1), _V(-1, 0, -1), _V(1, 0, -1));
    thruster = CreateThruster(_V(0, 0, 0), _V(0, 1, 0), 10);
    animation = CreateAnimation(0);
  }

  void clbkPreStep(double simt, double, double) override {
    SetAnimation(animation, simt / 10);
    if (simt > 0.49) SetThrusterLevel(thruster, std::nan(""));
  }

 private:
  THRUSTER_HANDLE thruster = nullptr;
  UINT animation = 0;
};

}  // namespace

DLLCLBK VESSEL* ovcInit(OBJHANDLE handle, int flightModel) { return new (std::nothrow) NanLevel(handle, flightModel); }
DLLCLBK void ovcExit(VESSEL* vessel) { delete static_cast<NanLevel*>(vessel); }
