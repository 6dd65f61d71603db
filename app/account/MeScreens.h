#pragma once

// Registers the Me page, the profile, the message-notification settings and
// the help page by class name. Called once at start-up.
void registerMeScreens();
