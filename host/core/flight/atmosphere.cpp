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
const double kUpperBase = 86000.0;  // geometric altitude where the well-mixed lower air ends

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

// The upper air by geometric altitude, from the standard's published table: pressure and
// density, between which the air is interpolated in their logarithms (both fall nearly
// exponentially). Rows at 5 km where the air changes fastest, then 10 km, then 50 km.
struct UpperRow {
  double altitude;  // km
  double pressure;  // Pa
  double density;   // kg/m³
};
const UpperRow kUpperTable[] = {
    {86, 3.7338e-1, 6.958e-6},   {90, 1.8359e-1, 3.416e-6},   {95, 7.5966e-2, 1.393e-6},
    {100, 3.2011e-2, 5.604e-7},  {105, 1.4507e-2, 2.325e-7},  {110, 7.1042e-3, 9.708e-8},
    {115, 4.0096e-3, 4.289e-8},  {120, 2.5382e-3, 2.222e-8},  {130, 1.2505e-3, 8.152e-9},
    {140, 7.2028e-4, 3.831e-9},  {150, 4.5422e-4, 2.076e-9},  {160, 3.0395e-4, 1.233e-9},
    {170, 2.1210e-4, 7.815e-10}, {180, 1.5271e-4, 5.194e-10}, {190, 1.1266e-4, 3.581e-10},
    {200, 8.4736e-5, 2.541e-10}, {210, 6.4756e-5, 1.846e-10}, {220, 5.0149e-5, 1.367e-10},
    {230, 3.9276e-5, 1.029e-10}, {240, 3.1059e-5, 7.858e-11}, {250, 2.4767e-5, 6.073e-11},
    {260, 1.9894e-5, 4.742e-11}, {270, 1.6083e-5, 3.738e-11}, {280, 1.3076e-5, 2.971e-11},
    {290, 1.0683e-5, 2.378e-11}, {300, 8.7704e-6, 1.916e-11}, {350, 3.4498e-6, 6.977e-12},
    {400, 1.4518e-6, 2.803e-12}, {450, 6.4468e-7, 1.184e-12}, {500, 3.0236e-7, 5.215e-13},
    {550, 1.5137e-7, 2.384e-13}, {600, 8.2130e-8, 1.137e-13}, {650, 4.8865e-8, 5.712e-14},
    {700, 3.1908e-8, 3.070e-14}, {750, 2.2599e-8, 1.788e-14}, {800, 1.7036e-8, 1.136e-14},
    {850, 1.3415e-8, 7.824e-15}, {900, 1.0873e-8, 5.759e-15}, {950, 8.9816e-9, 4.453e-15},
    {1000, 7.5138e-9, 3.561e-15},
};

// The upper air's kinetic temperature by geometric altitude (km), as the standard defines it:
// isothermal to 91 km, an elliptical rise to 110 km, linear to 120 km, then approaching the
// exospheric 1000 K exponentially.
double UpperTemperature(double z) {
  if (z < 91) return 186.8673;
  if (z < 110) {
    const double x = (z - 91) / -19.9429;
    return 263.1905 - 76.3232 * std::sqrt(1 - x * x);
  }
  if (z < 120) return 240 + 12 * (z - 110);
  const double r = kEarthRadiusForGeopotential / 1000;
  const double xi = (z - 120) * (r + 120) / (r + z);
  return 1000 - 640 * std::exp(-0.01875 * xi);
}

// The air where sound and viscosity come from temperature and the gas's own pressure over
// density (above 86 km the gas is lighter than the mixed air below).
Atmosphere AirOf(double temperature, double pressure, double density) {
  Atmosphere air;
  air.temperature = temperature;
  air.pressure = pressure;
  air.density = density;
  air.speedOfSound = std::sqrt(kHeatRatio * pressure / density);
  air.viscosity = 1.458e-6 * temperature * std::sqrt(temperature) / (temperature + 110.4);
  return air;
}

Atmosphere UpperAtmosphere(double altitude) {
  const double z = altitude / 1000;
  const UpperRow* row = kUpperTable;
  while (row[1].altitude < z) ++row;
  const UpperRow& next = row[1];
  const double f = (z - row->altitude) / (next.altitude - row->altitude);
  const auto between = [f](double a, double b) { return a * std::exp(f * std::log(b / a)); };
  return AirOf(UpperTemperature(z), between(row->pressure, next.pressure), between(row->density, next.density));
}

}  // namespace

Atmosphere AirAt(double altitude) {
  if (altitude <= kUpperBase) {
    double temperature, pressure;
    LowerAtmosphere(altitude < -5000 ? -5000 : altitude, temperature, pressure);
    return AirOf(temperature, pressure, pressure / (kSpecificGas * temperature));
  }
  if (altitude < kAtmosphereTop) return UpperAtmosphere(altitude);
  // Past the top: no air, at the exospheric temperature.
  Atmosphere air;
  air.temperature = 1000;
  return air;
}

}  // namespace varn
