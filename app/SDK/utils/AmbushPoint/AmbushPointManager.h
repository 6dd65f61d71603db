#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>

class AmbushPointModel;
class QZViewController;

// Usage analytics: screens and chosen actions record usage codes ("M" and
// five digits); each is stamped with its moment and kept in the local store
// until one upload to "statistics/actions" carries every stored event and the
// server accepts it. Screens record their page code when their view loads,
// without code of their own, through the base screen.
class AmbushPointManager {
public:
    static AmbushPointManager& shareInstanced();
    AmbushPointManager(const AmbushPointManager&) = delete;
    AmbushPointManager& operator=(const AmbushPointManager&) = delete;

    // Plugs the manager into the base screen's view loading and the core's
    // trackEvent. Main thread; once at start-up (again is harmless).
    static void install();

    // Records the code at this moment on a background thread of its own; an
    // empty code records nothing. Any thread; the caller does not wait.
    void saveAmbushPointWithCode(const std::string& code);
    // Hands the event to the local store. Any thread.
    void saveAmbushPointData(const AmbushPointModel& event);

    // An upload 2 s later on the calling thread's run loop. The shell calls
    // it after each login success and each return to the foreground.
    void onEnterForeground();
    // Uploads every stored event in one request; they are deleted once the
    // server accepted it, kept when it failed. Main thread.
    void postAmbushPoints();

    // Class name (or class name, "_" and title) to page code.
    static const std::map<std::string, std::string>& AmbushPointPageDict();

    // --- Page codes of screens ---
    // The code a screen records when its view loads: its own, else that of
    // the one-field editor or the comment composer by title, else the page
    // table's entry for its exact class; nothing for the rest.
    static std::optional<std::string> pageCodeOf(const QZViewController& screen);
    static std::optional<std::string> getTextPageCode(const QZViewController& screen);
    static std::optional<std::string> getTextAndFileAndphotopageCode(const QZViewController& screen);
    // The class name of the screen's dynamic type, without namespaces.
    static std::string classNameOf(const QZViewController& screen);

    // The comment composer's subsystem sits above the shell: it tells here
    // the title of a screen that is a comment composer (or a subclass), and
    // nothing for any other screen.
    std::function<std::optional<std::string>(const QZViewController&)> commentComposerTitle;

    static constexpr double kUploadDelaySeconds = 2;
    static constexpr const char* kUploadApi = "statistics/actions";

private:
    AmbushPointManager() = default;
};
