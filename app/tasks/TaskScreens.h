#pragma once

// Puts the task screens other subsystems open by name into the screen
// registry (the task detail under the object-type router's name).
void registerTaskScreens();
