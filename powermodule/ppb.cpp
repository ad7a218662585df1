// Construction, the library's entry points and the order of the per-step work.
#include "ppb.h"

#include "module_entry.h"

#include <new>

using namespace ppb;

VESSEL_MODULE_INFO("Jun 01 2019", __DATE__)

// Every mechanism starts at rest as Open at position 0: the first toggle only settles it to
// Closed, the second sets it opening.
PPB::PPB(OBJHANDLE hVessel, int flightModel)
    : VESSEL3(hVessel, flightModel),
      airlock{MECH_OPEN, 0, kMechanismRate},
      ionArm{MECH_OPEN, 0, kMechanismRate},
      antenna{MECH_OPEN, 0, kMechanismRate},
      panel1{MECH_OPEN, 0, kMechanismRate},
      panelExt{MECH_OPEN, 0, kMechanismRate},
      panelEnd{MECH_OPEN, 0, kPanelEndRate} {
  DefineAnimations();
  exhaustTexture = oapiRegisterExhaustTexture("dsp/Exhaust_blue");
}

// The order matters: PANEL1 reaching its end opens the gates of the later stages in the same
// step, and TrackSun turns the wings by the time step of the post-step before this one.
void PPB::clbkPostStep(double, double simdt, double) {
  SelectIonMesh();
  StepMechanism(airlock, animAirlock, simdt);
  StepMechanism(ionArm, animIonArm, simdt);
  antenna.Advance(simdt);  // the antenna has no animation
  if (PushOutGateOpen()) SwingWings(simdt);
  if (UnfoldGateOpen()) UnfoldArrays(simdt);
  if (deployState == Deployed) TrackSun();
  previousStep = simdt;
  if (UnfoldGateOpen()) StepMechanism(panelEnd, animPanelEnd, simdt);
}

void PPB::StepMechanism(Mechanism& mechanism, UINT animation, double simdt) {
  if (mechanism.Advance(simdt)) SetAnimation(animation, mechanism.position);
}

DLLCLBK VESSEL* ovcInit(OBJHANDLE hVessel, int flightModel) { return new (std::nothrow) PPB(hVessel, flightModel); }

DLLCLBK void ovcExit(VESSEL* vessel) { delete static_cast<PPB*>(vessel); }
