#include "platform/ui/testing/ConsoleDriver.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ScreenDriver.h"

#include <cmath>
#include <istream>
#include <ostream>

namespace platform::testing {

namespace {

std::string trim(const std::string& s)
{
    std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return {};
    std::size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

} // namespace

bool ConsoleDriver::showsWithin(const std::string& text, double seconds)
{
    auto shows = [&] {
        if (auto w = driver_.window())
            w->layoutIfNeeded();
        auto target = driver_.findText(text);
        return driver_.isReachable(target ? target : driver_.findId(text));
    };
    auto& loop = RunLoop::main();
    if (!loop.isVirtualClock())
        return loop.runUntil(shows, seconds);
    // On a virtual clock only the clock's moves make timed work happen.
    for (double waited = 0; !shows(); waited += 0.1) {
        if (waited >= seconds)
            return false;
        loop.advance(0.1);
    }
    return true;
}

ConsoleDriver::ConsoleDriver(ScreenDriver& driver)
    : driver_(driver)
{
}

void ConsoleDriver::run(std::istream& in, std::ostream& out)
{
    std::string line;
    while (std::getline(in, line)) {
        if (!execute(line, out))
            break;
    }
}

bool ConsoleDriver::execute(const std::string& raw, std::ostream& out)
{
    std::string line = trim(raw);
    if (line.empty() || line[0] == '#')
        return true;
    std::size_t space = line.find(' ');
    std::string command = line.substr(0, space);
    std::string arg = space == std::string::npos ? std::string() : trim(line.substr(space + 1));
    out << "> " << line << "\n";
    bool ok = true;
    std::string error;
    if (command == "quit") {
        return false;
    } else if (command == "dump") {
    } else if (command == "tap") {
        // The shown edit menu lies over everything: its items come first.
        ok = !arg.empty() && ((MenuController::shared().isMenuVisible() && MenuController::shared().performItem(arg)) || driver_.tap(arg));
        if (!ok)
            error = "nothing to tap shows \"" + arg + "\"";
    } else if (command == "press") {
        // A long press, on what shows the text or has the identifier.
        auto target = arg.empty() ? nullptr : driver_.findText(arg);
        if (!target && !arg.empty())
            target = driver_.findId(arg);
        ok = target && driver_.longPress(target);
        if (!ok)
            error = "nothing to press shows \"" + arg + "\"";
    } else if (command == "type") {
        auto w = driver_.window();
        bool focused = w && dynamic_cast<TextInput*>(w->firstResponder());
        if (!focused) {
            // No field has the focus: type into the first one on screen.
            auto field = driver_.findIf([](const View& v) {
                auto* f = dynamic_cast<const TextField*>(&v);
                auto* t = dynamic_cast<const TextView*>(&v);
                return (f && f->isEnabled()) || (t && t->isEditable());
            });
            if (field)
                driver_.tap(field);
        }
        ok = driver_.type(arg);
        if (!ok)
            error = "no text field to type into";
    } else if (command == "back") {
        ok = driver_.goBack();
        if (!ok)
            error = "nothing to go back from";
    } else if (command == "shot") {
        ok = !arg.empty() && driver_.screenshot(arg);
        if (!ok)
            error = "cannot write the screenshot to \"" + arg + "\"";
        else
            out << "wrote " << arg << "\n";
    } else if (command == "wait") {
        char* end = nullptr;
        double seconds = std::strtod(arg.c_str(), &end);
        ok = !arg.empty() && end && *end == '\0' && std::isfinite(seconds) && seconds >= 0 && seconds <= 3600;
        if (ok)
            driver_.wait(seconds);
        else
            error = "wait takes a number of seconds (0 to 3600)";
    } else if (command == "until") {
        ok = !arg.empty() && showsWithin(arg, kUntilLimitSeconds);
        if (!ok)
            error = "nothing showed \"" + arg + "\" within " + std::to_string(int(kUntilLimitSeconds)) + " seconds";
    } else {
        ok = false;
        error = "unknown command \"" + command + "\" (dump, tap, press, type, back, shot, wait, until, quit)";
    }
    if (!ok)
        out << "error: " << error << "\n";
    driver_.settle();
    out << driver_.dump();
    out.flush();
    return true;
}

} // namespace platform::testing
