// A vessel module built to misbehave in one way, so that `varnsim check` can be shown to catch
// it. Built once per fault:
//   CRASH_ON_KEY        key K writes through a null pointer;
//   ALLOCATE_PER_STEP   every post-step keeps a new heap object;
//   SAVE_NOT_LOADED     it saves "COUNT n" (presses of key C) but reads "COUNTER" back;
//   SAVE_ROUNDED        it saves its throttle (key T adds 0.0137) with two decimals;
//   NAN_ON_KEY          key N sets its thruster's level to 0/0.
// Otherwise it is an ordinary vessel with one animation that key K moves and one thruster whose
// level is its throttle, saved as "THROTTLE x" (and the animation as "ANIM x").
#include "host_api.h"
#include "module_entry.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

VESSEL_MODULE_INFO("Jan  1 2026", "Jan  1 2026")

namespace {

const DWORD kKeyT = 0x14, kKeyN = 0x31;  // scan codes

class Misbehaving : public VESSEL2 {
 public:
  Misbehaving(OBJHANDLE handle, int flightModel) : VESSEL2(handle, flightModel) {}

  void clbkSetClassCaps(FILEHANDLE) override {
    SetSize(5);
    SetEmptyMass(1000);
    SetTouchdownPoints(_V(0, 0, 1), _V(-1, 0, -1), _V(1, 0, -1));
    animation = CreateAnimation(0);
    tank = CreatePropellantResource(100);
    thruster = CreateThruster(_V(0, 0, 0), _V(0, 1, 0), 10, tank, 3000);
  }

  void clbkLoadStateEx(FILEHANDLE scn, void* status) override {
    char* line;
    while (oapiReadScenario_nextline(scn, line)) {
#ifdef SAVE_NOT_LOADED
      const char* key = "COUNTER";
#else
      const char* key = "COUNT";
#endif
      if (std::strncmp(line, key, std::strlen(key)) == 0 && line[std::strlen(key)] == ' ') {
        std::sscanf(line + std::strlen(key), "%d", &count);
      } else if (std::strncmp(line, "THROTTLE ", 9) == 0) {
        std::sscanf(line + 9, "%lf", &throttle);
      } else if (std::strncmp(line, "ANIM ", 5) == 0) {
        double state = 0;
        if (std::sscanf(line + 5, "%lf", &state) == 1) SetAnimation(animation, state);
      } else {
        ParseScenarioLineEx(line, status);
      }
    }
  }

  void clbkPostCreation() override { SetThrusterLevel(thruster, throttle); }

  void clbkSaveState(FILEHANDLE scn) override {
    VESSEL2::clbkSaveState(scn);
    oapiWriteScenario_int(scn, "COUNT", count);
    char value[32];
#ifdef SAVE_ROUNDED
    std::snprintf(value, sizeof value, "%.2f", throttle);
#else
    std::snprintf(value, sizeof value, "%.6f", throttle);
#endif
    oapiWriteScenario_string(scn, "THROTTLE", value);
    std::snprintf(value, sizeof value, "%.6f", GetAnimation(animation));
    oapiWriteScenario_string(scn, "ANIM", value);
  }

  int clbkConsumeBufferedKey(DWORD key, bool down, char*) override {
    if (!down) return 0;
    if (key == OAPI_KEY_C) {
      ++count;
      return 1;
    }
    if (key == kKeyT) {
      throttle = throttle + 0.0137 > 1 ? 0 : throttle + 0.0137;
      SetThrusterLevel(thruster, throttle);
      return 1;
    }
#ifdef NAN_ON_KEY
    if (key == kKeyN) {
      volatile double zero = 0;
      SetThrusterLevel(thruster, zero / zero);
      return 1;
    }
#endif
    if (key == OAPI_KEY_K) {
#ifdef CRASH_ON_KEY
      volatile int* nowhere = nullptr;
      *nowhere = 1;
#endif
      SetAnimation(animation, GetAnimation(animation) > 0.5 ? 0 : 1);
      return 1;
    }
    return 0;
  }

  void clbkPostStep(double, double, double) override {
#ifdef ALLOCATE_PER_STEP
    history.push_back(std::make_unique<double>(GetAnimation(animation)));
#endif
  }

 private:
  UINT animation = 0;
  int count = 0;
  double throttle = 0;
  PROPELLANT_HANDLE tank = nullptr;
  THRUSTER_HANDLE thruster = nullptr;
  std::vector<std::unique_ptr<double>> history;
};

}  // namespace

DLLCLBK VESSEL* ovcInit(OBJHANDLE handle, int flightModel) { return new (std::nothrow) Misbehaving(handle, flightModel); }
DLLCLBK void ovcExit(VESSEL* vessel) { delete static_cast<Misbehaving*>(vessel); }
