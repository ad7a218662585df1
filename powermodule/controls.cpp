// The keys and the three HUD lines: the engines, the arrays' deploy state and the tracking mode.
#include "ppb.h"

#include <cstring>

using namespace ppb;

namespace {

const DWORD kLightGreen = 0x66FF66;   // 0xBBGGRR
const DWORD kLightYellow = 0x66FFFF;  // 0xBBGGRR
const double kLineScale = 0.00130208;  // per pixel of display height
const double kWideShape = 0.7284;      // height / width below this is a wide display

struct HudLine {
  int rise;  // vertical place in units of the line scale
  const char* text;
  DWORD colour;
};
const HudLine kNoLine = {0, nullptr, 0};

HudLine EnginesLine(int eng_conf) {
  static const char* const kTexts[4] = {"4 ion engines", "3 ion engines", "2 ion engines", "1 ion engine"};
  if (!IsEngineConfiguration(eng_conf)) return kNoLine;
  return HudLine{328, kTexts[eng_conf], kLightGreen};
}

HudLine DeployStateLine(std::int32_t deployState) {
  switch (deployState) {
    case Undeployed:
      return HudLine{296, "V = Deploy Solar Panels", kLightGreen};
    case Deploying:
      return HudLine{296, "Solar Panels Deploying", kLightYellow};
    case Deployed:
      return HudLine{296, "2 = Solar Panels Tracking/Lock", kLightGreen};
    default:
      return kNoLine;
  }
}

HudLine TrackingModeLine(std::int32_t trackingMode) {
  switch (trackingMode) {
    case Tracking:
      return HudLine{312, "Tracking", kLightYellow};
    case Locking:
      return HudLine{312, "Locking", kLightYellow};
    case Locked:
      return HudLine{312, "Locked", kLightYellow};
    default:
      return kNoLine;
  }
}

}  // namespace

int PPB::clbkConsumeBufferedKey(DWORD key, bool down, char*) {
  if (!down) return 0;
  switch (key) {
    case OAPI_KEY_G:
      antenna.Toggle();
      return 1;
    case OAPI_KEY_3:
      airlock.Toggle();
      return 1;
    case OAPI_KEY_4:
      ionArm.Toggle();
      return 1;
    case OAPI_KEY_K:
      panel1.Toggle();
      return 1;
    case OAPI_KEY_1:
      panelExt.Toggle();
      panelEnd.Toggle();
      return 1;
    case OAPI_KEY_V:
      // The whole deployment at once: the interlocks then run the stages in their order.
      panel1.status = panelExt.status = panelEnd.status = MECH_OPENING;
      return 1;
    case OAPI_KEY_2:
      if (trackingMode == Tracking) {
        trackingMode = Locking;
      } else if (trackingMode == Locking || trackingMode == Locked) {
        trackingMode = Tracking;
      }
      return 1;
    case OAPI_KEY_5:
      // A configuration outside the cycle, as a scenario may hold, comes back to four engines.
      eng_conf = (IsEngineConfiguration(eng_conf) && eng_conf < kIonEngineCount - 1) ? eng_conf + 1 : 0;
      RebuildMainGroup();
      return 0;  // left to the host as well
    default:
      return 0;
  }
}

bool PPB::clbkDrawHUD(int mode, const HUDPAINTSPEC* hps, oapi::Sketchpad* skp) {
  VESSEL3::clbkDrawHUD(mode, hps, skp);
  const int w = hps->W;
  const int h = hps->H;
  const double s = h * kLineScale;
  int x0 = 0, y0 = 0;
  // On a wide display the lines move right and up, clear of the default HUD's left column.
  if (static_cast<double>(h) / w < kWideShape) {
    x0 = 10 * (16 * w / 1024);
    y0 = static_cast<int>(-88 * s);
  }
  const HudLine lines[3] = {EnginesLine(eng_conf), DeployStateLine(deployState), TrackingModeLine(trackingMode)};
  for (const HudLine& line : lines) {
    if (!line.text) continue;
    skp->SetTextColor(line.colour);
    skp->Text(x0 + 10, y0 + static_cast<int>(line.rise * s), line.text, static_cast<int>(std::strlen(line.text)));
  }
  return true;
}
