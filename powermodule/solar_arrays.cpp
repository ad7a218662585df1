// The solar array wings: the interlocks between the three deployment stages, the deploy state,
// and TrackSun, which turns both wings about the module's y axis towards the Sun or back to
// the stowed angle.
#include "ppb.h"

#include <cmath>

using namespace ppb;

namespace {
const double kPi = kFullTurn / 2;

// One turn back into 0..1 after a step across either end.
double Wrapped(double position) {
  if (position > 1) return position - 1;
  if (position < 0) return position + 1;
  return position;
}
}  // namespace

// The wings swing in or out only while the panels are folded completely.
bool PPB::PushOutGateOpen() const { return panelExt.position == 0.0; }

// The panels unfold, and the end stage moves, only while the wings are fully out.
bool PPB::UnfoldGateOpen() const { return panel1.position == 1.0; }

// Stowed arrays start deploying as soon as a stage moves outward.
void PPB::NoteOutwardMotion(const Mechanism& stage) {
  if (deployState == Undeployed && stage.status >= MECH_OPENING) deployState = Deploying;
}

// The wings swinging out start the deployment; swung back in to rest, with the panels folded
// (the gate), they are stowed: they stop following the Sun and may be deployed again.
void PPB::SwingWings(double simdt) {
  if (!panel1.Advance(simdt)) return;
  SetAnimation(animPanel1, panel1.position);
  NoteOutwardMotion(panel1);
  if (panel1.status == MECH_CLOSED) {
    deployState = Undeployed;
    trackingMode = Idle;
  }
}

// The arrays count as deployed from the step in which the unfolding comes to rest at its open
// end; a PANELEXT that merely rests Open, as a new vessel's does at position 0, deploys nothing.
void PPB::UnfoldArrays(double simdt) {
  if (!panelExt.Advance(simdt)) return;
  SetAnimation(animPanelExt, panelExt.position);
  NoteOutwardMotion(panelExt);
  if (panelExt.status == MECH_OPEN) deployState = Deployed;
}

void PPB::TrackSun() {
  if (trackingMode == Idle) trackingMode = Tracking;
  switch (trackingMode) {
    case Tracking:
      TurnTowardsSun(previousStep * kTrackingRate);
      SetAnimation(animWingRotation, trackingPosition);
      break;
    case Locking:
      TurnToLock(previousStep * kTrackingRate);
      SetAnimation(animWingRotation, trackingPosition);
      break;
    case Locked:
      SetAnimation(animWingRotation, 0);  // the position itself is kept
      break;
    default:
      break;
  }
}

// Turns the wings by step (in turns) the shorter way towards the Sun's direction in the module's
// x-z plane, and onto it once it lies within the step. The Sun stands at the global origin.
void PPB::TurnTowardsSun(double step) {
  VECTOR3 global, towardsSun;
  GetGlobalPos(global);
  Global2Local(-global, towardsSun);  // only the direction counts
  const double target = std::atan2(-towardsSun.x, towardsSun.z) + kPi;  // 0..2 pi
  const double difference = target - kFullTurn * trackingPosition;
  double direction = 1;
  if ((difference > kPi) || (difference > -kPi && difference < 0)) direction = -1;
  const double turn = kFullTurn * step;
  // Within a step of the target, across the 0..1 seam too, the wings stand on it: on target
  // they hold still instead of stepping off and back every frame.
  const double offTarget = std::fabs(std::remainder(difference, kFullTurn));
  if (offTarget <= turn) {
    trackingPosition = target / kFullTurn;
  } else {
    trackingPosition += direction * step;
  }
  trackingPosition = Wrapped(trackingPosition);
}

// Turns the wings on to the stowed angle: up through 1 from above the turn-back position, down
// to 0 otherwise. Reaching the end locks them at 0.
void PPB::TurnToLock(double step) {
  bool reached;
  if (trackingPosition > kLockingTurnBack) {
    trackingPosition += step;
    reached = trackingPosition > 1;
  } else {
    trackingPosition -= step;
    reached = trackingPosition < 0;
  }
  if (reached) {
    trackingMode = Locked;
    trackingPosition = 0;
  }
  trackingPosition = Wrapped(trackingPosition);
}
