// Stand-in for the rocket, class Rocket (scenarios name it "VARN"): it hangs at the tower's
// "RM1" by a child-side point at its origin and answers the lift-off message 4096. Its line
// `LIFTOFF <seconds> [reply]` sets the time from which it answers with the reply (2.0 unless
// given, so that a reply of exactly 1 can be tried); before that time, and without the line,
// it answers 0.5.
#include "host_api.h"
#include "module_entry.h"

#include <cmath>
#include <cstdio>
#include <strings.h>

VESSEL_MODULE_INFO("Dec 12 2026", "Dec 12 2026")

namespace {

class Rocket : public VESSEL3 {
 public:
  using VESSEL3::VESSEL3;
  static const int kLiftoffMessage = 4096;

  void clbkSetClassCaps(FILEHANDLE) override {
    SetSize(60);
    SetEmptyMass(2.6e6);
    SetTouchdownPoints(_V(0, -50, 5), _V(-5, -50, -5), _V(5, -50, -5));
    CreateAttachment(true, _V(0, 0, 0), _V(0, 1, 0), _V(0, 0, 1), "VARN");
  }
  void clbkLoadStateEx(FILEHANDLE scn, void* status) override {
    char* line;
    while (oapiReadScenario_nextline(scn, line)) {
      if (strncasecmp(line, "LIFTOFF", 7) == 0) {
        double time = 0, value = kDefaultReply;
        const int read = std::sscanf(line + 7, "%lf %lf", &time, &value);
        if (read >= 1 && std::isfinite(time) && std::isfinite(value)) {
          hasLiftoff = true;
          liftoffTime = time;
          reply = read == 2 ? value : kDefaultReply;
        }
      } else {
        ParseScenarioLineEx(line, status);
      }
    }
  }
  void clbkSaveState(FILEHANDLE scn) override {
    SaveDefaultState(scn);
    if (!hasLiftoff) return;
    char text[64];
    if (reply == kDefaultReply) std::snprintf(text, sizeof text, "%g", liftoffTime);
    else std::snprintf(text, sizeof text, "%g %g", liftoffTime, reply);
    oapiWriteScenario_string(scn, "LIFTOFF", text);
  }
  int clbkGeneric(int msgid, int, void* context) override {
    if (msgid != kLiftoffMessage || !context) return 0;
    *static_cast<double*>(context) = (hasLiftoff && oapiGetSimTime() >= liftoffTime) ? reply : 0.5;
    return 1;
  }

 private:
  static constexpr double kDefaultReply = 2.0;
  bool hasLiftoff = false;
  double liftoffTime = 0;
  double reply = kDefaultReply;
};

}  // namespace

DLLCLBK VESSEL* ovcInit(OBJHANDLE hVessel, int flightModel) { return new Rocket(hVessel, flightModel); }
DLLCLBK void ovcExit(VESSEL* vessel) { delete static_cast<Rocket*>(vessel); }
