/*
 * Puts a landed vessel at the longitude, latitude and heading held in a status record, and
 * measures its distance to the vessel named LP39_VARN. On the file path, Reseat writes a scenario
 * block and reads it back through the vessel's clbkLoadStateEx, which rewrites the record before
 * DefSetStateEx applies it.
 */
#include "ground_placement.h"

#include <cstdio>

namespace GroundPlacement {

namespace {
const double kDegreesPerRadian = 57.29577951308232;
}

void Reseat(VESSEL2& vessel, VESSELSTATUS2& status, const char* fileName, Form form) {
  // Tower form always takes the file path; Crawler form takes it only on host builds below
  // kDirectLandedStateBuild.
  const bool throughFile = form == Form::Tower || oapiGetOrbiterVersion() < kDirectLandedStateBuild;
  if (throughFile) {
    FILEHANDLE out = oapiOpenFile(fileName, FILE_OUT, CONFIG);
    // This return and the one after the read open both skip DefSetStateEx, so the vessel stays
    // where it was.
    if (!out) return;
    oapiWriteScenario_string(out, "STATUS", "Landed Earth");
    oapiWriteScenario_float(out, "HEADING", status.surf_hdg * kDegreesPerRadian);
    if (form == Form::Crawler) {
      char pos[2 * 340];  // "%.20f" of any double takes at most 331 characters: the line is never cut
      std::snprintf(pos, sizeof pos, "%.20f %.20f", status.surf_lng * kDegreesPerRadian,
                    status.surf_lat * kDegreesPerRadian);
      oapiWriteScenario_string(out, "POS", pos);
    }
    oapiCloseFile(out, FILE_OUT);

    FILEHANDLE in = oapiOpenFile(fileName, FILE_IN, CONFIG);
    if (!in) return;
    vessel.clbkLoadStateEx(in, &status);
    oapiCloseFile(in, FILE_IN);
  }
  vessel.DefSetStateEx(&status);
}

bool PadDistance(const VESSEL& vessel, double& distance) {
  OBJHANDLE pad = oapiGetObjectByName("LP39_VARN");
  if (!pad || !oapiIsVessel(pad)) return false;
  VECTOR3 rel;
  vessel.GetRelativePos(pad, rel);
  distance = length(rel);
  return true;
}

}  // namespace GroundPlacement
