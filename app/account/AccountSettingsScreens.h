#pragma once

// Registers the settings, about and account-and-security screens under their
// class names with ScreenFactoryRegistry. Called by registerAccountScreens().
void registerAccountSettingsScreens();
