#pragma once

// Registers the workbench tab, the notification list and the likes page by
// class name, so the tab frame and the lists of other subsystems open them.
void registerWorkbenchScreens();
// The in-app browser, for every link and page the app opens.
void registerWebViewScreens();
