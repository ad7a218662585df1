// The planet's air: the US Standard Atmosphere 1976, its layers up to 86 km and its published
// table above, up to 1000 km, where the air ends. Called by the flight model for every airborne vessel, and by the host operations that
// report airspeed-related values. A pure function of altitude: no state, no allocation.
#pragma once

namespace varn {

struct Atmosphere {
  double density = 0;       // kg/m³
  double pressure = 0;      // Pa
  double temperature = 0;   // K
  double speedOfSound = 0;  // m/s
  double viscosity = 0;     // dynamic viscosity, Pa·s (Sutherland's law)
};

// From this altitude on there is no air.
const double kAtmosphereTop = 1000000.0;

// The air at a geometric altitude above the mean radius (metres).
Atmosphere AirAt(double altitude);

}  // namespace varn
