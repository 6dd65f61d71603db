#pragma once

// Registers the project module's screens that other subsystems open by name
// (the sub-task composer of the task screens).
void registerProjectScreens();
