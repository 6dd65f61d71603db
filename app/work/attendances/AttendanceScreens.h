#pragma once

// The attendance subsystem's start-up step (app/main.cpp): registers the
// punch clock with the screen registry and the console's "locate" command.
void registerAttendanceScreens();

// The places the location picker finds around the phone's starting fix (the
// app started for trying by hand; tests script their own).
void addAttendanceStartingPlaces();
