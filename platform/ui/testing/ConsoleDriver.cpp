#include "platform/ui/testing/ConsoleDriver.h"
#include "platform/ui/testing/TapTarget.h"

#include <map>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Utf16.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/MemoryWarning.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/UIAnimation.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "platform/ui/charts/ChartAnimation.h"
#include "platform/ui/testing/ScreenDriver.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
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

constexpr const char* kHelp =
    "commands, one a line (TEXT is the rest of the line):\n"
    "  dump            print the screen\n"
    "  tap TEXT        tap what shows TEXT (a title, a label, a placeholder, an accessibility label or identifier);\n"
    "                  of several, the one a tap reaches and most in view\n"
    "  press TEXT      long-press it\n"
    "  type TEXT       type into the focused field (or the first field on screen)\n"
    "  clear           empty the focused field\n"
    "  key NAME        press a key: Return, Backspace or Escape (back, or close the screen on top)\n"
    "  back            go back\n"
    "  home            back to the first screen: whatever is presented closed, every navigation stack at its root\n"
    "  drag X1 Y1 X2 Y2  drag one finger between two window points\n"
    "  drag X1 Y1 X2 Y2 hold  press a second at the first point, move, and keep the finger down\n"
    "                  (it lifts before the next command other than shot, wait or dump)\n"
    "  webtap TARGET   click inside the web page shown: TARGET is a CSS selector, else the text of what to click\n"
    "                  (the innermost element showing exactly that text, else holding it); the page scrolls it into view first\n"
    "  pick WHEEL COMPONENT TITLE  turn a wheel of a shown picker to the row titled TITLE, as a finger does\n"
    "                  (WHEEL: 0 for the topmost picker shown, 1 the next, ...; or its accessibility label or identifier)\n"
    "  wait SECONDS    let the app run\n"
    "  until TEXT      let the app run until TEXT shows where a tap reaches it (or in the web page shown)\n"
    "  idle            let the app run until it rests: no request in flight, no page loading, nothing moving,\n"
    "                  the screen unchanged for a moment\n"
    "  memory-warning  the system runs short of memory: the notice, then every screen on display is told\n"
    "  shot FILE.png   write a screenshot\n"
    "  help            this list\n"
    "  quit            end\n";

// The focused field's text, or nothing when the focus is on no text.
std::optional<std::string> focusedText(Responder* responder)
{
    if (auto* field = dynamic_cast<TextField*>(responder))
        return field->text();
    if (auto* view = dynamic_cast<TextView*>(responder))
        return view->text();
    return std::nullopt;
}

// Parses "WHEEL COMPONENT TITLE" into its three parts; the title is the
// rest of the line and may hold spaces.
bool splitPick(const std::string& arg, std::string& wheel, int& component, std::string& title)
{
    std::istringstream in(arg);
    std::string componentText;
    if (!(in >> wheel >> componentText))
        return false;
    if (componentText.empty() || componentText.size() > 3 || componentText.find_first_not_of("0123456789") != std::string::npos)
        return false;
    component = std::stoi(componentText);
    std::string rest;
    std::getline(in, rest);
    title = trim(rest);
    return !title.empty();
}

bool isWheelNumber(const std::string& s)
{
    return !s.empty() && s.size() <= 6 && s.find_first_not_of("0123456789") == std::string::npos;
}

// Finds the element in the page, scrolls it to the middle of the view and
// gives the middle of its first box (a link broken over two lines has a
// box per line, and the space between them is not the link) in the page's
// coordinates with the page's viewport size,
// as "[x,y,width,height]"; "none" when nothing matches, "hidden" when it takes no
// room. The target is a selector first (a text such as "退出邮箱" is not one),
// then the innermost element whose shown text or button value is exactly it,
// then the innermost one whose text holds it (a mail's subject in its row).
std::string webTargetScript(const std::string& target)
{
    return "(function(q){var el=null;try{el=document.querySelector(q);}catch(e){}"
           "function find(same){var found=null,all=document.body?document.body.querySelectorAll('*'):[];"
           "for(var i=0;i<all.length;i++){var n=all[i];"
           "var t=((n.tagName==='INPUT'?n.value:n.innerText)||'').trim();"
           "if((same?t===q:t.indexOf(q)>=0)&&(!found||found.contains(n)))found=n;}return found;}"
           "if(!el)el=find(true);if(!el)el=find(false);"
           "if(!el)return 'none';"
           "el.scrollIntoView({block:'center',inline:'center'});"
           "var rs=el.getClientRects(),r=null;for(var j=0;j<rs.length&&!r;j++)if(rs[j].width>0&&rs[j].height>0)r=rs[j];"
           "if(!r)return 'hidden';"
           "return JSON.stringify([r.left+r.width/2,r.top+r.height/2,window.innerWidth,window.innerHeight]);})("
        + nlohmann::json(target).dump() + ")";
}

} // namespace

bool ConsoleDriver::tapAsUser(const std::string& text, std::string& error)
{
    auto target = findTapTarget(driver_, text);
    if (!target || !driver_.isVisible(*target)) {
        error = "nothing to tap shows \"" + text + "\"";
        return false;
    }
    if (!driver_.isReachable(target)) {
        // An alert takes every touch until it is answered: a tap meant for
        // the screen under it is lost, or lands on the alert's own button.
        // (An action sheet goes away on a tap beside it, as a user expects.)
        auto alert = driver_.visibleAlert();
        if (alert && alert->preferredStyle() == AlertControllerStyle::Alert && !target->isDescendantOf(alert->view().get())) {
            error = "an alert lies over \"" + text + "\": answer it first";
            return false;
        }
        // A row under the tab bar, or half out of its list, is scrolled to
        // as a user would before tapping; the list reuses its rows as it
        // scrolls, so the target is looked up again.
        if (driver_.scrollIntoReach(target))
            target = findTapTarget(driver_, text);
    }
    if (!target || !driver_.tap(target)) {
        error = "nothing to tap shows \"" + text + "\"";
        return false;
    }
    return true;
}

bool ConsoleDriver::tapInWebPage(const std::string& target, std::string& error)
{
    if (target.empty()) {
        error = "webtap takes a CSS selector or the text of what to click in the web page";
        return false;
    }
    // What the screen still has to lay out (a bar it hides) moves the page
    // in the window: the page is placed first, then asked where things are.
    driver_.settle();
    // The topmost web view a finger reaches that shows a page.
    std::shared_ptr<WebView> page;
    for (const auto& view : driver_.findAll([](const View& v) { return dynamic_cast<const WebView*>(&v) != nullptr; })) {
        auto web = std::static_pointer_cast<WebView>(view);
        if (web->usesEngine() && driver_.isReachable(web))
            page = web;
    }
    if (!page) {
        error = "no web page shows where a finger reaches it";
        return false;
    }
    // A screen that has just shown or hidden a bar gives its page a new size
    // on the layout above; the page takes it a moment later, and a click in
    // between lands on the old layout (or nowhere). Until the page's size is
    // the view's, or for at most two seconds, the place is asked again.
    const Rect bounds = page->bounds();
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(2);
    // A page on a busy machine can take longer than one script's bound to
    // answer at all: no answer is asked again, for up to half a minute,
    // and is never taken for "nothing matches".
    const auto answerDeadline = start + std::chrono::seconds(30);
    std::string answer;
    nlohmann::json place;
    for (;;) {
        answer = page->stringByEvaluatingJavaScriptFromString(webTargetScript(target));
        const auto now = std::chrono::steady_clock::now();
        if (answer.empty()) {
            if (now >= answerDeadline)
                break;
            continue;
        }
        place = nlohmann::json::parse(answer, nullptr, false);
        const bool sized = place.is_array() && place.size() == 4 && place[3].is_number()
            && std::fabs(place[3].get<double>() - bounds.size.height) <= 1;
        if (sized || answer == "none" || answer == "hidden" || now >= deadline)
            break;
        RunLoop::main().runUntil([] { return false; }, 0.05);
    }
    if (answer.empty()) {
        error = "the page did not answer where \"" + target + "\" is";
        return false;
    }
    if (answer == "none") {
        error = "nothing in the page matches \"" + target + "\"";
        return false;
    }
    if (answer == "hidden") {
        error = "\"" + target + "\" takes no room in the page";
        return false;
    }
    if (!place.is_array() || place.size() != 4 || !place[0].is_number() || !place[1].is_number()
        || !place[2].is_number() || !place[3].is_number()) {
        error = "the page did not say where \"" + target + "\" is";
        return false;
    }
    // The page's pixels are the view's points unless the page is zoomed to
    // fit a wider layout.
    const double pageWidth = place[2].get<double>();
    const double pageHeight = place[3].get<double>();
    const double sx = pageWidth > 0 ? bounds.size.width / pageWidth : 1;
    const double sy = pageHeight > 0 ? bounds.size.height / pageHeight : 1;
    const Point inView { bounds.origin.x + place[0].get<double>() * sx, bounds.origin.y + place[1].get<double>() * sy };
    if (!std::isfinite(inView.x) || !std::isfinite(inView.y) || !bounds.contains(inView)) {
        error = "\"" + target + "\" lies outside the page's view";
        return false;
    }
    const Point at = page->convertPointToWindow(inView);
    auto w = driver_.window();
    auto hit = w ? w->hitTest(at) : nullptr;
    if (!hit || !(hit == page || hit->isDescendantOf(page.get()))) {
        error = "something lies over \"" + target + "\" in the page";
        return false;
    }
    return driver_.tapAt(at);
}

bool ConsoleDriver::pickWheel(const std::string& arg, std::string& error)
{
    std::string wheelName;
    std::string title;
    int component = 0;
    if (!splitPick(arg, wheelName, component, title)) {
        error = "pick takes WHEEL COMPONENT TITLE (WHEEL a number from 0 or an accessibility name, COMPONENT a number from 0)";
        return false;
    }
    if (auto w = driver_.window())
        w->layoutIfNeeded();
    // A date picker's wheels are a picker inside it: they count among the
    // shown wheels, and the date picker's name reaches them too.
    auto shown = driver_.findAll([](const View& v) { return dynamic_cast<const PickerView*>(&v) != nullptr; });
    if (shown.empty()) {
        error = "no picker wheel shows";
        return false;
    }
    std::shared_ptr<PickerView> picker;
    if (isWheelNumber(wheelName)) {
        const auto index = std::stoul(wheelName);
        if (index >= shown.size()) {
            error = "no picker " + wheelName + ": " + std::to_string(shown.size()) + " shown, numbered from 0";
            return false;
        }
        picker = std::static_pointer_cast<PickerView>(shown[index]);
    } else {
        auto named = driver_.findIf([&](const View& v) {
            return (v.accessibilityLabel() == wheelName || v.accessibilityIdentifier() == wheelName)
                && (dynamic_cast<const PickerView*>(&v) || dynamic_cast<const DatePicker*>(&v));
        });
        if (auto date = std::dynamic_pointer_cast<DatePicker>(named))
            picker = std::static_pointer_cast<PickerView>(date->wheels().sharedFromThis());
        else
            picker = std::dynamic_pointer_cast<PickerView>(named);
        if (!picker) {
            error = "no picker shown is named \"" + wheelName + "\"";
            return false;
        }
    }
    // A wheel lying under something else (a sheet, a loading cover) is out
    // of a finger's reach.
    if (!driver_.isReachable(picker)) {
        error = "the picker \"" + wheelName + "\" is covered";
        return false;
    }
    const int components = picker->numberOfComponents();
    if (component >= components) {
        error = "the picker \"" + wheelName + "\" has " + std::to_string(components) + " wheel(s), numbered from 0";
        return false;
    }
    const int rows = picker->numberOfRows(component);
    std::string seen;
    for (int row = 0; row < rows; ++row) {
        const std::string rowTitle = picker->titleFor(row, component);
        if (rowTitle == title) {
            if (driver_.spinPicker(*picker, component, row))
                return true;
            error = "the wheel would not turn to \"" + title + "\"";
            return false;
        }
        // Enough of the wheel to see what was meant, not a year wheel's
        // ten thousand rows.
        if (row < 12)
            seen += (row ? ", " : "") + rowTitle;
        else if (row == 12)
            seen += ", ...";
    }
    error = "wheel " + std::to_string(component) + " of the picker \"" + wheelName + "\" has no row \"" + title + "\" (rows: " + seen + ")";
    return false;
}

std::shared_ptr<WebView> ConsoleDriver::shownInWebPage(const std::string& text) const
{
    const std::string script = "(function(q){return document.body&&document.body.innerText.indexOf(q)>=0?'yes':'no';})("
        + nlohmann::json(text).dump() + ")";
    for (const auto& view : driver_.findAll([](const View& v) { return dynamic_cast<const WebView*>(&v) != nullptr; })) {
        auto page = std::static_pointer_cast<WebView>(view);
        if (page->usesEngine() && !page->isLoading() && driver_.isReachable(page)
            && page->stringByEvaluatingJavaScriptFromString(script) == "yes")
            return page;
    }
    return nullptr;
}

bool ConsoleDriver::showsWithin(const std::string& text, double seconds)
{
    std::shared_ptr<WebView> page;
    auto shows = [&] {
        if (auto w = driver_.window())
            w->layoutIfNeeded();
        auto target = driver_.findText(text);
        if (driver_.isReachable(target ? target : driver_.findId(text)))
            return true;
        page = shownInWebPage(text);
        return page != nullptr;
    };
    auto& loop = RunLoop::main();
    const double start = loop.now();
    if (!loop.isVirtualClock()) {
        if (!loop.runUntil(shows, seconds))
            return false;
    } else {
        // On a virtual clock only the clock's moves make timed work happen.
        for (double waited = 0; !shows(); waited += 0.1) {
            if (waited >= seconds)
                return false;
            loop.advance(0.1);
        }
    }
    if (!page)
        return true;
    // The page holds the text, but its drawing may be older than the
    // change: a picture taken next would not show it. A drawing begun now
    // does. The text is there either way: a drawing that does not come
    // (the engine drew nothing) costs a few seconds, not the command.
    const auto drawn = page->pageDrawings();
    page->drawPageAgain();
    auto fresh = [&] { return page->pageDrawings() > drawn && !page->isDrawingPage(); };
    const double left = std::min(kDrawingLimitSeconds, std::max(0.0, seconds - (loop.now() - start)));
    if (!loop.isVirtualClock()) {
        loop.runUntil(fresh, left);
        return true;
    }
    for (double waited = 0; !fresh() && waited < left; waited += 0.1)
        loop.advance(0.1);
    return true;
}

bool ConsoleDriver::isBusy() const
{
    if (HttpClient::shared().unfinishedCount() > 0 || UIAnimation::pendingCount() > 0 || ChartAnimation::runningCount() > 0)
        return true;
    return driver_.findIf([](const View& v) {
        auto* page = dynamic_cast<const WebView*>(&v);
        return page && page->isLoading();
    }) != nullptr;
}

bool ConsoleDriver::restsWithin(double seconds)
{
    auto& loop = RunLoop::main();
    const double start = loop.now();
    double quietSince = start;
    std::string shown;
    for (;;) {
        driver_.settle();
        const double now = loop.now();
        std::string dump = driver_.dump();
        // A reply that lands, a page that loads or a screen that changes
        // may bring more along: the quiet time starts again.
        if (isBusy() || dump != shown) {
            quietSince = now;
            shown = std::move(dump);
        } else if (now - quietSince >= kQuietSeconds) {
            return true;
        }
        if (now - start >= seconds)
            return false;
        if (loop.isVirtualClock())
            loop.advance(0.05);
        else
            loop.runUntil([] { return false; }, 0.05);
    }
}

namespace {

std::map<std::string, ConsoleDriver::Command>& addedCommands()
{
    static auto* commands = new std::map<std::string, ConsoleDriver::Command>();
    return *commands;
}

} // namespace

void ConsoleDriver::addCommand(const std::string& name, Command command)
{
    addedCommands()[name] = std::move(command);
}

ConsoleDriver::ConsoleDriver(ScreenDriver& driver)
    : driver_(driver)
{
}

double ConsoleDriver::untilLimitSeconds()
{
    static const double limit = [] {
        const char* text = std::getenv("QUORBEL_TEST_TIME_FACTOR");
        char* end = nullptr;
        const double factor = text ? std::strtod(text, &end) : 1;
        return kUntilLimitSeconds * (text && end != text && factor > 1 && factor <= 100 ? factor : 1.0);
    }();
    return limit;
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
    if (command != "shot" && command != "wait" && command != "dump")
        driver_.liftHeldFinger();
    bool ok = true;
    std::string error;
    if (command == "quit") {
        return false;
    } else if (command == "dump") {
    } else if (command == "tap") {
        // The shown edit menu lies over everything: its items come first.
        ok = !arg.empty() && MenuController::shared().isMenuVisible() && MenuController::shared().performItem(arg);
        if (!ok)
            ok = tapAsUser(arg, error);
    } else if (command == "press") {
        // A long press, on what shows the text or has the identifier.
        auto target = findTapTarget(driver_, arg);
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
    } else if (command == "clear") {
        auto w = driver_.window();
        Responder* focus = w ? w->firstResponder() : nullptr;
        auto* input = dynamic_cast<TextInput*>(focus);
        const auto text = focusedText(focus);
        ok = input && text;
        if (ok && !text->empty()) {
            // As a user does: select everything, then delete it, so that the
            // field's delegate has its say.
            const TextRange all { 0, utf16Length(*text) };
            if (auto* field = dynamic_cast<TextField*>(focus))
                field->setSelectedRange(all);
            else if (auto* view = dynamic_cast<TextView*>(focus))
                view->setSelectedRange(all);
            input->deleteBackward();
            ok = focusedText(focus).value_or(std::string()).empty();
            if (!ok)
                error = "the field keeps its text";
        } else if (!ok) {
            error = "no field has the focus";
        }
    } else if (command == "key") {
        auto w = driver_.window();
        auto* input = w ? dynamic_cast<TextInput*>(w->firstResponder()) : nullptr;
        if (arg == "Escape") {
            ok = driver_.goBack();
            if (!ok)
                error = "nothing to go back from";
        } else if (arg == "Return" || arg == "Backspace") {
            ok = input != nullptr;
            if (ok && arg == "Return")
                input->pressReturn();
            else if (ok)
                input->deleteBackward();
            else
                error = "no field has the focus";
        } else {
            ok = false;
            error = "key takes Return, Backspace or Escape";
        }
    } else if (command == "help") {
        out << kHelp;
    } else if (command == "back") {
        // As a finger would: a card or dialog laid over the whole screen
        // takes the touch meant for the back button and must be answered
        // first; going back under it would leave it over the screen before.
        auto back = driver_.findId("back");
        if (!back)
            back = driver_.findIf([](const View& v) { return dynamic_cast<const Button*>(&v) && ScreenDriver::shownText(v) == "返回"; });
        if (back && driver_.isVisible(*back) && !driver_.isReachable(back)) {
            ok = false;
            error = "something lies over the back button: answer it first";
        } else {
            ok = driver_.goBack();
            if (!ok)
                error = "nothing to go back from";
        }
    } else if (command == "home") {
        ok = arg.empty() && driver_.goHome();
        if (!ok)
            error = arg.empty() ? "no window to go home in" : "home takes nothing after it";
    } else if (command == "drag") {
        std::istringstream in(arg);
        Point from, to;
        std::string rest, extra;
        ok = static_cast<bool>(in >> from.x >> from.y >> to.x >> to.y) && std::isfinite(from.x)
            && std::isfinite(from.y) && std::isfinite(to.x) && std::isfinite(to.y);
        const bool hold = ok && static_cast<bool>(in >> rest) && rest == "hold";
        ok = ok && (rest.empty() || hold) && !(in >> extra);
        if (ok && hold) {
            ScreenDriver::PressAndMove how;
            how.lift = false;
            how.stepsPerLeg = 20;
            driver_.longPressAndMove(from, { to }, how);
        } else if (ok) {
            driver_.drag(from, to, 20);
        } else {
            error = "drag takes X1 Y1 X2 Y2 in window points, then \"hold\" to keep the finger down";
        }
    } else if (command == "shot") {
        // What came in since the last command (a reply, a timer that fell
        // due while the console waited for this line) is on the screen
        // first: the picture is the screen as it is now.
        driver_.settle();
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
    } else if (command == "pick") {
        ok = pickWheel(arg, error);
    } else if (command == "webtap") {
        ok = tapInWebPage(arg, error);
    } else if (command == "memory-warning") {
        MemoryWarning::simulate();
    } else if (auto added = addedCommands().find(command); added != addedCommands().end()) {
        ok = added->second(arg, error);
    } else if (command == "until") {
        ok = !arg.empty() && showsWithin(arg, untilLimitSeconds());
        if (!ok)
            error = "nothing showed \"" + arg + "\" within " + std::to_string(int(untilLimitSeconds())) + " seconds";
    } else if (command == "idle") {
        ok = arg.empty() && restsWithin(untilLimitSeconds());
        if (!ok)
            error = arg.empty() ? "the app did not rest within " + std::to_string(int(untilLimitSeconds())) + " seconds"
                                : "idle takes nothing after it";
    } else {
        ok = false;
        error = "unknown command \"" + command + "\" (dump, tap, press, type, clear, key, back, home, drag, pick, webtap, shot, wait, until, idle, memory-warning, help, quit)";
    }
    if (!ok)
        out << "error: " << error << "\n";
    driver_.settle();
    if (printsScreen_ || command == "dump")
        out << driver_.dump();
    out.flush();
    return true;
}

} // namespace platform::testing
