// A small vessel module to start from: a free-flying probe with one tank, a main engine, a
// beacon the L key switches, a line of its own in the scenario file and a line on the HUD.
// It uses nothing but the host interface (host_api.h), so it builds the same inside this
// project and outside it; `varnsim check MYVESSEL` validates it.
#include "host_api.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

VECTOR3 beaconPosition = {{0, 1.2, 0}};
VECTOR3 beaconColour = {{1, 0.2, 0.2}};

class MyVessel : public VESSEL3 {
 public:
  MyVessel(OBJHANDLE hVessel, int flightModel) : VESSEL3(hVessel, flightModel) {}

  // The definition: called once, before the scenario block is read.
  void clbkSetClassCaps(FILEHANDLE) override {
    SetSize(2);
    SetEmptyMass(500);
    SetPMI(_V(0.8, 0.8, 0.5));
    SetCrossSections(_V(3, 3, 2));
    SetCW(0.3, 0.3, 0.6, 0.6);
    SetTouchdownPoints(_V(0, -1, 1), _V(-1, -1, -1), _V(1, -1, -1));
    const PROPELLANT_HANDLE tank = CreatePropellantResource(200);
    THRUSTER_HANDLE engine = CreateThruster(_V(0, 0, -1), _V(0, 0, 1), 2000, tank, 3000);
    CreateThrusterGroup(&engine, 1, THGROUP_MAIN);
    beacon.shape = BEACONSHAPE_STAR;
    beacon.pos = &beaconPosition;
    beacon.col = &beaconColour;
    beacon.size = 0.5;
    beacon.falloff = 0.5;
    beacon.period = 1;
    beacon.duration = 0.2;
    beacon.tofs = 0;
    beacon.active = false;
    AddBeacon(&beacon);
  }

  // The scenario block: our own line, everything else to the host.
  void clbkLoadStateEx(FILEHANDLE scn, void* status) override {
    char* line = nullptr;
    while (oapiReadScenario_nextline(scn, line)) {
      int on = 0;
      if (!std::strncmp(line, "BEACON", 6) && std::sscanf(line + 6, "%d", &on) == 1) beacon.active = on != 0;
      else ParseScenarioLineEx(line, status);
    }
  }

  void clbkSaveState(FILEHANDLE scn) override {
    oapiWriteScenario_int(scn, "BEACON", beacon.active ? 1 : 0);
    SaveDefaultState(scn);
  }

  int clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) override {
    if (!down || KEYMOD_SHIFT(kstate) || KEYMOD_CONTROL(kstate) || key != OAPI_KEY_L) return 0;
    beacon.active = !beacon.active;
    return 1;
  }

  bool clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, oapi::Sketchpad* skp) override {
    VESSEL3::clbkDrawHUD(mode, hps, skp);
    const char* text = beacon.active ? "Beacon on (L)" : "Beacon off (L)";
    skp->Text(hps->W / 20, hps->H / 10, text, static_cast<int>(std::strlen(text)));
    return true;
  }

 private:
  BEACONLIGHTSPEC beacon{};
};

}  // namespace

DLLCLBK int ModuleVersion() { return Date2Int("Dec 13 2026"); }
DLLCLBK const char* ModuleDate() { return "Dec 13 2026"; }

DLLCLBK VESSEL* ovcInit(OBJHANDLE hVessel, int flightModel) { return new (std::nothrow) MyVessel(hVessel, flightModel); }

DLLCLBK void ovcExit(VESSEL* vessel) { delete static_cast<MyVessel*>(vessel); }
