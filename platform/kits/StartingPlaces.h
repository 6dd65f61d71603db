#pragma once

namespace platform {

// The named places around where the demo's phone stands at start (Beijing's
// business district): the AMap search of a picker opened there lists them,
// and reverse geocoding names their streets. Adds them once, however often
// it is called.
void addStartingPlaces();

} // namespace platform
