#pragma once

// Registers the calendar's screens with the screen registry (the workbench
// opens "我的日程" by name). Called once at start-up.
void registerCalendarScreens();
