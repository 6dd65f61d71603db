#pragma once

// Registers the account screens (the first-run splash, the login screen, the
// password recovery) under their class names with ScreenFactoryRegistry, and
// fills the shell's hooks that ask about them. Called once from main() before
// the launch. Main thread.
void registerAccountScreens();
