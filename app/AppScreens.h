#pragma once

// Registers every screen of the application with the screen registry, in the
// order the application has always done it (a later registration of a name
// and argument type replaces an earlier one). The program calls it once at
// start, before the launch; the test of every screen request calls it too,
// so that it asks the registry the program has. Main thread.
void registerAppScreens();
