#pragma once

// The files subsystem's start-up step (app/main.cpp): registers its screens
// with the screen registry and fills the hooks the store and the shell leave
// to the net-disk upload manager.
void registerFilesScreens();
