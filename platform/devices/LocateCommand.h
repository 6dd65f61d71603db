#pragma once

namespace platform {

// The console's "locate LAT LON [ACCURACY]" (WGS-84 degrees, metres),
// "locate off", "locate hold", "locate release", "locate denied" and
// "locate allowed": moves the simulated position, switches the fix off, keeps
// the device searching (no fix until released), or takes the app's
// permission away and gives it back.
void registerLocateCommand();

// Where the demo's phone stands at start: Beijing's business district, WGS-84.
inline constexpr double kStartingFixLatitude = 39.9087;
inline constexpr double kStartingFixLongitude = 116.4551;

} // namespace platform
