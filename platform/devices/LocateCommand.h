#pragma once

namespace platform {

// The console's "locate LAT LON [ACCURACY]" (WGS-84 degrees, metres) and
// "locate off": moves the simulated position or switches the fix off.
void registerLocateCommand();

// Where the demo's phone stands at start: Beijing's business district, WGS-84.
inline constexpr double kStartingFixLatitude = 39.9087;
inline constexpr double kStartingFixLongitude = 116.4551;

} // namespace platform
