// The one planet of the world: a non-rotating sphere fixed in the global frame, whose air
// does not move. Used by the flight model, the frame's geometry and the host operations.
#pragma once

namespace varn {

const double kEarthRadius = 6371010.0;
const double kEarthGM = 3.986004418e14;
const double kEarthDistanceFromSun = 1.496e11;  // along global +x; the Sun is the global origin

}  // namespace varn
