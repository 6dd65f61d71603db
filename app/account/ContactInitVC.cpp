/*
 * Runs the first-profile form, where the user picks an avatar, enters a name and finishes the
 * login. The constructor registers a builder that lays out the views and hands them to the
 * controller, and viewDidLoad() then fills them from the current user. An avatar is saved on its
 * own through avatarupload, while the name is sent only when the finish button is pressed. Success
 * there may send a greeting, then closes the screen and reports the login to the app delegate.
 * Request callbacks hold the screen weakly, so a late reply does not keep it alive.
 */
#include "account/ContactInitVC.h"
#include "account/AvatarUpload.h"

#include "OAAppDelegate.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/QZUser.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/ServerEnvironment.h"
#include "SDK/NetClient/screen/DeviceUtility.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"
#include "SDK/mqtt/MosquittoClient.h"
#include "media/MLSCircleRemoteImageButton.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <nlohmann/json.hpp>

namespace {

constexpr double kContactInitFormWidth = 320;
constexpr double kContactInitAvatarSide = 80;

std::shared_ptr<platform::Responder> buildContactInitView(platform::Responder* owner)
{
    const platform::Rect screen = platform::MainScreen::bounds();
    auto view = std::make_shared<platform::View>(screen);
    view->setBackgroundColor(platform::Color::rgb(242, 242, 242));
    auto scroll = std::make_shared<platform::ScrollView>(view->bounds());
    scroll->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    view->addSubview(scroll);

    // Centres the fixed-width form: a 375-point screen gives (375 - 320) / 2 = 27.5, and the
    // avatar then starts at 27.5 + 120 = 147.5.
    const double left = (screen.size.width - kContactInitFormWidth) / 2;
    auto avatar = std::make_shared<MLSCircleRemoteImageButton>(platform::Rect {
        left + (kContactInitFormWidth - kContactInitAvatarSide) / 2, 30, kContactInitAvatarSide, kContactInitAvatarSide });
    avatar->setAccessibilityIdentifier("btnHeaderImage");
    scroll->addSubview(avatar);

    auto detail = std::make_shared<MZEmojiLabel>(platform::Rect { left + 20, 130, kContactInitFormWidth - 40, 44 });
    detail->setFont(platform::Font::systemFont(14));
    detail->setTextColor(platform::Color::rgb(102, 102, 102));
    detail->setTextAlignment(platform::TextAlignment::Center);
    detail->setNumberOfLines(0);
    scroll->addSubview(detail);

    auto name = std::make_shared<platform::TextField>(platform::Rect { left + 20, 190, kContactInitFormWidth - 40, 44 });
    name->setPlaceholder(ContactInitVC::kNamePlaceholder);
    name->setBackgroundColor(platform::Color::whiteColor());
    name->setAccessibilityIdentifier("nameTextField");
    scroll->addSubview(name);

    auto finish = std::make_shared<platform::Button>(platform::Rect { left + 20, 260, kContactInitFormWidth - 40, 44 });
    finish->setTitle(ContactInitVC::kFinishTitle);
    finish->setTitleColor(platform::Color::whiteColor());
    finish->setBackgroundColor(platform::Color::rgb(40, 136, 229));
    scroll->addSubview(finish);

    // Any other owner still gets the laid-out view, but without the references and without an
    // action on the finish button.
    if (auto* screenController = dynamic_cast<ContactInitVC*>(owner)) {
        screenController->scrollView = scroll;
        screenController->btnHeaderImage = avatar;
        screenController->detailLabel = detail;
        screenController->nameTextField = name;
        screenController->btnFinishRegister = finish;
        // sharedFromThis() needs the controller to be owned by a shared_ptr already. The weak
        // capture avoids a cycle, since the controller holds the view, the view the button and the
        // button this action.
        std::weak_ptr<ContactInitVC> weak = std::static_pointer_cast<ContactInitVC>(screenController->sharedFromThis());
        finish->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->onFinishRegister();
        });
    }
    return view;
}

} // namespace

// response_ starts as an empty JSON object, so setResponse() has something to assign into. The
// builder is registered here so that it exists before the view is loaded.
ContactInitVC::ContactInitVC()
    : platform::ViewController(kNibName)
    , response_(std::make_unique<Json>(Json::object()))
{
    registerInterface();
}

ContactInitVC::~ContactInitVC() = default;

void ContactInitVC::setResponse(const Json& response)
{
    *response_ = response;
}

void ContactInitVC::registerInterface()
{
    // Each new instance comes through here; the check registers the builder once and lets later
    // instances pass.
    if (!platform::InterfaceRegistry::hasBuilder(kNibName))
        platform::InterfaceRegistry::registerBuilder(kNibName, buildContactInitView);
}

std::string ContactInitVC::memberCountText(const std::string& organizationName, const std::string& activedCount)
{
    // The count is compared as text: only exactly "1" adds the sentence about becoming
    // administrator, while "2" goes into the general wording as it is.
    if (activedCount == "1")
        return "您是" + organizationName + "公司第1个Quorbel用户!您将成为自动成为公司的管理员";
    return "您是" + organizationName + "公司第" + activedCount + "个Quorbel用户";
}

// Relies on the builder having set the view references. The weak ones are locked first, so a view
// that is absent is skipped and the rest is still set up.
void ContactInitVC::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    if (isIOS7OrLater())
        setEdgesForExtendedLayout(0);
    setTitle(kTitle);
    auto self = std::static_pointer_cast<ContactInitVC>(sharedFromThis());
    if (auto finish = btnFinishRegister.lock())
        finish->setCornerRadius(4);
    auto& user = QZUser::currentUser();
    if (auto avatar = btnHeaderImage.lock()) {
        avatar->addTarget(std::weak_ptr<void>(self), [weak = std::weak_ptr<ContactInitVC>(self)](MLSCircleRemoteImageButton&) {
            if (auto screen = weak.lock())
                screen->clickHeaderImage();
        });
        if (auto inner = avatar->button())
            inner->setContentMode(platform::ContentMode::ScaleAspectFit);
        // The default picture goes in first and stays when the user has no thumbnail yet.
        avatar->setDefaultImage(bundleImage("register_icon_photo"));
        if (!user.thumbnail().empty())
            avatar->setImageURL(user.thumbnail());
        avatar->setCircle();
    }
    if (auto detail = detailLabel.lock())
        detail->setText(memberCountText(user.organizationName(), user.activedCount()));
    if (auto name = nameTextField.lock()) {
        name->setText(user.fullname());
        name->setDelegate(std::static_pointer_cast<platform::TextFieldDelegate>(self));
    }
    if (scrollView) {
        scrollView->setContentSize({ kContactInitFormWidth, view()->bounds().size.height });
        scrollView->setDelegate(std::static_pointer_cast<platform::ScrollViewDelegate>(self));
    }
}

bool ContactInitVC::textFieldShouldReturn(platform::TextField& field)
{
    field.resignFirstResponder();
    return true;
}

void ContactInitVC::scrollViewWillBeginDragging(platform::ScrollView&)
{
    if (auto name = nameTextField.lock())
        name->resignFirstResponder();
}

// --- Avatar ---

void ContactInitVC::clickHeaderImage()
{
    showPictureType();
}

void ContactInitVC::showPictureType()
{
    auto self = std::static_pointer_cast<ContactInitVC>(sharedFromThis());
    avatarupload::showSquarePicker(*this, std::static_pointer_cast<platform::MediaPickerDelegate>(self), false);
}

void ContactInitVC::mediaPickerDidFinish(platform::MediaPicker&, const platform::MediaInfo& info)
{
    // Without a square-cropped image nothing is uploaded, yet the status bar style is still
    // reapplied below.
    if (info.squareCropped && info.croppedImage) {
        showGlobalLoading();
        std::weak_ptr<ContactInitVC> weak = std::static_pointer_cast<ContactInitVC>(sharedFromThis());
        avatarupload::uploadAvatar(info.croppedImage, weak, [weak](bool saved) {
            // Runs before the screen is checked, because the indicator is global and must go even
            // if the screen was closed during the upload.
            hideGlobalLoading();
            if (auto self = weak.lock(); self && saved)
                self->load_data();
        });
    }
    applyStatusBarStyle();
}

void ContactInitVC::load_data()
{
    const std::string thumbnail = QZUser::currentUser().thumbnail();
    // The small variant is addressed by a suffix: "a/b" becomes "a/b/small". An empty thumbnail
    // stays empty instead of turning into "/small".
    if (auto avatar = btnHeaderImage.lock())
        avatar->setImageURL(thumbnail.empty() ? std::string() : thumbnail + "/small");
}

// --- Finish ---

void ContactInitVC::onFinishRegister()
{
    auto& user = QZUser::currentUser();
    // The check reads the stored user, who gets a new thumbnail only once an upload was saved, so
    // a first picture still uploading does not count.
    if (user.thumbnail().empty()) {
        AlertBox::showMessage(kNoAvatarMessage, kMessageSeconds);
        return;
    }
    auto field = nameTextField.lock();
    const std::string name = field ? field->text() : std::string();
    // A missing field reads as an empty name. The phone number is refused as a name too, so a
    // prefilled full name equal to it has to be changed first.
    if (name.empty() || name == user.cellPhoneNum()) {
        AlertBox::showMessage(kNoNameMessage, kMessageSeconds);
        return;
    }
    showGlobalLoading();
    std::weak_ptr<ContactInitVC> weak = std::static_pointer_cast<ContactInitVC>(sharedFromThis());
    apiRequest("profile", ApiRequestMethod::PUT, { { "fullname", name } },
        [weak](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            hideGlobalLoading();
            if (message) {
                AlertBox::showMessage(*message, kMessageSeconds);
                return;
            }
            if (auto self = weak.lock())
                self->onFinishSuccess();
        });
}

// Reached only after the server accepted the name. The callback holds a strong reference during
// the call, so the members stay usable after the dismissal.
void ContactInitVC::onFinishSuccess()
{
    auto delegate = OAAppDelegate::currentAppDelegate();
    const std::string inviter = QZUser::currentUser().createdById();
    if (!inviter.empty() && delegate) {
        // The content is itself JSON dumped to a string, so reading the text takes two parses: the
        // outer message first, then its content field.
        const Json greeting { { "targetId", inviter }, { "targetType", "2" }, { "contentType", "0" },
            { "content", Json { { "text", kGreetingText }, { "type", "0" } }.dump() } };
        // The text goes out as it is, only over a connected channel; without
        // one a connection is asked for and the greeting is dropped.
        auto* client = delegate->getMosquittoClient();
        if (client && client->isConnected())
            client->publishString(greeting.dump(), ServerEnvironment::instance().msgTopic());
        else
            delegate->makeMqttConnect();
    }
    // The dismissal is asked for before loginSuccess() and without animation, so the delegate does
    // not start its work during a closing animation. A screen inside a navigation stack is
    // dismissed through that stack.
    if (auto navigation = navigationController())
        navigation->dismissViewController(false);
    else
        dismissViewController(false);
    if (delegate)
        delegate->loginSuccess();
}
