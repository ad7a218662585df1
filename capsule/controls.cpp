// The capsule's face to the user and the scenario: keys, the side hatch, "MODE" and "FAIRING".
#include "capsule.h"

#include <cstdio>

using namespace capsule;

void CEV::clbkPreStep(double, double, double) {
  if (hatch.Advance(oapiGetSimStep())) SetAnimation(hatchAnimation, hatch.position);
  StepSequence();
}

int CEV::clbkConsumeBufferedKey(DWORD key, bool down, char* kstate) {
  // The auxiliary thrusters run only while A is held: any key event stops them.
  if (auxThrusters[0] && GetThrusterLevel(auxThrusters[0]) != 0) {
    for (THRUSTER_HANDLE aux : auxThrusters) SetThrusterLevel(aux, 0);
  }
  if (!down || KEYMOD_SHIFT(kstate)) return 0;
  if (KEYMOD_CONTROL(kstate)) {
    if (key != OAPI_KEY_J) return 0;
    ManualServiceModuleSeparation();
    ManualAbort();
    return 1;
  }
  switch (key) {
    case OAPI_KEY_A:
      if ((mode == OrbitStowed || mode == OrbitArrays) && auxThrusters[0]) {
        for (THRUSTER_HANDLE aux : auxThrusters) SetThrusterLevel(aux, 1);
      }
      return 1;
    case OAPI_KEY_S:
      if (mode == OrbitStowed)
        SetupConfiguration(OrbitArrays);
      else if (mode == OrbitArrays)
        arrayState = arrayState == 0 ? 1 : 0;
      SetupMeshes();
      DeleteFairingVessels();
      return 1;
    case OAPI_KEY_D:
      if (mode == OrbitArrays) arrayState = arrayState == 0 ? 2 : 0;
      SetupMeshes();
      return 1;
    case OAPI_KEY_J:
      ManualAbort();
      return 1;
    case OAPI_KEY_K:
      hatch.Toggle();
      return 1;
    case OAPI_KEY_C:
      return ManualNextStage() ? 1 : 0;
    default:
      return 0;
  }
}

void CEV::clbkSaveState(FILEHANDLE scn) {
  SaveDefaultState(scn);
  oapiWriteScenario_int(scn, "MODE", mode);
  if (fairingFlag != 0 && mode > 9) oapiWriteScenario_int(scn, "FAIRING", mode);
  // Inside a shed window (cover gone, drogues not yet out; drogues gone, mains not yet out)
  // the piece is already a vessel of its own: a reload must not show it or shed it again.
  if (partShed != 0) oapiWriteScenario_int(scn, "PARTSHED", 1);
}

void CEV::clbkLoadStateEx(FILEHANDLE scn, void* status) {
  char* line;
  while (oapiReadScenario_nextline(scn, line)) {
    int value;
    // A number that does not scan leaves the configuration as it was.
    if (MatchesKeyword(line, "MODE") && std::sscanf(line + 4, "%d", &value) == 1) mode = value;
    if (MatchesKeyword(line, "FAIRING")) fairingFlag = 1;
    if (MatchesKeyword(line, "PARTSHED")) partShed = 1;
    ParseScenarioLineEx(line, status);
  }
  const int loaded = mode == 5 ? Mains : mode;
  switch (loaded) {
    case Drogues:
    case Mains:
    case Floating:
      // In flight these come only after the crew module alone, and the water only after the
      // mains; they keep the tank (and on the water the thrusters) the configuration before
      // left. The way there is set up again, so that the capsule loads back as it was saved
      // and not with the service module's tank and thrusters from its construction.
      SetupConfiguration(Entry);
      if (loaded == Floating) SetupConfiguration(Mains);
      SetupConfiguration(loaded);
      break;
    case OrbitStowed:
    case OrbitArrays:
    case Entry:
    case LaunchStack:
    case StackNoFairings:
    case Abort:  // back into the abort it was saved in: tower, motor and smoke as defined
      SetupConfiguration(loaded);
      break;
    default:
      break;  // no set-up of its own: the construction's configuration 0 stays defined
  }
}
