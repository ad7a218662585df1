// The entry airfoils' coefficient functions, called as the host calls them, against the
// tables worked out here: interpolation between table points, the ends at -180 and +180
// degrees, and drag from the induced-drag formula cl^2 / (pi A e).
#include "capsule_test_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace capsuletest {
namespace {

const double kDeg = M_PI / 180;

double InducedDrag(double cl) { return cl * cl / (M_PI * 1.27 * 0.3); }

TEST(CapsuleAirfoils, CoefficientsOverTheAngleOfAttack) {
  auto sim = LoadCapsule({"MODE 2"});
  const VesselRecord& cm = *sim->Find(kCapsule);
  ASSERT_EQ(cm.airfoils.size(), 2u);
  const AirfoilCoeffFunc vertical = cm.airfoils[0].coeff;
  const AirfoilCoeffFunc horizontal = cm.airfoils[1].coeff;

  struct Case {
    double aoaDeg;
    double liftVertical, momentVertical, liftHorizontal;
  };
  const Case cases[] = {
      {-180, 0, 0, 0},                      // the first table point, f = 0
      {-165, -0.06, 0.1 * -0.0001, -0.05},  // halfway to -150
      {-150, -0.12, 0.1 * -0.0002, -0.1},   // a table point
      {-140, -0.12 + 0.02 / 3, 0.1 * (-0.0002 - 0.0002 / 3), -0.1},
      {0, 0, 0, 0},               // straight into the flow
      {45, 0, 0.1 * 0.00025, 0},  // lift is zero here, the moment is not
      {135, 0.11, 0.1 * 0.0003, 0.1},
      {165, 0.06, 0.1 * 0.0001, 0.05},
      {180, 0, 0, 0},  // the last segment at its end, f = 1
  };
  for (const Case& c : cases) {
    double cl, cm, cd;
    vertical(c.aoaDeg * kDeg, 0.5, 1e6, &cl, &cm, &cd);
    EXPECT_NEAR(cl, c.liftVertical, 1e-12) << c.aoaDeg;
    EXPECT_NEAR(cm, c.momentVertical, 1e-12) << c.aoaDeg;
    EXPECT_NEAR(cd, 0.25 + InducedDrag(c.liftVertical), 1e-12) << c.aoaDeg;
    horizontal(c.aoaDeg * kDeg, 0.5, 1e6, &cl, &cm, &cd);
    EXPECT_NEAR(cl, c.liftHorizontal, 1e-12) << c.aoaDeg;
    EXPECT_EQ(cm, 0) << c.aoaDeg;
    EXPECT_NEAR(cd, 0.25 + InducedDrag(c.liftHorizontal), 1e-12) << c.aoaDeg;
  }
}

TEST(CapsuleAirfoils, AnglesBeyondTheTableStayOnItsEndSegments) {
  auto sim = LoadCapsule({"MODE 2"});
  const AirfoilCoeffFunc vertical = sim->Find(kCapsule)->airfoils[0].coeff;
  double cl, cm, cd;
  vertical(M_PI + 15 * kDeg, 0, 0, &cl, &cm, &cd);  // carried on along the last segment
  EXPECT_NEAR(cl, -0.06, 1e-12);
  vertical(-M_PI - 15 * kDeg, 0, 0, &cl, &cm, &cd);
  EXPECT_NEAR(cl, 0.06, 1e-12);
  vertical(NAN, 0, 0, &cl, &cm, &cd);  // no table index from nothing, and no crash
  EXPECT_TRUE(std::isnan(cl));
}

}  // namespace
}  // namespace capsuletest
