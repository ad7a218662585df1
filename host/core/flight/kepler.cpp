#include "kepler.h"

#include <algorithm>
#include <cmath>

namespace varn {

namespace {

// Stumpff's functions C(z) = (1 - cos√z)/z and S(z) = (√z - sin√z)/√z³, continued through
// z = 0 and into z < 0 by their series and hyperbolic forms.
void Stumpff(double z, double& c, double& s) {
  if (z > 1e-3) {
    const double r = std::sqrt(z);
    c = (1 - std::cos(r)) / z;
    s = (r - std::sin(r)) / (z * r);
  } else if (z < -1e-3) {
    const double r = std::sqrt(-z);
    c = (std::cosh(r) - 1) / -z;
    s = (std::sinh(r) - r) / (-z * r);
  } else {
    c = 1.0 / 2 - z / 24 + z * z / 720 - z * z * z / 40320;
    s = 1.0 / 6 - z / 120 + z * z / 5040 - z * z * z / 362880;
  }
}

}  // namespace

KeplerArc KeplerPropagate(const VECTOR3& pos, const VECTOR3& vel, double mu, double dt) {
  KeplerArc arc;
  const double r0 = length(pos);
  const double sqrtMu = std::sqrt(mu);
  const double rv = dotp(pos, vel);                   // r0 · radial speed
  const double alpha = 2 / r0 - dotp(vel, vel) / mu;  // 1 / semi-major axis; <= 0 when unbound
  const double h2 = dotp(crossp(pos, vel), crossp(pos, vel));
  const double p = h2 / mu;                                 // semi-latus rectum
  const double e = std::sqrt(std::max(0.0, 1 - p * alpha));  // eccentricity
  const double periapsis = p / (1 + e);

  // Whole revolutions of a bound orbit change nothing: only the rest of the time is flown.
  double t = dt;
  const double period = alpha > 0 ? 2 * M_PI / (sqrtMu * alpha * std::sqrt(alpha)) : 0;
  if (alpha > 0 && t >= period) t = std::fmod(t, period);

  // Kepler's equation in the universal anomaly x: F(x) = √mu·t, with F' = r(x) > 0, so a
  // Newton step kept inside a bracket that shrinks converges for every conic.
  auto kepler = [&](double x, double& radius) {
    const double z = alpha * x * x;
    double c, s;
    Stumpff(z, c, s);
    radius = x * x * c + rv / sqrtMu * x * (1 - z * s) + r0 * (1 - z * c);
    return rv / sqrtMu * x * x * c + (1 - alpha * r0) * x * x * x * s + r0 * x - sqrtMu * t;
  };
  double lo = 0, hi = alpha > 0 ? 2 * M_PI / std::sqrt(alpha) : std::max(1.0, sqrtMu * t / r0);
  double radius = r0;
  for (int k = 0; k < 200 && alpha <= 0 && kepler(hi, radius) < 0; ++k) hi *= 2;
  double x = alpha > 0 ? std::min(sqrtMu * alpha * t, hi) : sqrtMu * t / r0;
  for (int iteration = 0; iteration < 100; ++iteration) {
    const double f = kepler(x, radius);
    if (f == 0) break;
    (f < 0 ? lo : hi) = x;
    double next = x - f / radius;
    if (!(next > lo && next < hi)) next = (lo + hi) / 2;
    if (std::fabs(next - x) <= 1e-15 * std::max(1.0, std::fabs(x))) {
      x = next;
      break;
    }
    x = next;
  }

  const double z = alpha * x * x;
  double c, s;
  Stumpff(z, c, s);
  radius = x * x * c + rv / sqrtMu * x * (1 - z * s) + r0 * (1 - z * c);
  const double f = 1 - x * x / r0 * c, g = t - x * x * x / sqrtMu * s;
  const double fDot = sqrtMu / (radius * r0) * x * (z * s - 1), gDot = 1 - x * x / radius * c;
  arc.pos = pos * f + vel * g;
  arc.vel = pos * fDot + vel * gDot;

  // The path dips below both ends only where it passes its periapsis: an unbound path that
  // falls and then rises, or a bound orbit flown for as long as it takes to come round to it.
  const bool falling = rv < 0, rising = dotp(arc.pos, arc.vel) > 0;
  bool pastPeriapsis = falling && rising;
  if (alpha > 0 && e > 0) {
    // The mean anomaly from the eccentric one, in (-pi, pi]: negative while falling.
    const double a = 1 / alpha;
    const double anomaly = std::atan2(rv / std::sqrt(mu * a), 1 - r0 / a);
    const double mean = anomaly - e * std::sin(anomaly);
    const double toPeriapsis = (mean < 0 ? -mean : 2 * M_PI - mean) / (sqrtMu * alpha * std::sqrt(alpha));
    pastPeriapsis = dt >= toPeriapsis;
  }
  arc.lowest = pastPeriapsis ? periapsis : std::min(r0, length(arc.pos));
  return arc;
}

}  // namespace varn
