/*
 * Converts between Earth-centred vectors and surface longitude, latitude, altitude and heading,
 * and builds the 3×3 rotations the host uses for attitudes. Matrices are read and written both
 * through m11…m33 and through data indexed row × 3 + column, so the two forms must keep the same
 * row order. Surface frames take y as the polar axis and measure longitude from x toward z.
 * PlaceLanded and LandingHeading apply and remove the same standing frame, so a heading from
 * LandingHeading, passed to PlaceLanded, gives back the surface rotation times that frame.
 */
#include "geometry.h"

#include "ground_contact.h"
#include "planet.h"

#include <algorithm>
#include <cmath>

namespace varn {

// Earth sits on the x axis, kEarthDistanceFromSun out, with no y or z offset.
VECTOR3 EarthCentre() { return _V(kEarthDistanceFromSun, 0, 0); }

// The three vectors become the columns, so for an attitude the body's x, y and z axes are read
// back as columns one to three.
MATRIX3 FromColumns(const VECTOR3& x, const VECTOR3& y, const VECTOR3& z) {
  MATRIX3 m;
  m.m11 = x.x, m.m12 = y.x, m.m13 = z.x;
  m.m21 = x.y, m.m22 = y.y, m.m23 = z.y;
  m.m31 = x.z, m.m32 = y.z, m.m33 = z.z;
  return m;
}

MATRIX3 Identity() { return FromColumns(_V(1, 0, 0), _V(0, 1, 0), _V(0, 0, 1)); }

// Row-by-column product through the row-major data array; a × b applies b first, then a.
MATRIX3 Multiply(const MATRIX3& a, const MATRIX3& b) {
  MATRIX3 m;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += a.data[row * 3 + k] * b.data[k * 3 + col];
      m.data[row * 3 + col] = sum;
    }
  return m;
}

// Swaps data[row×3+col] with data[col×3+row]; for a rotation this is its inverse.
MATRIX3 Transpose(const MATRIX3& m) {
  MATRIX3 t;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) t.data[col * 3 + row] = m.data[row * 3 + col];
  return t;
}

namespace {
// All three axes are unit and orthogonal; at lon 0, lat 0 up is (1,0,0), north (0,1,0) and east
// (0,0,1).
void SurfaceAxes(double lon, double lat, VECTOR3& up, VECTOR3& north, VECTOR3& east) {
  up = _V(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
  east = _V(-std::sin(lon), 0, std::cos(lon));
  north = _V(-std::sin(lat) * std::cos(lon), std::cos(lat), -std::sin(lat) * std::sin(lon));
}
}  // namespace

MATRIX3 SurfaceRotation(double lon, double lat, double heading) {
  VECTOR3 up, north, east;
  SurfaceAxes(lon, lat, up, north, east);
  // Heading 0 points forward to north and π/2 to east; right is then east at heading 0.
  const VECTOR3 forward = north * std::cos(heading) + east * std::sin(heading);
  const VECTOR3 right = east * std::cos(heading) - north * std::sin(heading);
  // Columns right, up, forward: the body's z axis is forward, which is the column HeadingOf reads
  // back.
  return FromColumns(right, up, forward);
}

VECTOR3 SurfacePosition(double lon, double lat, double altitude) {
  VECTOR3 up, north, east;
  SurfaceAxes(lon, lat, up, north, east);
  return up * (kEarthRadius + altitude);
}

void SurfaceCoordinates(const VECTOR3& r, double& lon, double& lat, double& altitude) {
  const double distance = length(r);
  altitude = distance - kEarthRadius;
  // The clamp keeps rounding past ±1 out of asin; a zero vector gives lat 0, lon atan2(0,0) = 0
  // and altitude −kEarthRadius.
  lat = distance > 0 ? std::asin(std::max(-1.0, std::min(1.0, r.y / distance))) : 0;
  lon = std::atan2(r.z, r.x);
}

double HeadingOf(const MATRIX3& rot, double lon, double lat) {
  VECTOR3 up, north, east;
  SurfaceAxes(lon, lat, up, north, east);
  const VECTOR3 forward = _V(rot.m13, rot.m23, rot.m33);
  // Measured from north toward east and shifted into [0, 2π), so a forward axis due west gives
  // 3π/2.
  double heading = std::atan2(dotp(forward, east), dotp(forward, north));
  if (heading < 0) heading += 2 * M_PI;
  return heading;
}

// A landed vessel stands at the standing height with no velocity or spin; its position is rebuilt
// from lon and lat, so any earlier radial error is dropped.
void PlaceLanded(VesselRecord& record) {
  const Standing standing = StandingOn(record.touchdown);
  record.landed = true;
  record.altitude = standing.height;
  record.rot = Multiply(SurfaceRotation(record.lon, record.lat, record.heading), standing.frame);
  record.rpos = SurfacePosition(record.lon, record.lat, record.altitude);
  record.rvel = _V(0, 0, 0);
  record.vrot = _V(0, 0, 0);
}

double LandingHeading(const VesselRecord& record) {
  // Takes the standing frame off the attitude before reading the heading, the inverse of
  // PlaceLanded's product.
  return HeadingOf(Multiply(record.rot, Transpose(StandingOn(record.touchdown).frame)), record.lon, record.lat);
}

// Angles about x, y and z in radians; m13 is sin of the y angle, which EulerFromRotation reads
// back.
MATRIX3 RotationFromEuler(const VECTOR3& arot) {
  const double ca = std::cos(arot.x), sa = std::sin(arot.x);
  const double cb = std::cos(arot.y), sb = std::sin(arot.y);
  const double cc = std::cos(arot.z), sc = std::sin(arot.z);
  MATRIX3 m;
  m.m11 = cb * cc, m.m12 = -cb * sc, m.m13 = sb;
  m.m21 = ca * sc + sa * sb * cc, m.m22 = ca * cc - sa * sb * sc, m.m23 = -sa * cb;
  m.m31 = sa * sc - ca * sb * cc, m.m32 = sa * cc + ca * sb * sc, m.m33 = ca * cb;
  return m;
}

VECTOR3 EulerFromRotation(const MATRIX3& m) {
  const double b = std::asin(std::max(-1.0, std::min(1.0, m.m13)));
  // Pitched a quarter turn up or down, the first and last angles turn about the same axis:
  // the whole turn goes into the first.
  if (std::hypot(m.m11, m.m12) < 1e-9) return _V(std::atan2(m.m32, m.m22), b, 0);
  // Otherwise the x angle comes from m23 and m33 and the z angle from m12 and m11, each in (−π,
  // π]; the y angle from asin stays in [−π/2, π/2].
  return _V(std::atan2(-m.m23, m.m33), b, std::atan2(-m.m12, m.m11));
}

}  // namespace varn
