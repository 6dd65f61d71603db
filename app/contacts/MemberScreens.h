#pragma once

// Registers the member page, the member and department administration
// screens and the invitation screens with the screen registry, with the
// interface files they load. Main thread, at start.
void registerMemberScreens();
