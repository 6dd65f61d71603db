/*
 * Handles URLs that other apps open this one with, and passes content on to WeChat. A document URL
 * is decoded to a local path, then a contact picker asks where the file should go: to one user,
 * group or department after a confirmation, or into a network disk folder by way of an upload. The
 * path is copied into each callback along that chain, so no state is kept between the steps. The
 * remaining functions clear the share extension's stored keys, register with WeChat and build its
 * requests, each send passing through CheckWeixin first.
 */
#include "OAAppDelegate.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "AppLifecycleHooks.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QRBSkinManager.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "chat/Thread.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "contacts/QZDepartment.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/kits/CCOpenAPI.h"
#include "platform/kits/WXApi.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "shell/QZPlaceholderViewController.h"
#include "store/LocalCache.h"

namespace {

constexpr const char* kShareUrlAppStore = "shareURL-appstore.oa";
constexpr const char* kShareUrlInHouse[] = { "shareURL-enterprise.oa", "shareURL-pellor-enterprise.oa",
    "shareURL-drusk-enterprise.oa" };
constexpr const char* kShareUrlNewer = "shareURL.oa";
constexpr const char* kFileUrlMarker = "file://";

// The marker counts wherever it stands in the URL, not just at the start. Stricter parsing of
// document URLs is left to urlDocumentPath.
bool urlHolds(const std::string& url, const char* marker)
{
    return url.find(marker) != std::string::npos;
}

// WeChat's answers are of no interest: nothing waits for them.
class UrlWeChatResponses : public platform::WXApiDelegate { };
UrlWeChatResponses urlWeChatResponses;

// The local path a document URL names: its percent-decoded path, for
// "file://" URLs only. Nothing for another scheme, a host other than the
// local one, or a path that would carry a NUL byte.
std::optional<std::string> urlDocumentPath(const std::string& url)
{
    constexpr std::string_view scheme = "file://";
    if (url.size() <= scheme.size() || url.compare(0, scheme.size(), scheme) != 0)
        return std::nullopt;
    std::string rest = url.substr(scheme.size());
    const auto slash = rest.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    const std::string host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost")
        return std::nullopt;
    rest = rest.substr(slash);
    // The query and fragment are cut before decoding, so that an escaped %3F or %23 inside a file
    // name stays part of the name.
    if (auto end = rest.find_first_of("?#"); end != std::string::npos)
        rest.erase(end);
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // An escape needs two hex digits after the percent sign. In "/a%2" or "/a%zz" the sign is
        // copied as it stands, which also keeps stoi from being given text it would throw on.
        if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
            // For "/my%20file" the digits "20" are read as hexadecimal 32, a space, and the path
            // becomes "/my file".
            path.push_back(static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            path.push_back(rest[i]);
        }
    }
    // Tested after decoding, because an escape such as %00 turns into a NUL byte only there.
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

void urlStartDocumentFlow(OAAppDelegate& delegate, const std::string& url)
{
    // A document while nobody is signed in is accepted and ignored.
    if (!QZUser::isLogin())
        return;
    auto path = urlDocumentPath(url);
    if (!path) {
        platform::Log::warning("OpenURL", "a document URL that names no local file was ignored");
        return;
    }
    delegate.shareFilePushToContactBookViewController(*path);
}

// Saving takes two requests: the first uploads the bytes and yields a file id, the second places
// that id in the chosen folder. The second is started from the answer to the first, since it needs
// the id.
void urlSaveIntoFolder(const std::string& path, const Json& folder)
{
    showGlobalLoading();
    const std::string folderId = jsonStringAtPath(folder, "id");
    // A file whose type can't be told from its path is sent as plain binary data.
    uploadLocalFile(path, mimeTypeOfFile(path).value_or("application/octet-stream"),
        [path, folderId](const Json& data, const std::optional<std::string>&, const std::optional<std::string>&) {
            std::string fileId;
            if (data.is_object()) {
                fileId = jsonStringAtPath(data, "id");
                // The local copy is cached under the resource's URL only when the answer carries
                // both an id and a length.
                if (!fileId.empty() && !jsonStringAtPath(data, "length").empty())
                    LocalCache::instance().CacheLocalFileForUrl(path, resourceUrl(fileId));
            }
            // Ends the indicator of the upload and starts the one for the folder request, so each
            // show is matched by one hide.
            hideGlobalLoading();
            showGlobalLoading();
            // A failed upload still asks, with an empty id: the server's
            // refusal tells the user what went wrong.
            apiRequest("onlinedisk/upload", ApiRequestMethod::POST,
                Json { { "folderId", folderId }, { "fileList", Json::array({ fileId }) } },
                [](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
                    hideGlobalLoading();
                    // A message in the answer means refusal: it is shown and the screen stays
                    // open. Without one the save is reported and the top screen closes.
                    if (message) {
                        AlertBox::showMessage(*message, 2);
                        return;
                    }
                    AlertBox::showMessage("保存成功", 2);
                    dismissOrPopTop(true);
                });
        },
        nullptr);
}

// Asks for confirmation before sending. The target type is captured as a bare pointer and read
// when the button is tapped, long after this function returned, so callers must pass a string
// literal or other text that lives as long.
void urlSendToOne(const std::string& path, const std::string& id, const char* targetType, const std::string& name)
{
    auto alert = platform::AlertController::create("", "确定发送给“" + name + "”?", platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default,
        [path, id, targetType](platform::AlertAction&) {
            auto thread = Thread::threadWithJsonDictionary(Json { { "targetId", id }, { "targetType", targetType } });
            // The sending function is an optional hook. When it is empty a warning is logged, and
            // the top screen is closed in either case.
            if (auto& send = OAAppDelegate::sendShareFile)
                send(path, OAAppDelegate::kShareFileDuration, thread);
            else
                platform::Log::warning("OpenURL", "no chat pipeline to send the document");
            popOrDismissTop(true);
        }));
    if (auto top = topMostViewController())
        top->presentViewController(alert, true);
}

void urlPickedContacts(const std::string& path, const std::vector<std::string>& users,
    const std::vector<std::string>& departments, const std::vector<std::string>& groups)
{
    // Exactly one target is accepted across the three lists. One user alone gives 1 and goes on;
    // an empty choice gives 0, a user plus a group gives 2, and both end here.
    if (users.size() + departments.size() + groups.size() != 1)
        return;
    if (!users.empty()) {
        auto user = ContactLookup::getUserWithId(users[0]);
        // The name in the question comes from the lookup, so an id that finds no user ends the
        // flow without an alert.
        if (user)
            urlSendToOne(path, users[0], "2", user->fullName());
        return;
    }
    if (!groups.empty()) {
        // A group the user has left is still sent to: the server decides.
        auto group = ContactLookup::getChatGroupWithId(groups[0]);
        if (group)
            urlSendToOne(path, groups[0], "1", group->title());
        return;
    }
    auto department = ContactLookup::getDepartWithId(departments[0]);
    if (!department)
        return;
    const auto members = department->members();
    // The signed-in user must appear in the department's own member list, otherwise a message
    // explains the refusal and nothing is sent.
    if (std::find(members.begin(), members.end(), QZUser::currentUser().userId()) == members.end()) {
        AlertBox::showMessage("不能将消息转发给非所在部门!", 2);
        return;
    }
    urlSendToOne(path, departments[0], "11", department->fullName());
}

} // namespace

// The order of the tests decides who answers. The calling app is looked at first, then the share
// markers, which are accepted with no further work, then documents. WeChat's handler gets what is
// left, and its result is returned.
bool OAAppDelegate::applicationOpenURLSourceApplication(const std::string& url, const std::string& sourceApplication)
{
    if (platform::CCOpenAPI::isCamCardBundle(sourceApplication))
        return platform::CCOpenAPI::shared().handleOpenURL(url, sourceApplication);
    // Each kind of build accepts just its own markers, so a store build does not claim an in-house
    // share link.
    if (QRBSkinManager::shareInstance().isAppStoreVersion()) {
        if (urlHolds(url, kShareUrlAppStore))
            return true;
    } else {
        for (const char* marker : kShareUrlInHouse)
            if (urlHolds(url, marker))
                return true;
    }
    if (urlHolds(url, kFileUrlMarker)) {
        urlStartDocumentFlow(*this, url);
        return true;
    }
    return platform::WXApi::shared().handleOpenURL(url, &urlWeChatResponses);
}

// Unlike the variant with a source application, this one hands nothing to WeChat: a URL that is
// neither a share link nor a document is answered with false.
bool OAAppDelegate::applicationOpenURLOptions(const std::string& url)
{
    if (urlHolds(url, kShareUrlNewer))
        return true;
    if (urlHolds(url, kFileUrlMarker)) {
        urlStartDocumentFlow(*this, url);
        return true;
    }
    return false;
}

bool OAAppDelegate::applicationHandleOpenURL(const std::string& url)
{
    return platform::WXApi::shared().handleOpenURL(url, &urlWeChatResponses);
}

void OAAppDelegate::shareFilePushToContactBookViewController(const std::string& path)
{
    std::error_code error;
    // The overload with an error code returns false on a failed lookup instead of throwing.
    // Directories are turned away here too.
    if (!std::filesystem::is_regular_file(path, error)) {
        platform::Log::warning("OpenURL", "the shared document is not there");
        return;
    }
    // The picker pushes the folder picker on its own stack.
    auto pickerHolder = std::make_shared<std::weak_ptr<platform::ViewController>>();
    ContactPickerRequest request;
    request.title = "选择联系人";
    request.selMulti = false;
    request.selGroup = true;
    request.needFavorite = false;
    // The request is built before its picker exists, so this block captures a shared slot that is
    // filled once the picker is created. The slot holds a weak pointer, since a picker that keeps
    // its request would otherwise keep itself alive.
    request.selectSaveDiskBlock = [path, pickerHolder] {
        FolderPickerRequest folders;
        folders.picked = [path](const Json& folder) { urlSaveIntoFolder(path, folder); };
        folders.cancel = [] { popOrDismissTop(true); };
        auto folderPicker = QZPlaceholderViewController::screenOrPlaceholder(kNetDiskFolderPicker, folders, "选择文件夹");
        auto picker = pickerHolder->lock();
        // Without a living picker inside a navigation stack there is nothing to push onto, so the
        // folder picker is presented on its own.
        if (auto navigation = picker ? picker->navigationController() : nullptr)
            navigation->pushViewController(folderPicker, true);
        else
            presentOnTop(folderPicker);
    };
    request.completion = [path](const std::vector<std::string>& users, const std::vector<std::string>& departments,
                             const std::vector<std::string>& groups) {
        urlPickedContacts(path, users, departments, groups);
    };
    auto picker = QZPlaceholderViewController::screenOrPlaceholder(kContactBookViewController, request, "选择联系人");
    *pickerHolder = picker;
    presentOnTop(picker);
}

// The list is a function-local static, so the returned reference stays valid for later callers.
const std::vector<std::string>& OAAppDelegate::shareExtensionKeys()
{
    static const std::vector<std::string> keys { "Authorization", "API_URL", "ContactArray" };
    return keys;
}

void OAAppDelegate::removeShareExtensionData()
{
    // Each suite is synchronized after all its keys are removed, so one call covers the whole
    // group of removals.
    for (const auto& name : shareExtensionSuites()) {
        auto& suite = platform::UserDefaults::suite(name);
        for (const auto& key : shareExtensionKeys())
            suite.removeObjectForKey(key);
        suite.synchronize();
    }
}

void OAAppDelegate::registerWEIXIN()
{
    // Registration runs once per process. The flag is never reset, so later calls return at once.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    auto& skin = QRBSkinManager::shareInstance();
    platform::WXApi::shared().registerApp(skin.weixinAPIKey(), skin.appName());
}

// Installation is tested before API support, so a user without WeChat is told to install it, not
// to upgrade it. The message is shown here, and callers need only stop on false.
bool OAAppDelegate::CheckWeixin()
{
    auto& api = platform::WXApi::shared();
    if (!api.isWXAppInstalled()) {
        AlertBox::showMessage("您尚未安装微信，请到appstore安装微信后才能使用", 2);
        return false;
    }
    if (!api.isWXAppSupportApi()) {
        AlertBox::showMessage("该版本微信不支持开放api，请升级您的微信版本", 2);
        return false;
    }
    return true;
}

void OAAppDelegate::sendTextContent(int scene, const std::string& text)
{
    if (!CheckWeixin())
        return;
    platform::WXSendMessageRequest request;
    // This flag tells WeChat to read the text field. The image and link requests set it to false
    // because they carry media.
    request.bText = true;
    request.text = text;
    request.scene = scene;
    platform::WXApi::shared().sendReq(request);
}

void OAAppDelegate::sendImageContent(int scene, const std::shared_ptr<platform::Image>& image)
{
    if (!CheckWeixin())
        return;
    platform::WXSendMessageRequest request;
    request.bText = false;
    request.scene = scene;
    request.thumbImage = image;
    // The image is encoded only when there is one, as a null pointer has no pngData to call.
    if (image)
        request.imageData = image->pngData();
    platform::WXApi::shared().sendReq(request);
}

void OAAppDelegate::sendLinkContent(int scene, const std::string& link, const std::string& title,
    const std::string& detail, const std::shared_ptr<platform::Image>& thumbImage)
{
    if (!CheckWeixin())
        return;
    platform::WXSendMessageRequest request;
    request.bText = false;
    request.scene = scene;
    request.title = title;
    request.description = detail;
    request.thumbImage = thumbImage;
    request.webpageUrl = link;
    platform::WXApi::shared().sendReq(request);
}
