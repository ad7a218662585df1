// The air's loads on a body against independent results: drag along the flow whatever the
// body's attitude, and airfoils that meet the flow at their own point.
#include "atmosphere.h"
#include "flight_model.h"
#include "planet.h"
#include "testkit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using varn::FlightState;
using varn::VesselRecord;

TEST(DragAlongTheFlow, ATiltedCanopyFallsStraightAtItsTerminalSpeed) {
  // A canopy body of 10220 kg, 2000 m² along z (CW 2 into its canopy, 0.8 the other way), 26 m²
  // across (CW 1), hanging 30° off the vertical, let go at rest 2500 m up. Each face's drag
  // counts by the square of the flow across it, 2 · 2000 cos² 30° + 1 · 26 sin² 30°, and the
  // body falls straight at √(2mg / (ρ CW·A)).
  const double mass = 10220, tilt = 30 * M_PI / 180, c = std::cos(tilt), s = std::sin(tilt);
  VesselRecord canopy;
  canopy.emptyMass = mass;
  canopy.size = 30;
  canopy.cw[0] = 0.8, canopy.cw[1] = 2, canopy.cw[2] = canopy.cw[3] = 1;
  canopy.crossSections = _V(26, 26, 2000);
  canopy.pmi = _V(9, 9, 3);
  // Up is global +x at the start; the vessel's z is tilted 30° from it towards +y.
  FlightState state;
  state.pos = _V(varn::kEarthRadius + 2500, 0, 0);
  state.rot.m11 = -s, state.rot.m21 = c;  // vessel x
  state.rot.m32 = 1;                       // vessel y
  state.rot.m13 = c, state.rot.m23 = s;    // vessel z
  while (length(state.pos) - varn::kEarthRadius > 1000)
    state = varn::StepFreeFlight(canopy, state, {}, 0.02, canopy.propellants).next;

  const double densityAt1km = 1.1117;  // the standard's table
  const double r = varn::kEarthRadius + 1000, g = varn::kEarthGM / (r * r);
  const double terminal = std::sqrt(2 * mass * g / (densityAt1km * (2 * 2000 * c * c + 1 * 26 * s * s)));
  const VECTOR3 up = state.pos / length(state.pos);
  EXPECT_NEAR(-dotp(state.vel, up), terminal, terminal * 0.01);
  EXPECT_LT(length(state.vel - up * dotp(state.vel, up)), 0.05) << "drifts sideways";
}

TEST(DragAlongTheFlow, ALowOrbitDecaysOnTheTimeScaleOfTheStandardsUpperAir) {
  // A body of CW·A / m = 0.02 m²/kg in a circular orbit 180 km up, down to 100 km: against the
  // decay of a circular orbit, da/dt = -ρ (CW·A / m) √(μ a), through the standard's densities
  // (interpolated in their logarithm): about 10 hours; twice as long for 0.01 m²/kg.
  const double ballistic = 0.02;
  struct Density {
    double altitude, density;
  };
  const Density table[] = {{100e3, 5.604e-7}, {120e3, 2.222e-8}, {150e3, 2.076e-9}, {180e3, 5.194e-10}};
  const auto density = [&table](double h) {
    int k = 0;
    while (k < 2 && table[k + 1].altitude < h) ++k;
    const double f = (h - table[k].altitude) / (table[k + 1].altitude - table[k].altitude);
    return table[k].density * std::pow(table[k + 1].density / table[k].density, f);
  };
  double expected = 0;
  for (double a = varn::kEarthRadius + 180e3; a > varn::kEarthRadius + 100e3; a -= 100)
    expected += 100 / (density(a - 100 * 0.5 - varn::kEarthRadius) * ballistic * std::sqrt(varn::kEarthGM * a));

  VesselRecord body;
  body.emptyMass = 1000;
  body.cw[0] = body.cw[1] = body.cw[2] = body.cw[3] = 1;
  body.crossSections = _V(ballistic * 1000, ballistic * 1000, ballistic * 1000);
  const double a = varn::kEarthRadius + 180e3;
  FlightState state;
  state.pos = _V(a, 0, 0), state.vel = _V(0, std::sqrt(varn::kEarthGM / a), 0);
  state.rot.m11 = state.rot.m22 = state.rot.m33 = 1;
  const double dt = 2;
  double t = 0;
  while (length(state.pos) - varn::kEarthRadius > 100e3 && t < 2 * expected) {
    state = varn::StepFreeFlight(body, state, {}, dt, body.propellants).next;
    t += dt;
  }
  EXPECT_NEAR(t, expected, 0.2 * expected);
}

// A fin whose lift grows as 2π per radian of its angle of attack, with no drag or moment.
void Fin(double aoa, double, double, double* cl, double* cm, double* cd) {
  *cl = 2 * M_PI * aoa, *cm = 0, *cd = 0;
}

TEST(AirfoilsAtTheirOwnPoint, ATailDampsAYawingBody) {
  // A body flying level at 100 m/s, 1 km up, yawing at 0.02 rad/s, with a 2 m² fin 10 m behind
  // its centre. The fin meets the flow at the angle the body's yaw gives it and at the one its
  // own swing gives it, -ω L / V: a linear oscillator I ψ'' = -K ψ - D ψ' with K = q S a L and
  // D = ½ ρ V S a L². Its rate after 1 s, against that oscillator's closed form.
  const double mass = 1e5, inertia = 1e5, speed = 100, area = 2, slope = 2 * M_PI, arm = 10, w0 = 0.02;
  VesselRecord body;
  body.emptyMass = mass;
  body.pmi = _V(1, 1, 1);
  varn::AirfoilEntry fin;
  fin.align = LIFT_HORIZONTAL, fin.ref = _V(0, 0, -arm), fin.coeff = Fin, fin.chord = 1, fin.area = area;
  body.airfoils.push_back(fin);
  // Flying along global +z at the point above +x; the vessel's y up.
  FlightState state;
  state.pos = _V(varn::kEarthRadius + 1000, 0, 0);
  state.vel = _V(0, 0, speed);
  state.rot.m12 = 1, state.rot.m21 = -1, state.rot.m33 = 1;
  state.vrot = _V(0, w0, 0);
  const double dt = 0.01, seconds = 1;
  for (int k = 0; k < seconds / dt; ++k) state = varn::StepFreeFlight(body, state, {}, dt, body.propellants).next;

  const double rho = varn::AirAt(1000).density, q = 0.5 * rho * speed * speed;
  const double stiffness = q * area * slope * arm, damping = 0.5 * rho * speed * area * slope * arm * arm;
  const double sigma = damping / (2 * inertia), wd = std::sqrt(stiffness / inertia - sigma * sigma);
  const double expected = w0 * std::exp(-sigma * seconds) * (std::cos(wd * seconds) - sigma / wd * std::sin(wd * seconds));
  const double undamped = w0 * std::cos(std::sqrt(stiffness / inertia) * seconds);
  ASSERT_GT(std::fabs(expected - undamped), 0.1 * w0);  // the damping shows
  EXPECT_NEAR(state.vrot.y, expected, 0.03 * w0);
}

}  // namespace
