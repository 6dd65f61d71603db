#pragma once

// Plugs the account screens that follow a login (organisation choice, join
// request pending, first profile set-up, first-login loading overlay) into
// the shell's hooks and the screen registry. Once, at start-up, before the
// launch.
void registerAccountSetupScreens();
