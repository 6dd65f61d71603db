// The room's input panel: text with its limits, @-mentions, the panel's
// height and its movement with the keyboard, the emoji keyboard and the plus
// board, pictures, camera, net-disk files and hold-to-talk recording.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "OAAppDelegate.h"
#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/DeviceUtility.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/DeviceIdentifier.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/PullRefreshTableView.h"
#include "baseViewController/AlertViewHelper.h"
#include "baseViewController/ScreenFactoryRegistry.h"
#include "chat/ChatMemberPickerRequest.h"
#include "chat/Emotray.h"
#include "chat/NetDiskFilePickerRequest.h"
#include "chat/QZChatRoom.h"
#include "chat/Status.h"
#include "chat/Thread.h"
#include "contacts/Contact.h"
#include "contacts/ContactLookup.h"
#include "contacts/QPAddressBookUser.h"
#include "files/OAFileCenterFile.h"
#include "files/OAFileCenterRecord.h"
#include "media/picker/PickedAssetPicture.h"
#include "media/picker/PVImagePickerController.h"
#include "media/picker/PVImagePickerControllerDelegate.h"
#include "media/recording/XWMp3RecordingClient.h"
#include "media/recording/XWVolumeDelegate.h"
#include "platform/devices/AlbumWriter.h"
#include "platform/devices/AssetsLibraryAsset.h"
#include "platform/devices/ImageManager.h"
#include "platform/devices/ImagePickerController.h"
#include "platform/devices/Microphone.h"
#include "platform/devices/PhotoAsset.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Guarded.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"

namespace {

constexpr const char* kInputLogCategory = "QZChatRoom";
constexpr double kInputButtonSize = 36;
constexpr double kInputFontSize = 15;
// The boards' height: a share of the screen's width.
constexpr double kBoardHeightFactor = 0.5375 * 1.1;

double chatBoardHeight()
{
    return platform::MainScreen::bounds().size.width * kBoardHeightFactor;
}

std::shared_ptr<platform::Button> chatPanelButton(const char* identifier)
{
    auto button = std::make_shared<platform::Button>(platform::Rect { 0, 0, kInputButtonSize, kInputButtonSize });
    button->setAccessibilityIdentifier(identifier);
    return button;
}

// The indicators' card: dark, rounded, centred over the list.
std::shared_ptr<platform::View> chatIndicatorCard(const char* identifier)
{
    auto card = std::make_shared<platform::View>(platform::Rect { 0, 0, 150, 150 });
    card->setBackgroundColor(platform::Color::rgb(0, 0, 0, 0.6));
    card->setCornerRadius(8);
    card->setAccessibilityIdentifier(identifier);
    card->setUserInteractionEnabled(false);
    return card;
}

std::shared_ptr<platform::Label> chatIndicatorText(const char* text, double y)
{
    auto label = std::make_shared<platform::Label>(platform::Rect { 0, y, 150, 24 });
    label->setText(text);
    label->setFont(platform::Font::systemFont(13));
    label->setTextColor(platform::Color::white(1));
    label->setTextAlignment(platform::TextAlignment::Center);
    return label;
}

} // namespace

// The room's side of the text view, the emoji keyboard, the pickers and the
// recorder: each call goes on to the room while it lives.
class QZChatRoom::InputDelegates : public platform::TextViewDelegate,
                                   public EmotrayDelegate,
                                   public PVImagePickerControllerDelegate,
                                   public platform::ImagePickerControllerDelegate,
                                   public XWVolumeDelegate {
public:
    explicit InputDelegates(std::weak_ptr<QZChatRoom> room) : room_(std::move(room)) { }

    // --- Text view and emoji keyboard ---
    bool textViewShouldBeginEditing(platform::TextView&) override
    {
        auto room = room_.lock();
        return !room || room->inputShouldBeginEditing();
    }
    bool textViewShouldChangeText(platform::TextView&, platform::TextRange range, const std::string& replacement) override
    {
        auto room = room_.lock();
        return !room || room->shouldChangeText(range, replacement);
    }
    void textViewDidChange(platform::TextView&) override
    {
        if (auto room = room_.lock())
            room->inputTextDidChange();
    }
    void textViewDidSend() override
    {
        if (auto room = room_.lock())
            room->sendText();
    }

    // --- Photo picker ---
    void pv_imagePickerControllerDidCancel(PVImagePickerController&) override
    {
        if (auto room = room_.lock())
            room->finishPicking(false);
    }
    void pv_imagePickerControllerDidFinishPickingAssets(PVImagePickerController&, const std::vector<PVPickedAsset>& assets) override
    {
        // The library's data are read and decoded away from the main thread;
        // the pictures come back to the room together, in the order picked,
        // so that only the first starts its upload and the list refreshes
        // once, after the last.
        std::weak_ptr<QZChatRoom> weak = room_;
        platform::startBackgroundThread([weak, assets] {
            std::vector<std::shared_ptr<platform::Image>> pictures;
            for (const auto& asset : assets)
                if (auto picture = pictureOfPickedAsset(asset))
                    pictures.push_back(std::move(picture));
            platform::RunLoop::main().post([weak, pictures = std::move(pictures)] {
                if (auto room = weak.lock())
                    room->postPickedPictures(pictures);
            });
        });
        if (auto room = room_.lock())
            room->finishPicking(false);
    }

    // --- Camera ---
    void imagePickerControllerDidFinishPickingImage(platform::ImagePickerController& picker,
        const std::shared_ptr<platform::Image>& image, const Json&) override
    {
        std::weak_ptr<QZChatRoom> weak = room_;
        scaleImageForUploadAsync(image, [weak](std::shared_ptr<platform::Image> scaled) {
            if (auto room = weak.lock())
                room->postImage(scaled, true, true);
        });
        if (picker.sourceType() == platform::ImagePickerSourceType::Camera)
            platform::imageWriteToSavedPhotosAlbum(image);
        if (auto room = room_.lock())
            room->finishPicking(true);
    }
    void imagePickerControllerDidCancel(platform::ImagePickerController&) override
    {
        if (auto room = room_.lock())
            room->finishPicking(true);
    }

    // --- Recorder ---
    void XWVolumeChange(std::int32_t volume) override
    {
        if (auto room = room_.lock())
            room->XWVolumeChange(volume);
    }
    void XWRecordDidFinish(double duration) override
    {
        if (auto room = room_.lock())
            room->XWRecordDidFinish(duration);
    }

    // The levels summed on the recorder's thread since the last step shown.
    struct Levels {
        double sum = 0;
        int count = 0;
    };
    platform::Guarded<Levels> levels;

private:
    std::weak_ptr<QZChatRoom> room_;
};

// --- Building the panel ---

void QZChatRoom::layoutInitalInputPanel()
{
    inputDelegates_ = std::make_shared<InputDelegates>(self());
    hiddenKeyboard_ = true;
    inputHeight_ = kInputMinHeight;
    const auto b = view()->bounds();
    tableView_->setFrame({ 0, 0, b.size.width, b.size.height - kInputMinHeight });
    inputPannel_->setFrame({ 0, b.size.height - kInputMinHeight, b.size.width, kInputMinHeight });
    inputPannel_->setAccessibilityIdentifier("chatInputPanel");

    inputTextField_->setFont(platform::Font::systemFont(kInputFontSize));
    inputTextField_->setTextContainerInset({ 5, 5, 5, 5 });
    inputTextField_->setReturnKeyType(platform::ReturnKeyType::Send);
    inputTextField_->setBackgroundColor(platform::Color::white(1));
    inputTextField_->setDelegate(std::weak_ptr<platform::TextViewDelegate>(inputDelegates_));
    attachEmotray();

    std::weak_ptr<QZChatRoom> weak = self();
    auto action = [weak](void (QZChatRoom::*member)()) {
        return [weak, member](platform::Control&) {
            if (auto room = weak.lock())
                (room.get()->*member)();
        };
    };
    auto switchMode = chatPanelButton("chatSwitchMode");
    switchMode->setImage(bundleImage("icon_new_voice.png"));
    switchMode->setImage(bundleImage("icon_new_voice.png"), platform::ControlState::Highlighted);
    switchMode->addTarget(platform::ControlEvent::TouchUpInside, action(&QZChatRoom::switchInputMode));
    inputPannel_->addSubview(switchMode);
    switchModeBtn_ = switchMode;

    auto say = std::make_shared<platform::Button>(platform::Rect {});
    say->setAccessibilityIdentifier("chatPressToSay");
    say->setHidden(true);
    say->addTarget(platform::ControlEvent::TouchDown, action(&QZChatRoom::pressToSayDown));
    say->addTarget(platform::ControlEvent::TouchUpInside, action(&QZChatRoom::pressToSayUpInside));
    say->addTarget(platform::ControlEvent::TouchUpOutside, action(&QZChatRoom::pressToSayUpOutside));
    say->addTarget(platform::ControlEvent::TouchDragOutside, action(&QZChatRoom::pressToSayDragOutside));
    say->addTarget(platform::ControlEvent::TouchDragInside, action(&QZChatRoom::pressToSayDragInside));
    inputPannel_->addSubview(say);
    pressSayBtn_ = say;
    // Its pictures are decoded when the voice mode first shows it.

    auto emoji = chatPanelButton("chatEmoji");
    emoji->setImage(bundleImage("board_emoji.png"));
    emoji->setImage(bundleImage("board_emoji_open.png"), platform::ControlState::Selected);
    emoji->addTarget(platform::ControlEvent::TouchUpInside, action(&QZChatRoom::switchEmoji));
    inputPannel_->addSubview(emoji);
    expression_ = emoji;

    auto add = chatPanelButton("chatPlus");
    add->setImage(bundleImage("im_chat_icon_add.png"));
    add->setImage(bundleImage("im_chat_icon_add_close.png"), platform::ControlState::Selected);
    add->addTarget(platform::ControlEvent::TouchUpInside, action(&QZChatRoom::showPlusBoard));
    inputPannel_->addSubview(add);
    addBtn_ = add;

    // Over the text while a board is open: a tap brings the keyboard back.
    auto text = std::make_shared<platform::Button>(platform::Rect {});
    text->setAccessibilityIdentifier("chatShowKeyboard");
    text->setHidden(true);
    text->addTarget(platform::ControlEvent::TouchUpInside, action(&QZChatRoom::onShowSystemKeyboard));
    inputPannel_->addSubview(text);
    textBtn_ = text;

    layoutInputPanelContents();
    // The plus board and the recording cards are hidden until used: they are
    // made, and their pictures decoded, on first use rather than on the
    // room's first frame.
}

void QZChatRoom::layoutInputPanelContents()
{
    const auto f = inputPannel_->frame();
    const double w = f.size.width;
    const double h = f.size.height;
    // The buttons stay on the last line; the text grows upwards.
    const double buttonY = h - kInputMinHeight + (kInputMinHeight - kInputButtonSize) / 2;
    const platform::Rect textFrame { 4 + kInputButtonSize + 4, 7, w - 3 * kInputButtonSize - 20, h - 14 };
    inputTextField_->setFrame(textFrame);
    if (auto b = switchModeBtn_.lock())
        b->setFrame({ 4, buttonY, kInputButtonSize, kInputButtonSize });
    if (auto b = expression_.lock())
        b->setFrame({ w - 2 * kInputButtonSize - 8, buttonY, kInputButtonSize, kInputButtonSize });
    if (auto b = addBtn_.lock())
        b->setFrame({ w - kInputButtonSize - 4, buttonY, kInputButtonSize, kInputButtonSize });
    if (auto b = pressSayBtn_.lock())
        b->setFrame({ textFrame.x(), h - kInputMinHeight + 7, textFrame.width(), kInputMinHeight - 14 });
    if (auto b = textBtn_.lock())
        b->setFrame(textFrame);
}

void QZChatRoom::buildPlusBoard()
{
    const double width = platform::MainScreen::bounds().size.width;
    plusBoard_ = std::make_shared<platform::View>(platform::Rect { 0, 0, width, chatBoardHeight() });
    plusBoard_->setBackgroundColor(platform::Color::rgb(247, 249, 255));
    plusBoard_->setAccessibilityIdentifier("chatPlusBoard");
    std::weak_ptr<QZChatRoom> weak = self();
    struct Key {
        const char* title;
        const char* identifier;
        std::shared_ptr<platform::Image> image;
        void (QZChatRoom::*action)();
        std::weak_ptr<platform::Button> QZChatRoom::*slot;
    };
    const Key keys[] = {
        { "图片", "chatPhoto", bundleImage("im_chat_icon_photo.png"), &QZChatRoom::onSendImage, &QZChatRoom::photoBtn_ },
        { "拍照", "chatCamera", bundleImage("im_chat_icon_camera.png"), &QZChatRoom::onSendCamera, &QZChatRoom::cameraBtn_ },
        { "文件", "chatDocument", bundleImage("im_chat_icon_document.png"), &QZChatRoom::onSendDocument, &QZChatRoom::documentBtn_ },
        { "通话", "chatVchat", bundleImage("im_chat_icon_vchat.png"), &QZChatRoom::onVchat, &QZChatRoom::vchatBtn_ },
    };
    const double cell = width / 4;
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        const auto& key = keys[i];
        auto button = std::make_shared<platform::Button>(platform::Rect { cell * double(i) + (cell - 60) / 2, 20, 60, 60 });
        button->setImage(key.image);
        button->setAccessibilityIdentifier(key.identifier);
        auto member = key.action;
        button->addTarget(platform::ControlEvent::TouchUpInside, [weak, member](platform::Control&) {
            if (auto room = weak.lock())
                (room.get()->*member)();
        });
        auto label = std::make_shared<platform::Label>(platform::Rect { cell * double(i), 84, cell, 20 });
        label->setText(key.title);
        label->setFont(platform::Font::systemFont(12));
        label->setTextColor(platform::Color::rgb(125, 125, 125));
        label->setTextAlignment(platform::TextAlignment::Center);
        plusBoard_->addSubview(button);
        plusBoard_->addSubview(label);
        this->*key.slot = button;
    }
}

void QZChatRoom::buildRecordIndicators()
{
    recordIndicatorView_ = chatIndicatorCard("chatRecordIndicator");
    auto speak = std::make_shared<platform::ImageView>(platform::Rect { 30, 25, 50, 80 });
    speak->setImage(bundleImage("icon_voice_speak.png"));
    speak->setAccessibilityIdentifier("chatRecordMicrophone");
    recordIndicatorView_->addSubview(speak);
    speakIconView_ = speak;
    auto volume = std::make_shared<platform::ImageView>(platform::Rect { 85, 35, 35, 70 });
    volume->setAccessibilityIdentifier("chatRecordVolume");
    volume->setHidden(true);
    recordIndicatorView_->addSubview(volume);
    volumeView_ = volume;
    auto countdown = std::make_shared<platform::Label>(platform::Rect { 0, 20, 150, 90 });
    countdown->setFont(platform::Font::systemFont(60));
    countdown->setTextColor(platform::Color::white(1));
    countdown->setTextAlignment(platform::TextAlignment::Center);
    countdown->setAccessibilityIdentifier("chatRecordCountdown");
    countdown->setHidden(true);
    recordIndicatorView_->addSubview(countdown);
    timerLabel_ = countdown;
    recordIndicatorView_->addSubview(chatIndicatorText("手指上滑，取消发送", 116));

    recordCancelIndicatorView_ = chatIndicatorCard("chatRecordCancelIndicator");
    auto cancel = std::make_shared<platform::ImageView>(platform::Rect { 45, 25, 60, 80 });
    cancel->setImage(bundleImage("icon_voice_cancel.png"));
    recordCancelIndicatorView_->addSubview(cancel);
    auto release = chatIndicatorText("松开手指，取消发送", 116);
    release->setBackgroundColor(platform::Color::rgb(158, 56, 54));
    recordCancelIndicatorView_->addSubview(release);
}

// --- Appearance ---

void QZChatRoom::inputPanelWillAppear()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    const void* owner = inputDelegates_.get();
    center.removeObserver(owner);
    std::weak_ptr<QZChatRoom> weak = self();
    center.addObserver(owner, platform::kKeyboardWillShowNotification, [weak](const platform::Notification& n) {
        if (auto room = weak.lock())
            room->keyboardWillShow(n);
    });
    center.addObserver(owner, platform::kKeyboardWillHideNotification, [weak](const platform::Notification& n) {
        if (auto room = weak.lock())
            room->keyboardWillHide(n);
    });
    changeInputHeight();
}

void QZChatRoom::inputPanelWillDisappear()
{
    closeAllKeyboard();
    if (inputDelegates_)
        platform::NotificationCenter::defaultCenter().removeObserver(inputDelegates_.get());
    if (recordTimer_) {
        platform::RunLoop::main().cancel(recordTimer_);
        recordTimer_ = 0;
    }
}

// --- Text ---

void QZChatRoom::sendText()
{
    const std::string text = inputTextField_->text();
    if (text.empty())
        return;
    if (isBlankString(text)) {
        AlertBox::showMessage("不能发送空白消息", 2);
        return;
    }
    if (platform::utf16Length(text) >= kMaxTextLength) {
        AlertBox::showMessage("发文最大长度" + std::to_string(kMaxTextLength), 3);
        return;
    }
    auto msg = OAAppDelegate::sendTextMsg(text, thread_);
    // Nothing sent: the text stays for another try.
    if (!msg)
        return;
    // Listed at once, and the conversation shown in the list again.
    appendSentMessages({ msg });
    inputTextField_->setText("");
    changeInputHeight();
}

bool QZChatRoom::shouldChangeText(const platform::TextRange& range, const std::string& replacement)
{
    if (replacement == "\n") {
        sendText();
        return false;
    }
    if (replacement == "@") {
        if (thread_ && thread_->isGroup()) {
            std::weak_ptr<QZChatRoom> weak = self();
            platform::RunLoop::main().schedule(kMentionDelay, [weak] {
                if (auto room = weak.lock())
                    room->atThreadMember();
            });
        }
        return true;
    }
    // A backspace (one character before the caret removed): an emoticon's
    // code goes as a whole.
    const auto selection = inputTextField_->selectedRange();
    const std::string removed = platform::utf16Substr(inputTextField_->text(), range.location, range.length);
    // One unit, or the two halves of a character beyond the basic plane.
    const bool oneCharacter = range.length == 1 || (range.length == 2 && removed.size() == 4);
    if (replacement.empty() && oneCharacter && selection.length == 0 && range.location + range.length == selection.location) {
        emotray()->backFace();
        return false;
    }
    return true;
}

void QZChatRoom::inputTextDidChange()
{
    changeInputHeight();
}

bool QZChatRoom::inputShouldBeginEditing()
{
    if (!allMsg_.empty())
        tableView_->scrollToRow({ 0, static_cast<int>(allMsg_.size()) - 1 }, platform::TableViewScrollPosition::Bottom, false);
    platform::MenuController::shared().setMenuItems({});
    return true;
}

// --- Mentions ---

void QZChatRoom::atThreadMember()
{
    std::weak_ptr<QZChatRoom> weak = self();
    ChatMemberPickerRequest request;
    request.title = "选择群成员";
    request.chatId = chatId();
    request.picked = [weak](const std::vector<std::shared_ptr<Contact>>& contacts) {
        auto room = weak.lock();
        if (!room)
            return;
        room->addAtThreadMember(contacts);
        if (auto stack = room->navigationController())
            stack->popToViewController(room.get(), true);
    };
    auto picker = ScreenFactoryRegistry::make(kMemberPicker, request);
    if (!picker) {
        platform::Log::warning(kInputLogCategory, "no member picker: the mention stays a plain \"@\"");
        return;
    }
    openViewController(picker);
}

void QZChatRoom::addAtThreadMember(const std::vector<std::shared_ptr<Contact>>& contacts)
{
    std::string inserted;
    for (const auto& contact : contacts)
        if (contact)
            inserted += contact->fullname() + " ";
    if (inserted.empty())
        return;
    const std::string text = inputTextField_->text();
    const std::size_t at = std::min(inputTextField_->selectedRange().location, platform::utf16Length(text));
    const std::string head = platform::utf16Substr(text, 0, at);
    const std::string tail = platform::utf16Substr(text, at);
    const std::size_t caret = at + platform::utf16Length(inserted);
    std::weak_ptr<QZChatRoom> weak = self();
    platform::RunLoop::main().schedule(kMentionDelay, [weak, newText = head + inserted + tail, caret] {
        auto room = weak.lock();
        if (!room)
            return;
        room->inputTextField_->setText(newText);
        room->inputTextField_->setSelectedRange({ caret, 0 });
        room->inputTextField_->becomeFirstResponder();
        room->changeInputHeight();
    });
}

void QZChatRoom::onLongPressLogo(const std::shared_ptr<Status>& msg)
{
    if (!msg)
        return;
    auto user = ContactLookup::getUserWithId(msg->sourceId());
    if (!user || user->userID().empty())
        return;
    inputTextField_->setText(inputTextField_->text() + "@" + user->fullName() + " ");
    inputTextField_->becomeFirstResponder();
    changeInputHeight();
}

// --- Panel height and position ---

double QZChatRoom::calInputHeight() const
{
    const double width = inputTextField_->frame().size.width;
    const double f = std::floor(inputTextField_->sizeThatFits({ width, 1e9 }).height);
    if (f < 30)
        return kInputMinHeight;
    if (f > 111)
        return kInputMaxHeight;
    return f + 14;
}

double QZChatRoom::inputPanelTop()
{
    const double viewHeight = view()->bounds().size.height;
    return viewHeight - inputHeight_ - (hiddenKeyboard_ ? 0 : keyboardHeight_);
}

void QZChatRoom::changeInputHeight()
{
    if (!isViewLoaded())
        return;
    changeTheContentOffset();
    const double height = calInputHeight();
    if (height == inputPannel_->frame().size.height)
        return;
    inputHeight_ = height;
    const auto b = view()->bounds();
    const double top = inputPanelTop();
    inputPannel_->setFrame({ 0, top, b.size.width, height });
    layoutInputPanelContents();
    tableView_->setFrame({ 0, 0, b.size.width, top });
    if (!allMsg_.empty()) {
        tableView_->layoutIfNeeded();
        tableView_->scrollToRow({ 0, static_cast<int>(allMsg_.size()) - 1 }, platform::TableViewScrollPosition::Bottom, false);
    }
}

void QZChatRoom::changeTheContentOffset()
{
    const double line = inputTextField_->font().lineHeight();
    if (line <= 0)
        return;
    const auto content = inputTextField_->contentSize();
    const double viewHeight = inputTextField_->frame().size.height;
    if (std::floor(content.height / line) < 6) {
        inputTextField_->setContentOffset({ 0, 1 }, false);
        return;
    }
    // The lines after the caret, measured as a text view of the same frame
    // would lay them out.
    platform::TextView scratch(inputTextField_->frame());
    scratch.setFont(inputTextField_->font());
    scratch.setTextContainerInset(inputTextField_->textContainerInset());
    scratch.setText(platform::utf16Substr(inputTextField_->text(), inputTextField_->selectedRange().location));
    const double after = scratch.sizeThatFits({ inputTextField_->frame().size.width, 1e9 }).height / (line + 1);
    const double whole = std::floor(after);
    const double linesAfter = after - whole > 0.4 ? whole + 1 : whole;
    const double end = std::max(0.0, content.height - viewHeight);
    if (linesAfter > 3)
        inputTextField_->setContentOffset({ 0, std::max(0.0, end - (linesAfter - 1) * line) }, false);
    else
        inputTextField_->setContentOffset({ 0, end }, false);
}

bool QZChatRoom::isInputPanelAtBottom()
{
    const auto f = inputPannel_->frame();
    return f.y() + f.height() >= view()->bounds().size.height;
}

// --- Keyboard ---

double QZChatRoom::getKeyboardHeight(const platform::Notification& notification)
{
    const auto end = platform::Keyboard::endFrame(notification);
    if (!isPadDevice()) {
        keyboardHeight_ = end.height();
    } else if (end.height() == 1024) {
        keyboardHeight_ = end.width();
    } else if (end.width() == 768) {
        keyboardHeight_ = end.height();
    }
    return keyboardHeight_;
}

void QZChatRoom::keyboardWillShow(const platform::Notification& notification)
{
    hiddenKeyboard_ = false;
    getKeyboardHeight(notification);
    keyboardDuration_ = platform::Keyboard::animationDuration(notification);
    if (notification.userInfo.is_object() && notification.userInfo.contains(platform::kKeyboardAnimationCurveUserInfoKey)
        && notification.userInfo[platform::kKeyboardAnimationCurveUserInfoKey].is_number_integer())
        animationCurve_ = notification.userInfo[platform::kKeyboardAnimationCurveUserInfoKey].get<int>();
    setViewMovedUp(true);
}

void QZChatRoom::keyboardWillHide(const platform::Notification& notification)
{
    hiddenKeyboard_ = true;
    getKeyboardHeight(notification);
    keyboardDuration_ = platform::Keyboard::animationDuration(notification);
    if (auto b = textBtn_.lock())
        b->setHidden(true);
    setViewMovedUp(false);
}

void QZChatRoom::setViewMovedUp(bool up)
{
    if (!isViewLoaded())
        return;
    inputHeight_ = calInputHeight();
    std::weak_ptr<QZChatRoom> weak = self();
    auto move = [weak, up] {
        auto room = weak.lock();
        if (!room)
            return;
        const auto b = room->view()->bounds();
        const double top = b.size.height - room->inputHeight_ - (up ? room->keyboardHeight_ : 0);
        room->inputPannel_->setFrame({ 0, top, b.size.width, room->inputHeight_ });
        room->layoutInputPanelContents();
        room->tableView_->setFrame({ 0, 0, b.size.width, top });
        if (up && !room->allMsg_.empty()) {
            room->tableView_->layoutIfNeeded();
            room->tableView_->scrollToRow({ 0, static_cast<int>(room->allMsg_.size()) - 1 },
                platform::TableViewScrollPosition::Bottom, false);
        }
    };
    if (up)
        platform::View::animate(keyboardDuration_, move);
    else
        move();
}

// --- Modes and boards ---

bool QZChatRoom::isVoiceMode() const
{
    auto say = pressSayBtn_.lock();
    return say && !say->isHidden();
}

void QZChatRoom::switchInputMode()
{
    auto switchMode = switchModeBtn_.lock();
    auto say = pressSayBtn_.lock();
    if (!switchMode || !say)
        return;
    if (!isVoiceMode()) {
        inputTextField_->setHidden(true);
        resetPressBtn(false);
        say->setHidden(false);
        textForInputBak_ = inputTextField_->text();
        inputTextField_->setText("");
        showKeyboard(kBoardNone);
        switchMode->setImage(bundleImage("icon_new_keybord.png"));
        switchMode->setImage(bundleImage("icon_new_keybord.png"), platform::ControlState::Highlighted);
    } else {
        inputTextField_->setHidden(false);
        say->setHidden(true);
        inputTextField_->setText(textForInputBak_);
        textForInputBak_.clear();
        inputTextField_->becomeFirstResponder();
        switchMode->setImage(bundleImage("icon_new_voice.png"));
        switchMode->setImage(bundleImage("icon_new_voice.png"), platform::ControlState::Highlighted);
    }
    changeInputHeight();
}

void QZChatRoom::switchToTextMode()
{
    if (!isVoiceMode())
        return;
    inputTextField_->setHidden(false);
    if (auto say = pressSayBtn_.lock())
        say->setHidden(true);
    inputTextField_->setText(textForInputBak_);
    textForInputBak_.clear();
    if (auto switchMode = switchModeBtn_.lock()) {
        switchMode->setImage(bundleImage("icon_new_voice.png"));
        switchMode->setImage(bundleImage("icon_new_voice.png"), platform::ControlState::Highlighted);
    }
}

void QZChatRoom::switchEmoji()
{
    auto button = expression_.lock();
    if (!button)
        return;
    button->setSelected(!button->isSelected());
    switchToTextMode();
    if (hiddenKeyboard_ || curBoard_ != kBoardEmoji) {
        showKeyboard(kBoardEmoji);
    } else {
        showKeyboard(kBoardSystem);
        button->setSelected(false);
    }
}

void QZChatRoom::showPlusBoard()
{
    auto button = addBtn_.lock();
    if (!button)
        return;
    button->setSelected(!button->isSelected());
    switchToTextMode();
    if (hiddenKeyboard_ || curBoard_ != kBoardPlus) {
        showKeyboard(kBoardPlus);
    } else {
        showKeyboard(kBoardSystem);
        button->setSelected(false);
    }
}

void QZChatRoom::showKeyboard(int board)
{
    if (!isViewLoaded())
        return;
    auto emoji = expression_.lock();
    auto add = addBtn_.lock();
    auto text = textBtn_.lock();
    inputTextField_->setEditable(true);
    if (board == kBoardPlus) {
        if (!plusBoard_)
            buildPlusBoard();
        inputTextField_->setInputView(plusBoard_);
        inputTextField_->setEditable(false);
        if (text)
            text->setHidden(false);
        if (emoji)
            emoji->setSelected(false);
        if (add)
            add->setSelected(true);
    } else if (board == kBoardEmoji) {
        inputTextField_->setInputView(emotray());
        if (text)
            text->setHidden(false);
        if (add)
            add->setSelected(false);
        if (emoji)
            emoji->setSelected(true);
    } else {
        inputTextField_->setInputView(nullptr);
        if (text)
            text->setHidden(true);
        if (emoji)
            emoji->setSelected(false);
        if (add)
            add->setSelected(false);
    }
    curBoard_ = board;
    if (board == kBoardNone) {
        inputTextField_->resignFirstResponder();
        return;
    }
    if (inputTextField_->isFirstResponder())
        inputTextField_->reloadInputViews();
    else
        inputTextField_->becomeFirstResponder();
}

void QZChatRoom::onShowSystemKeyboard()
{
    if (!hiddenKeyboard_ && (curBoard_ == kBoardEmoji || curBoard_ == kBoardPlus)) {
        switchToTextMode();
        showKeyboard(kBoardSystem);
    }
}

std::shared_ptr<Emotray> QZChatRoom::emotray()
{
    if (!emotray_)
        emotray_ = Emotray::create(chatBoardHeight());
    attachEmotray();
    return emotray_;
}

void QZChatRoom::attachEmotray()
{
    // The tray outlives the panel it was made for: when the room's view is
    // built again, a tray still tied to the old panel's handlers would type
    // into a field nobody sees and send nothing.
    if (!emotray_)
        return;
    emotray_->setDelegate(std::weak_ptr<EmotrayDelegate>(inputDelegates_));
    emotray_->setInputTextView(inputTextField_);
}

void QZChatRoom::scrollViewWillBeginDragging(platform::ScrollView& scrollView)
{
    if (&scrollView == tableView_.get())
        closeAllKeyboard();
}

// --- Plus board: pictures, camera, files, calls ---

void QZChatRoom::showImagePicker(bool camera)
{
    if (!camera) {
        auto picker = makePhotoPicker(std::weak_ptr<PVImagePickerControllerDelegate>(inputDelegates_), kMaxPictures);
        picker->setFromChat("1");
        presentViewController(picker, true);
        return;
    }
    if (!checkCameraAccess())
        return;
    if (!platform::ImagePickerController::isSourceTypeAvailable(platform::ImagePickerSourceType::Camera)) {
        AlertBox::showMessage("无摄像头", 3);
        return;
    }
    auto picker = std::make_shared<platform::ImagePickerController>();
    picker->setDelegate(std::weak_ptr<platform::ImagePickerControllerDelegate>(inputDelegates_));
    picker->setSourceType(platform::ImagePickerSourceType::Camera);
    if (auto stack = navigationController())
        stack->presentViewController(picker, true);
    else
        presentViewController(picker, true);
}

void QZChatRoom::finishPicking(bool camera)
{
    if (camera) {
        if (auto stack = navigationController())
            stack->dismissViewController(true);
        else
            dismissViewController(true);
        applyStatusBarStyle();
        return;
    }
    dismissOrPopTop(true);
}

void QZChatRoom::postPickedPictures(const std::vector<std::shared_ptr<platform::Image>>& pictures)
{
    const std::size_t count = pictures.size();
    std::weak_ptr<QZChatRoom> weak = self();
    for (std::size_t i = 0; i < count; ++i) {
        const bool sendNow = i == 0;
        const bool last = i + 1 == count;
        scaleImageForUpload(pictures[i], [weak, sendNow, last](std::shared_ptr<platform::Image> scaled) {
            if (auto room = weak.lock())
                room->postImage(scaled, sendNow, last);
        });
    }
}

void QZChatRoom::postImage(const std::shared_ptr<platform::Image>& image, bool sendNow, bool last)
{
    auto msg = image ? OAAppDelegate::sendImageMsg(image, nullptr, thread_, sendNow) : nullptr;
    if (msg) {
        allMsg_.push_back(msg);
        placeByTime();
    }
    if (!last)
        return;
    reloadList();
    goToBottomNow(true, nullptr);
    makeChatVisible();
}

void QZChatRoom::onSendDocument()
{
    std::weak_ptr<QZChatRoom> weak = self();
    auto back = [weak] {
        auto room = weak.lock();
        if (!room)
            return;
        if (auto stack = room->navigationController())
            stack->popToViewController(room.get(), true);
    };
    NetDiskFilePickerRequest request;
    request.maximum = kMaxFiles;
    request.doneBtnText = "发送";
    request.done = [weak, back](const std::vector<NetDiskFilePickerRequest::Item>& items) {
        std::vector<std::shared_ptr<OAFileCenterFile>> files;
        for (const auto& item : items) {
            if (const auto* record = std::get_if<std::shared_ptr<OAFileCenterRecord>>(&item)) {
                if (*record && (*record)->file())
                    files.push_back((*record)->file());
            } else if (const auto* file = std::get_if<std::shared_ptr<OAFileCenterFile>>(&item); file && *file) {
                files.push_back(*file);
            }
        }
        if (auto room = weak.lock())
            room->sendDocuments(files);
        back();
    };
    request.cancel = back;
    auto picker = ScreenFactoryRegistry::make(kNetDiskFilePicker, request);
    if (!picker) {
        platform::Log::warning(kInputLogCategory, "no net-disk file picker yet");
        return;
    }
    openViewController(picker);
}

void QZChatRoom::sendDocuments(const std::vector<std::shared_ptr<OAFileCenterFile>>& files)
{
    std::vector<std::shared_ptr<Status>> sent;
    for (const auto& file : files)
        if (file)
            if (auto msg = OAAppDelegate::sendDocMsg(*file, thread_))
                sent.push_back(msg);
    appendSentMessages(sent);
}

void QZChatRoom::onVchat()
{
    if (launchVchatInRoom)
        launchVchatInRoom(*this);
    else
        platform::Log::warning(kInputLogCategory, "calls are not available");
}

// --- Hold to talk ---

void QZChatRoom::resetPressBtn(bool pressed)
{
    auto say = pressSayBtn_.lock();
    if (!say)
        return;
    say->setCornerRadius(0);
    say->setBorderColor(platform::Color::clear());
    for (unsigned state : { platform::ControlState::Normal, platform::ControlState::Highlighted }) {
        if (pressed) {
            say->setBackgroundImage(bundleImage("voice_send_press_bg.png"), state);
            say->setTitleColor(platform::Color::rgb(40, 136, 219), state);
            say->setTitle("松开结束", state);
        } else {
            say->setBackgroundImage(bundleImage("voice_send_bg.png"), state);
            say->setTitleColor(platform::Color::rgb(125, 125, 125), state);
            say->setTitle("按住说话", state);
        }
    }
}

void QZChatRoom::pressToSayDown()
{
    startRecord();
}

void QZChatRoom::pressToSayDragOutside()
{
    if (bRecording_)
        changeRecordIndicator(kIndicatorCancel);
}

void QZChatRoom::pressToSayDragInside()
{
    if (bRecording_)
        changeRecordIndicator(kIndicatorRecording);
}

// --- Recording ---

void QZChatRoom::startRecord()
{
    if (bRecording_)
        return;
    bRecording_ = true;
    const unsigned attempt = ++recordAttempt_;
    std::weak_ptr<QZChatRoom> weak = self();
    // The answer may come on any thread; what follows belongs on main.
    platform::Microphone::requestRecordPermission([weak, attempt](bool granted) {
        platform::RunLoop::main().post([weak, granted, attempt] {
            auto room = weak.lock();
            if (!room || attempt != room->recordAttempt_)
                return;
            if (!granted) {
                room->bRecording_ = false;
                showAlertWithTitle("无法录音", "请在iPhone的“设置-隐私-麦克风”选项中，允许Quorbel访问你的麦克风。", "好");
                return;
            }
            // Released before the answer came: nothing to record.
            if (!room->bRecording_)
                return;
            room->recorderStarted_ = true;
            room->resetPressBtn(true);
            room->changeRecordIndicator(kIndicatorRecording);
            room->currentMp3_ = chatImageCacheDirectory() + "/" + getUniqueStrByUUID() + ".mp3";
            std::error_code ignored;
            std::filesystem::remove(room->currentMp3_, ignored);
            room->inputDelegates_->levels.set({});
            auto& client = XWMp3RecordingClient::sharedClient();
            client.setCurrentMp3File(room->currentMp3_);
            client.setDelegate(std::weak_ptr<XWVolumeDelegate>(room->inputDelegates_));
            client.start();
            room->recordTimer_ = platform::RunLoop::main().scheduleRepeating(1.0, [weak] {
                if (auto r = weak.lock())
                    r->onRecordTimer();
            });
            room->startRecordTm_ = platform::RunLoop::main().now();
        });
    });
}

void QZChatRoom::onRecordTimer()
{
    const int t = static_cast<int>(platform::RunLoop::main().now() - startRecordTm_ + 0.5);
    if (t < kRecordCountdownFrom)
        return;
    if (t > kRecordMaxSeconds) {
        stopRecord(false);
        return;
    }
    if (auto v = volumeView_.lock())
        v->setHidden(true);
    if (auto v = speakIconView_.lock())
        v->setHidden(true);
    if (auto label = timerLabel_.lock()) {
        label->setText(std::to_string(std::max(0, kRecordMaxSeconds - t)));
        label->setHidden(false);
    }
}

int QZChatRoom::volumeStep(double average)
{
    if (average < 100)
        return 0;
    if (average < 200)
        return 1;
    if (average < 500)
        return 2;
    if (average < 1000)
        return 3;
    return 4;
}

void QZChatRoom::XWVolumeChange(std::int32_t volume)
{
    // On the recorder's thread: three levels make one step on the screen.
    std::optional<int> step;
    inputDelegates_->levels.withLock([&](InputDelegates::Levels& l) {
        l.sum += volume;
        if (++l.count < 3)
            return;
        step = volumeStep(l.sum / l.count);
        l = {};
    });
    if (!step)
        return;
    std::weak_ptr<QZChatRoom> weak = self();
    platform::RunLoop::main().post([weak, step = *step] {
        if (auto room = weak.lock())
            room->changeRecordVolume(step);
    });
}

void QZChatRoom::changeRecordVolume(int step)
{
    auto volume = volumeView_.lock();
    if (!volume)
        return;
    if (step <= 0) {
        volume->setHidden(true);
        return;
    }
    auto countdown = timerLabel_.lock();
    if (countdown && !countdown->isHidden())
        return;
    char name[32];
    std::snprintf(name, sizeof name, "icon_voice_ing_%d.png", std::min(step, 4));
    // tools/images/names/chat-input.txt lists the four steps.
    volume->setImage(bundleImage(name));
    volume->setAccessibilityLabel(name);
    volume->setHidden(false);
}

void QZChatRoom::changeRecordIndicator(int state)
{
    if (state == curIndicator_)
        return;
    curIndicator_ = state;
    if (!recordIndicatorView_)
        buildRecordIndicators();
    recordIndicatorView_->removeFromSuperview();
    recordCancelIndicatorView_->removeFromSuperview();
    std::shared_ptr<platform::View> shown;
    if (state == kIndicatorCancel)
        shown = recordCancelIndicatorView_;
    else if (state == kIndicatorRecording)
        shown = recordIndicatorView_;
    if (!shown)
        return;
    const auto list = tableView_->frame();
    const auto size = shown->frame().size;
    shown->setFrame({ list.x() + (list.width() - size.width) / 2, list.y() + (list.height() - size.height) / 2, size.width, size.height });
    view()->addSubview(shown);
}

void QZChatRoom::hideAllVolumeUI()
{
    if (auto v = speakIconView_.lock())
        v->setHidden(false);
    if (auto v = volumeView_.lock())
        v->setHidden(false);
    if (auto label = timerLabel_.lock())
        label->setHidden(true);
    resetPressBtn(false);
    changeRecordIndicator(kIndicatorNone);
}

void QZChatRoom::stopRecord(bool cancel)
{
    if (!bRecording_)
        return;
    if (!recorderStarted_) {
        // Still waiting for the microphone's answer: that press is over.
        bRecording_ = false;
        ++recordAttempt_;
        hideAllVolumeUI();
        return;
    }
    bCancelRecord_ = cancel;
    if (recordTimer_) {
        platform::RunLoop::main().cancel(recordTimer_);
        recordTimer_ = 0;
    }
    hideAllVolumeUI();
    // The recorder keeps the last half second, which the release would cut.
    platform::RunLoop::main().schedule(kRecordStopDelay, [] { XWMp3RecordingClient::sharedClient().stop(); });
}

void QZChatRoom::XWRecordDidFinish(double duration)
{
    bRecording_ = false;
    recorderStarted_ = false;
    hideAllVolumeUI();
    if (bCancelRecord_) {
        std::error_code ignored;
        std::filesystem::remove(XWMp3RecordingClient::sharedClient().recordingMp3File(), ignored);
        return;
    }
    if (duration > 1) {
        auto msg = OAAppDelegate::sendAudioMsg(currentMp3_, std::min<double>(duration, kRecordMaxSeconds), nullptr, thread_);
        if (msg)
            appendSentMessages({ msg });
        return;
    }
    AlertBox::showMessage("录音时间太短", 2);
}
