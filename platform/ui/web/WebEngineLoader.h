#pragma once
#include <string>

namespace platform::web {

class Engine;

// The process's web engine, loaded at the first call (the module, the
// toolkit, the web process's context) and served by the main run loop from
// then on. Null when it cannot run here: no display, or the module missing;
// the reason is logged once and web views stay blank.
Engine* sharedEngine();

// Whether web views show pages through the engine. The app turns it on at
// launch; off, web views keep the headless page stand-in (no web process),
// which the tests of screens that merely hold a web view use.
bool isEngineEnabled();
void setEngineEnabled(bool enabled);

// A file URL whose file lies inside the app's sandbox (true for any address
// that is not a file URL).
bool isSandboxFileURL(const std::string& url);

} // namespace platform::web
