#include "free_rotation.h"

#include <algorithm>
#include <cmath>

namespace varn {

namespace {

// The largest turn, in radians, of the asymmetric rest within one sub-step.
const double kMaxRestTurn = 0.05;
// The fourth-order composition of the symmetric split (Yoshida's triple jump): sub-steps of
// these fractions, the middle one backwards.
const double kOuter = 1 / (2 - std::cbrt(2.0));
const double kInner = 1 - 2 * kOuter;

// The rotation by angle about the unit vector axis (Rodrigues).
MATRIX3 AxisRotation(const VECTOR3& axis, double angle) {
  const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  const double x = axis.x, y = axis.y, z = axis.z;
  MATRIX3 m;
  m.m11 = c + k * x * x, m.m12 = k * x * y - s * z, m.m13 = k * x * z + s * y;
  m.m21 = k * x * y + s * z, m.m22 = c + k * y * y, m.m23 = k * y * z - s * x;
  m.m31 = k * x * z - s * y, m.m32 = k * y * z + s * x, m.m33 = c + k * z * z;
  return m;
}

MATRIX3 Product(const MATRIX3& a, const MATRIX3& b) {
  MATRIX3 m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      m.data[3 * i + j] = a.data[3 * i] * b.data[j] + a.data[3 * i + 1] * b.data[3 + j] +
                          a.data[3 * i + 2] * b.data[6 + j];
  return m;
}

// A turn by angle about the body's principal axis k: the attitude's other two columns turn,
// and so do the momentum's other two components, back against it.
void TurnAbout(MATRIX3& rot, VECTOR3& momentum, int k, double angle) {
  const int i = (k + 1) % 3, j = (k + 2) % 3;
  const double c = std::cos(angle), s = std::sin(angle);
  for (int row = 0; row < 3; ++row) {
    double& ci = rot.data[3 * row + i];
    double& cj = rot.data[3 * row + j];
    const double oldI = ci;
    ci = c * oldI + s * cj;
    cj = -s * oldI + c * cj;
  }
  const double li = momentum.data[i];
  momentum.data[i] = c * li + s * momentum.data[j];
  momentum.data[j] = -s * li + c * momentum.data[j];
}

// The flow of a turn at the steady body rate omega (vessel frame) for a time: the attitude
// turns with it, and the body's angular momentum L, fixed in space, turns back against it
// as seen from the body.
void Turn(MATRIX3& rot, VECTOR3& momentum, const VECTOR3& omega, double t) {
  const double rate = length(omega);
  if (!(rate > 0)) return;
  const MATRIX3 turn = AxisRotation(omega / rate, rate * t);
  rot = Product(rot, turn);
  momentum = tmul(turn, momentum);
}

}  // namespace

int RotateFreely(MATRIX3& rot, VECTOR3& vrot, const VECTOR3& inertia, double dt) {
  const double moments[3] = {inertia.x, inertia.y, inertia.z};
  if (!(moments[0] > 0 && moments[1] > 0 && moments[2] > 0)) {
    VECTOR3 ignored = vrot;
    Turn(rot, ignored, vrot, dt);
    return 1;
  }
  // The symmetric pair (p, q) is the one whose inverse moments differ least; a is the axis.
  int a = 0;
  double closest = std::fabs(1 / moments[1] - 1 / moments[2]);
  for (int k = 1; k < 3; ++k) {
    const double gap = std::fabs(1 / moments[(k + 1) % 3] - 1 / moments[(k + 2) % 3]);
    if (gap < closest) closest = gap, a = k;
  }
  const int p = (a + 1) % 3, q = (a + 2) % 3;
  const double symmetric = 1 / moments[p];             // 1 / equatorial moment
  const double axial = 1 / moments[a] - symmetric;     // extra rate per momentum about a
  const double rest = 1 / moments[q] - symmetric;      // extra rate per momentum about q

  VECTOR3 momentum = _V(moments[0] * vrot.x, moments[1] * vrot.y, moments[2] * vrot.z);
  const int count = std::max(1, static_cast<int>(std::ceil(std::fabs(rest) * length(momentum) * dt / kMaxRestTurn)));
  // Each split is half the rest, the symmetric part (two flows that commute, each a steady
  // turn), the rest's other half. The rest leaves the momentum about q as it is, so the halves
  // of neighbouring splits join into one turn.
  const double h = dt / count;
  const double steps[3] = {kOuter * h, kInner * h, kOuter * h};
  double restTime = steps[0] / 2;
  for (int k = 0; k < count; ++k) {
    for (int part = 0; part < 3; ++part) {
      TurnAbout(rot, momentum, q, rest * momentum.data[q] * restTime);
      Turn(rot, momentum, momentum * symmetric, steps[part]);
      TurnAbout(rot, momentum, a, axial * momentum.data[a] * steps[part]);
      restTime = (steps[part] + steps[(part + 1) % 3]) / 2;
    }
  }
  TurnAbout(rot, momentum, q, rest * momentum.data[q] * steps[2] / 2);
  vrot = _V(momentum.x / moments[0], momentum.y / moments[1], momentum.z / moments[2]);
  return count;
}

}  // namespace varn
