// The scenario lines: the module's own lines first, then the host's.
//
//   ANT1, AIRLOCK, IONARM, PANEL1, PANELEXT, PANELEND   <status> <position>
//   SOLP       <deploy state> <spare value> <tracking mode> <tracking position>
//   eng_conf   <engine configuration>
#include "ppb.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace ppb;

namespace {
const char kAntennaKey[] = "ANT1";
const char kAirlockKey[] = "AIRLOCK";
const char kIonArmKey[] = "IONARM";
const char kPanel1Key[] = "PANEL1";
const char kPanelExtKey[] = "PANELEXT";
const char kPanelEndKey[] = "PANELEND";
const char kSolarKey[] = "SOLP";
const char kEngineKey[] = "eng_conf";

const char* ValuesAfter(const char* line, const char* key) { return line + std::strlen(key); }
}  // namespace

void PPB::clbkSaveState(FILEHANDLE scn) {
  antenna.WriteLine(scn, kAntennaKey);
  airlock.WriteLine(scn, kAirlockKey);
  ionArm.WriteLine(scn, kIonArmKey);
  panel1.WriteLine(scn, kPanel1Key);
  char text[800];  // room for two doubles of any size in "%0.4f", so that no line is cut
  std::snprintf(text, sizeof text, "%d %0.4f %d %0.4f", static_cast<int>(deployState), spareSolarValue,
                static_cast<int>(trackingMode), trackingPosition);
  oapiWriteScenario_string(scn, kSolarKey, text);
  panelExt.WriteLine(scn, kPanelExtKey);
  panelEnd.WriteLine(scn, kPanelEndKey);
  std::snprintf(text, sizeof text, "%d ", eng_conf);
  oapiWriteScenario_string(scn, kEngineKey, text);
  SaveDefaultState(scn);
}

// Every line goes to the host's parser as well, and after every line the vessel shows what has
// been read so far: the animations from the positions and the main-engine group.
void PPB::clbkLoadStateEx(FILEHANDLE scn, void* status) {
  char* line;
  while (oapiReadScenario_nextline(scn, line)) {
    antenna.ReadLine(line, kAntennaKey);
    airlock.ReadLine(line, kAirlockKey);
    ionArm.ReadLine(line, kIonArmKey);
    panel1.ReadLine(line, kPanel1Key);
    panelExt.ReadLine(line, kPanelExtKey);
    panelEnd.ReadLine(line, kPanelEndKey);
    if (MatchesKeyword(line, kSolarKey)) ReadSolarLine(ValuesAfter(line, kSolarKey));
    if (MatchesKeyword(line, kEngineKey)) std::sscanf(ValuesAfter(line, kEngineKey), "%d", &eng_conf);
    ParseScenarioLineEx(line, status);
    ShowPositions();
    RebuildMainGroup();
  }
  ResolveStagePositions();
}

// The panels unfold only on wings swung fully out, and the wings swing only with the panels
// folded: a file holding both part-way (edited by hand) would lock every stage. Unfolded panels
// say the wings are out, so the wings are put fully out.
void PPB::ResolveStagePositions() {
  if (panelExt.position == 0.0 || panel1.position == 1.0) return;
  panel1.position = 1;
  SetAnimation(animPanel1, panel1.position);
}

// Fields are filled in order up to the first value that does not scan; a number that is not
// finite counts as unreadable, since it would spread into the wing animation. A state or mode
// outside its range reads as the start value, as the engine key treats a configuration outside
// its cycle, and a position beyond one turn as the same angle within it: otherwise the wings
// would stand still and the keys do nothing.
void PPB::ReadSolarLine(const char* values) {
  int deploy = 0, mode = 0;
  double spare = 0, position = 0;
  const int fields = std::sscanf(values, "%d%lf%d%lf", &deploy, &spare, &mode, &position);
  if (fields < 1) return;
  deployState = (deploy >= Deployed && deploy <= Undeployed) ? deploy : Undeployed;
  if (fields < 2 || !std::isfinite(spare)) return;
  spareSolarValue = spare;
  if (fields < 3) return;
  trackingMode = (mode >= Idle && mode <= Locked) ? mode : Idle;
  if (fields < 4 || !std::isfinite(position)) return;
  trackingPosition = (position < 0 || position > 1) ? position - std::floor(position) : position;
}

void PPB::ShowPositions() {
  SetAnimation(animPanel1, panel1.position);
  SetAnimation(animPanelExt, panelExt.position);
  SetAnimation(animWingRotation, trackingPosition);
  SetAnimation(animPanelEnd, panelEnd.position);
  SetAnimation(animAirlock, airlock.position);
  SetAnimation(animIonArm, ionArm.position);
}
