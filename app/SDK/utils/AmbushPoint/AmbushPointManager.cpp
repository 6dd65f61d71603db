/*
 * Turns loaded screens and tracked actions into stored usage events, and later sends the stored
 * events to the server in one request. A screen first goes through pageCodeOf to find its code; a
 * tracked action brings its own. Either code is timed on the calling thread and written to
 * LocalCache from a background block. Uploading runs apart from recording: it reads the store,
 * posts what it read, and removes exactly those events on success. install() connects both
 * sources, so it has to run before the first screen that should be counted.
 */
#include "SDK/utils/AmbushPoint/AmbushPointManager.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppShellHook.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/categories/PerformBlockAfterDelay.h"
#include "SDK/utils/AmbushPoint/AmbushPointModel.h"
#include "baseViewController/QZGetTextViewController.h"
#include "baseViewController/QZViewController.h"
#include "platform/foundation/RunLoop.h"
#include "store/LocalCache.h"

AmbushPointManager& AmbushPointManager::shareInstanced()
{
    // Built on the first call; the language makes that safe even when several threads call at
    // once. Blocks that capture this rely on the object lasting until the process exits.
    static AmbushPointManager manager;
    return manager;
}

void AmbushPointManager::install()
{
    // Runs for screens that load through the base class. One without a code yields nullopt and
    // leaves no event. Both hooks are plain assignments, so a second install() replaces them with
    // the same behaviour instead of recording twice.
    QZViewController::viewDidLoadRecorder = [](QZViewController& screen) {
        if (auto code = pageCodeOf(screen))
            shareInstanced().saveAmbushPointWithCode(*code);
    };
    AppShellHook::shared().saveAmbushPointWithCode = [](const std::string& code) {
        shareInstanced().saveAmbushPointWithCode(code);
    };
}

void AmbushPointManager::saveAmbushPointWithCode(const std::string& code)
{
    // Checked on the calling thread, so an empty code does not even start a background block.
    if (code.empty())
        return;
    // The moment of the call, not of the thread's start.
    const double now = platform::RunLoop::main().now();
    // The block owns copies of code and now, because the caller's string may be gone by the time
    // it runs.
    performBlockOnBackground([this, code, now] { saveAmbushPointData(AmbushPointModel::initWithLogTime(now, code)); });
}

void AmbushPointManager::saveAmbushPointData(const AmbushPointModel& event)
{
    LocalCache::instance().insertAmbush(event);
}

void AmbushPointManager::onEnterForeground()
{
    performBlock([this] { postAmbushPoints(); }, kUploadDelaySeconds);
}

void AmbushPointManager::postAmbushPoints()
{
    // Each log is JSON text, so it is parsed back before it joins the array; pushed as it is, it
    // would arrive as a quoted string inside the list. Text that does not parse to an object is
    // left out of the upload but stays in events, so a successful upload removes it too.
    Json actions = Json::array();
    auto events = LocalCache::instance().queryAllAmbush();
    for (const auto& event : events) {
        auto logged = dictionaryWithJsonString(event.log());
        if (logged.is_object())
            actions.push_back(std::move(logged));
    }
    // The whole array is sent as one string parameter, not as nested JSON.
    const std::string actionList = actions.dump();
    if (actionList.empty())
        return;
    // An absent message is what counts as success here. The callback owns the list that was read,
    // so the deletion covers that list and not whatever the store holds by then.
    apiRequest(kUploadApi, ApiRequestMethod::POST, Json { { "actionList", actionList } },
        [events = std::move(events)](const Json&, const std::optional<std::string>& message,
            const std::optional<std::string>&) {
            // A refused or failed upload keeps every event for the next one;
            // events recorded while it was under way were not in it.
            if (!message)
                LocalCache::instance().removeAmbush(events);
        });
}

const std::map<std::string, std::string>& AmbushPointManager::AmbushPointPageDict()
{
    // The task detail is listed twice (its project-module code "M00065"
    // follows); the first code is the one it records.
    static const std::map<std::string, std::string> table = [] {
        // A key with "_" and a title belongs to a screen class whose code depends on its title;
        // the other keys are bare class names. Titles must match exactly, so changing such a
        // screen's title means changing its key here.
        const std::pair<const char*, const char*> entries[] = {
            { "FirstRunSplashVC", "M00001" }, { "QZLoginViewController", "M00005" },
            { "QZMeViewController", "M00006" }, { "QZProfileViewController", "M00007" },
            { "QZDraftViewController", "M00008" }, { "TreasureListViewController", "M00009" },
            { "QZSettingViewController", "M00010" }, { "QZFaqViewController", "M00011" },
            { "QZGetTextViewController_反馈", "M00012" }, { "QZLoginAccountAndPasswordViewController", "M00013" },
            { "QZChangeLoginAccountViewController", "M00014" }, { "QZChangePassWordViewController", "M00015" },
            { "QZMsgNotifySettingVC", "M00017" }, { "QRBAboutViewController", "M00018" },
            { "SelectCompanyVC", "M00019" }, { "QZWorkConsoleViewController", "M00020" },
            { "NotifyCenterVC", "M00021" }, { "QZTaskDetailViewController2", "M00022" },
            { "QZReportDetailViewController", "M00024" }, { "OAEventViewController", "M00025" },
            { "QZMyTaskViewController", "M00026" }, { "QZComposeTaskViewController", "M00027" },
            { "OACalendarViewController", "M00028" }, { "CrmChooseCustomerController", "M00031" },
            { "QZMyAllReviewViewController", "M00032" }, { "ReviewTypeSelectionViewController", "M00034" },
            { "QZThreadViewController", "M00035" }, { "QZWorkPostViewController", "M00036" },
            { "QZContactBookViewController", "M00037" }, { "QZMyAttendanceViewController", "M00038" },
            { "QZGetTextAndFileAndPhotoViewController_回复", "M00039" }, { "LocationMapViewController", "M00040" },
            { "CrmMainPageViewController", "M00041" }, { "QZMyReportViewController", "M00042" },
            { "QZAnnouncementCenterViewController", "M00043" }, { "QZLoadAppsMoreViewController", "M00047" },
            { "QZComposeViewController", "M00074" }, { "OutDoorDetailVC", "M00076" },
            { "QZComposeAttendancesViewController", "M00077" }, { "PublishDetailVC", "M00078" },
            { "QZComposeAnnouncementViewController", "M00079" }, { "NetDiskNewRootFolderVC", "M00080" },
            { "QZComposePostsViewController", "M00081" }, { "KVDProjectListViewController", "M00063" },
            { "KVDKanbanViewController", "M00064" }, { "QZTaskDetailViewController2", "M00065" },
            { "KVDProjectEditViewController", "M00069" }, { "KVDGroupDetailViewController", "M00071" },
            { "KVDProjectTaskViewController", "M00073" },
        };
        std::map<std::string, std::string> built;
        for (const auto& [name, code] : entries)
            built.emplace(name, code);  // the first entry of a name stays
        return built;
    }();
    return table;
}

// Uses the dynamic type, so a subclass gives its own name and not its base's. For example,
// "a::b::Foo" has its last "::" at index 4, and erasing 6 characters leaves "Foo". A template is
// exempt because "::" may stand inside its arguments: "List<ns::Item>" would be cut to "Item>".
std::string AmbushPointManager::classNameOf(const QZViewController& screen)
{
    const char* mangled = typeid(screen).name();
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. If it fails,
    // the mangled name is used, which simply finds no entry in the page table.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // The product's screens live in the global namespace; a qualified name
    // counts by its last part. Templates keep their whole name.
    if (name.find('<') == std::string::npos)
        if (auto colons = name.rfind("::"); colons != std::string::npos)
            name.erase(0, colons + 2);
    return name;
}

namespace {

// Joins the two parts into a table key: "QZGetTextViewController" with the title "反馈" gives
// "M00012", and a title that is not listed gives nothing.
std::optional<std::string> ambushTitledCode(const std::string& className, const std::string& title)
{
    const auto& table = AmbushPointManager::AmbushPointPageDict();
    auto it = table.find(className + "_" + title);
    if (it == table.end())
        return std::nullopt;
    return it->second;
}

} // namespace

// The cast also accepts subclasses, and the key uses the fixed base name, so a subclass with a
// listed title gets the same code.
std::optional<std::string> AmbushPointManager::getTextPageCode(const QZViewController& screen)
{
    auto* editor = dynamic_cast<const QZGetTextViewController*>(&screen);
    if (!editor)
        return std::nullopt;
    return ambushTitledCode("QZGetTextViewController", editor->navTitle());
}

std::optional<std::string> AmbushPointManager::getTextAndFileAndphotopageCode(const QZViewController& screen)
{
    // While no subsystem has set the function, no screen counts as a comment composer.
    auto& titleOf = shareInstanced().commentComposerTitle;
    auto title = titleOf ? titleOf(screen) : std::nullopt;
    if (!title)
        return std::nullopt;
    return ambushTitledCode("QZGetTextAndFileAndPhotoViewController", *title);
}

// The order matters: a screen's own code overrides the tables, and a title match comes before the
// class name. An editor or composer with an unlisted title still falls through to the class
// lookup.
std::optional<std::string> AmbushPointManager::pageCodeOf(const QZViewController& screen)
{
    if (auto own = screen.getPageCode(); !own.empty())
        return own;
    if (auto code = getTextPageCode(screen))
        return code;
    if (auto code = getTextAndFileAndphotopageCode(screen))
        return code;
    const auto& table = AmbushPointPageDict();
    if (auto it = table.find(classNameOf(screen)); it != table.end())
        return it->second;
    return std::nullopt;
}
