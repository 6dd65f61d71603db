#pragma once

namespace platform {

// Coalesced writing of the settings stores (UserDefaults), for the app's own
// process. Once asked for, a change is no longer written at once: it is
// written when the main loop finishes the work it is at, together with every
// other change made meanwhile, so a launch that sets ten keys writes the file
// once, after its first frame. Reads in this process see a change at once;
// other processes see it after that turn. Whatever still waits when the
// process ends normally (exit or a return from main) is written then;
// synchronize() and writePendingUserDefaults() write it at once. A setter
// reports success for a change that waits; a failed write is logged, and the
// change kept in memory and written with the next one.
void coalesceUserDefaultsWrites();

// Writes every store's waiting changes now (the app going to the background
// or ending). True when nothing is left unwritten.
bool writePendingUserDefaults();

} // namespace platform
