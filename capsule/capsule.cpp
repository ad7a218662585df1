// The capsule's construction, the module's entry points, the virtual cockpit and the focus.
#include "capsule.h"

#include "module_entry.h"

#include <new>

using namespace capsule;

VESSEL_MODULE_INFO(__DATE__, __DATE__)

namespace {

const char* const kMeshFiles[kMeshCount] = {
    "Kepra-CM\\kepra-CM",         "Kepra-CM\\kepra-SM",     "Kepra-CM\\kepra-solar0", "Kepra-CM\\kepra-solar1",
    "Kepra-CM\\kepra-solar2",     "Kepra-CM\\kepra-solar3", "Kepra-CM\\kepra-panel",  "Kepra-CM\\kepra-astro",
    "Kepra-CM\\kepra-cover",      "Kepra-CM\\kepra-hatch",  "Kepra-CM\\kepra-drogue", "Kepra-CM\\kepra-chute",
    "Kepra-CM\\kepra-heatshield", "Kepra-CM\\kepra-fair1",  "Kepra-CM\\kepra-fair2",  "Kepra-CM\\kepra-fair3",
    "Kepra-CM\\kepra-las",
};

// The side hatch swings about its hinge line; one record serves every capsule of the module.
MGROUP_ROTATE& HatchRotation() {
  static MGROUP_ROTATE rotation(kHatchMeshIndex, nullptr, 0, _V(1.8, -0.3, 2.5), _V(0.533, -0.085, -0.84),
                                static_cast<float>(110 * kDegree));
  return rotation;
}

const double kCockpitRotationLeft = 3.141592653589793;
const double kCockpitRotationUp = 1.2566370614359172;  // 0.4 pi

}  // namespace

CEV::CEV(OBJHANDLE hVessel, int flightModel) : VESSEL2(hVessel, flightModel) {
  hudSpec.ngroup = 2;
  hudSpec.size = 0.25;
  mfdSpecs[0].ngroup = 0;
  mfdSpecs[1].ngroup = 1;
  textureA = oapiRegisterExhaustTexture("exhaust_crcs");
  textureB = oapiRegisterExhaustTexture("exhaust_crcs");
  for (int i = 0; i < kMeshCount; ++i) meshes[i] = oapiLoadMeshGlobal(kMeshFiles[i]);
  SetupConfiguration(OrbitStowed);
  hatch.status = MECH_CLOSED;
  hatch.position = 0;
  hatch.rate = kHatchRate;
  hatchAnimation = CreateAnimation(0);
  AddAnimationComponent(hatchAnimation, 0, 1, &HatchRotation());
  SetAnimation(hatchAnimation, 0);
}

void CEV::DefineClass() {
  SetupConfiguration(OrbitStowed);
  SetCameraRotationRange(kCockpitRotationLeft, kCockpitRotationLeft, kCockpitRotationUp, kCockpitRotationUp);
}

void CEV::clbkFocusChanged(bool getfocus, OBJHANDLE, OBJHANDLE) {
  if (!getfocus) oapiDebugString()[0] = '\0';
}

// A loaded capsule built its meshes before the host placed it, as if at the surface: in the
// entry configuration above the heat-shield altitude they are built again without the shield.
void CEV::clbkPostCreation() {
  if (mode == Entry && GetAltitude(ALTMODE_MEANRAD) >= kHeatshieldAltitude) SetupMeshes();
}

bool CEV::clbkLoadVC(int) {
  SetCameraDefaultDirection(_V(0, -0.25, 0.97));
  hudSpec.nmesh = 2;
  hudSpec.ngroup = 2;
  hudSpec.hudcnt = hudCentre;
  hudSpec.size = 0.25;
  oapiVCRegisterHUD(&hudSpec);
  mfdSpecs[0].nmesh = 2;
  mfdSpecs[0].ngroup = 0;
  mfdSpecs[1].nmesh = 2;
  mfdSpecs[1].ngroup = 1;
  oapiVCRegisterMFD(0, &mfdSpecs[0]);
  oapiVCRegisterMFD(1, &mfdSpecs[1]);
  return true;
}

DLLCLBK VESSEL* ovcInit(OBJHANDLE hVessel, int flightModel) { return new (std::nothrow) CEV(hVessel, flightModel); }

DLLCLBK void ovcExit(VESSEL* vessel) { delete vessel; }

DLLCLBK void ovcSetClassCaps(VESSEL* vessel, FILEHANDLE) {
  if (CEV* cev = dynamic_cast<CEV*>(vessel)) cev->DefineClass();
}
