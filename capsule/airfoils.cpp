// The entry airfoils: lift and moment coefficients interpolated from tables over the angle of
// attack, -180 to +180 degrees in steps of 30, and drag from a constant plus the induced drag.
#include "capsule.h"

#include <cmath>

namespace capsule {

namespace {

const int kPoints = 13;
const double kPi = 3.141592653589793;
const double kBaseDrag = 0.25;
const double kAspectRatio = 1.27;
const double kWingEfficiency = 0.3;

const double kLiftVertical[kPoints] = {0, -0.12, -0.1, 0, 0, 0, 0, 0, 0, 0, 0.1, 0.12, 0};
const double kMomentVertical[kPoints] = {0,      -0.0002, -0.0004, -0.0004, -0.0003, -0.0002, 0,
                                         0.0002, 0.0003,  0.0004,  0.0004,  0.0002,  0};
const double kLiftHorizontal[kPoints] = {0, -0.1, -0.1, 0, 0, 0, 0, 0, 0, 0, 0.1, 0.1, 0};

// The table segment of an angle of attack and the fraction along it; +180 degrees is the end of
// the last segment.
void Locate(double aoa, int& i, double& f) {
  static const double step = 30 * kDegree;
  const double position = (aoa + kPi) / step;
  // Clamped before the conversion, so that no angle (not even NaN) overflows the integer.
  double whole = std::trunc(position);
  if (!(whole >= 0)) whole = 0;
  if (whole > kPoints - 2) whole = kPoints - 2;
  i = static_cast<int>(whole);
  f = position - whole;
}

double Interpolate(const double* table, int i, double f) { return table[i] + (table[i + 1] - table[i]) * f; }

}  // namespace

void LiftCoeffVertical(double aoa, double, double, double* cl, double* cm, double* cd) {
  int i;
  double f;
  Locate(aoa, i, f);
  *cl = Interpolate(kLiftVertical, i, f);
  *cm = 0.1 * Interpolate(kMomentVertical, i, f);
  *cd = kBaseDrag + oapiGetInducedDrag(*cl, kAspectRatio, kWingEfficiency);
}

void LiftCoeffHorizontal(double aoa, double, double, double* cl, double* cm, double* cd) {
  int i;
  double f;
  Locate(aoa, i, f);
  *cl = Interpolate(kLiftHorizontal, i, f);
  *cm = 0;
  *cd = kBaseDrag + oapiGetInducedDrag(*cl, kAspectRatio, kWingEfficiency);
}

}  // namespace capsule
