#pragma once
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

namespace platform {
class WebView;
}

namespace platform::testing {

class ScreenDriver;

// Drives the screen from text commands, one per line, and prints the screen
// dump after each:
//   dump | tap TEXT | press TEXT | type TEXT | clear | key NAME | back | home
//   | drag X1 Y1 X2 Y2 | pick WHEEL COMPONENT TITLE | webtap TARGET | shot FILE.png
//   | wait SECONDS | until TEXT | idle | help | quit
// TEXT is the rest of the line (a label, a button title, a placeholder, an
// accessibility label or identifier for tap). `clear` empties the focused
// field; `key` presses Return, Backspace or Escape (back, or close the
// screen on top), as the desktop window's keyboard does. `until` turns the app until something
// shows TEXT where a tap would reach it (no overlay lies over it), or a web
// page shown there holds it, at most
// untilLimitSeconds(), so a script need not guess how long
// the server takes. `idle` turns the app until it rests: no request to a
// server in flight, no web page loading, nothing moving, and the screen the
// same for kQuietSeconds; at most untilLimitSeconds(). `pick` turns wheel
// COMPONENT (from 0) of a shown picker to the row titled TITLE and lets go, so the picker's delegate hears it as a
// user's turn; WHEEL is the picker's number among those shown (0 topmost) or
// its accessibility label or identifier (a date picker's name reaches its
// wheels). `webtap` clicks inside the web page shown with the finger, on the
// element a CSS selector or its exact text finds (the page tells where it is,
// scrolled into view). Unknown or failed commands print an "error:" line and go
// on.
class ConsoleDriver {
public:
    explicit ConsoleDriver(ScreenDriver& driver);
    ConsoleDriver(const ConsoleDriver&) = delete;
    ConsoleDriver& operator=(const ConsoleDriver&) = delete;

    // Until quit or end of input.
    void run(std::istream& in, std::ostream& out);
    // One command; false for quit.
    bool execute(const std::string& line, std::ostream& out);
    // Whether each command ends by printing the screen (the default); "dump"
    // prints it either way. A run timed from outside reads no screens.
    void setPrintsScreen(bool prints) { printsScreen_ = prints; }

    static constexpr double kUntilLimitSeconds = 60;
    // How long the screen stays the same, with nothing in flight, before
    // `idle` calls the app at rest: a reply that lands starts it again.
    static constexpr double kQuietSeconds = 0.25;
    // How long `until` waits, once a web page holds the text, for a drawing
    // of the page that shows it.
    static constexpr double kDrawingLimitSeconds = 5;
    // kUntilLimitSeconds stretched by QUORBEL_TEST_TIME_FACTOR (1 to 100, as
    // the tests read it): a loaded machine takes longer to get anywhere.
    static double untilLimitSeconds();

    // A command a layer above adds (the devices' "locate"): it gets the rest
    // of the line and answers true, or false with the error to print.
    using Command = std::function<bool(const std::string& argument, std::string& error)>;
    static void addCommand(const std::string& name, Command command);

private:
    bool showsWithin(const std::string& text, double seconds);
    bool restsWithin(double seconds);
    // The web page shown where a finger reaches it that has the text, if any.
    std::shared_ptr<WebView> shownInWebPage(const std::string& text) const;
    // A request to a server in flight, a web page loading, or something
    // moving on screen.
    bool isBusy() const;
    bool pickWheel(const std::string& argument, std::string& error);
    bool tapInWebPage(const std::string& target, std::string& error);
    // Taps what shows the text where the finger reaches it: scrolled into
    // reach first when a list holds it out of reach, refused while an alert
    // lies over it.
    bool tapAsUser(const std::string& text, std::string& error);

    ScreenDriver& driver_;
    bool printsScreen_ = true;
};

} // namespace platform::testing
