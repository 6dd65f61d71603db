#pragma once

// The attendance subsystem's start-up step (app/main.cpp): registers the
// punch clock with the screen registry and the console's "locate" command.
void registerAttendanceScreens();
