#include "atmosphere.h"

#include <cmath>

namespace varn {

namespace {

// The standard's constants.
const double kEarthRadiusForGeopotential = 6356766.0;  // m
const double kGasConstant = 8.31432;                   // J/(mol·K)
const double kMolarMass = 0.0289644;                   // kg/mol
const double kStandardGravity = 9.80665;               // m/s²
const double kSpecificGas = kGasConstant / kMolarMass;
const double kHeatRatio = 1.4;
const double kFadeStart = 86000.0;  // geometric altitude where the standard's lower part ends

// The seven layers of the lower atmosphere, by geopotential altitude.
struct Layer {
  double base;      // geopotential altitude, m
  double temperature;  // at the base, K
  double lapse;     // K/m
  double pressure;  // at the base, Pa
};
const Layer kLayers[] = {
    {0, 288.15, -0.0065, 101325.0},     {11000, 216.65, 0.0, 22632.06},   {20000, 216.65, 0.001, 5474.889},
    {32000, 228.65, 0.0028, 868.0187},  {47000, 270.65, 0.0, 110.9063},  {51000, 270.65, -0.0028, 66.93887},
    {71000, 214.65, -0.002, 3.956420},
};

// Temperature and pressure of the lower atmosphere at a geometric altitude up to 86 km.
void LowerAtmosphere(double altitude, double& temperature, double& pressure) {
  const double h = kEarthRadiusForGeopotential * altitude / (kEarthRadiusForGeopotential + altitude);
  const Layer* layer = &kLayers[0];
  for (const Layer& candidate : kLayers)
    if (h >= candidate.base) layer = &candidate;
  const double dh = h - layer->base;
  temperature = layer->temperature + layer->lapse * dh;
  const double gmr = kStandardGravity / kSpecificGas;
  if (layer->lapse == 0) {
    pressure = layer->pressure * std::exp(-gmr * dh / layer->temperature);
  } else {
    pressure = layer->pressure * std::pow(layer->temperature / temperature, gmr / layer->lapse);
  }
}

Atmosphere FromTemperatureAndPressure(double temperature, double pressure) {
  Atmosphere air;
  air.temperature = temperature;
  air.pressure = pressure;
  air.density = pressure / (kSpecificGas * temperature);
  air.speedOfSound = std::sqrt(kHeatRatio * kSpecificGas * temperature);
  air.viscosity = 1.458e-6 * temperature * std::sqrt(temperature) / (temperature + 110.4);
  return air;
}

}  // namespace

Atmosphere AirAt(double altitude) {
  double temperature, pressure;
  if (altitude <= kFadeStart) {
    LowerAtmosphere(altitude < -5000 ? -5000 : altitude, temperature, pressure);
    return FromTemperatureAndPressure(temperature, pressure);
  }
  // Above 86 km: isothermal at the 86 km temperature, with the pressure's scale height there,
  // times a smoothstep that takes it to none at the top with zero slope at both ends.
  LowerAtmosphere(kFadeStart, temperature, pressure);
  if (altitude >= kAtmosphereTop) {
    Atmosphere air = FromTemperatureAndPressure(temperature, pressure);
    air.pressure = air.density = 0;
    return air;
  }
  const double scaleHeight = kSpecificGas * temperature / kStandardGravity;
  const double x = (altitude - kFadeStart) / (kAtmosphereTop - kFadeStart);
  const double fade = 1 - x * x * (3 - 2 * x);
  return FromTemperatureAndPressure(temperature, pressure * std::exp(-(altitude - kFadeStart) / scaleHeight) * fade);
}

}  // namespace varn
