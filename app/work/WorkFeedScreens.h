#pragma once

// The work feed's start-up step for its composers and lists (app/main.cpp):
// registers them under the class names the shell, the drawer and the Me
// page open them by.
void registerWorkFeedScreens();
