#pragma once
#include "account/AvatarUpload.h"
#include "platform/foundation/Json.h"
#include "platform/ui/MediaPicker.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

class MLSCircleRemoteImageButton;
class MZEmojiLabel;
namespace platform {
class Button;
class Image;
}

// The last step of a first registration: the new member sets an avatar and
// a name, reads how many members the organisation has, and is signed in; a
// member invited by a colleague greets the colleague in a chat message.
// Main thread only.
class ContactInitVC : public platform::ViewController,
                      public platform::MediaPickerDelegate,
                      public platform::TextFieldDelegate,
                      public platform::ScrollViewDelegate {
public:
    static constexpr const char* kNibName = "ContactInitVC";
    static constexpr const char* kTitle = "设置个人信息";
    static constexpr const char* kFinishTitle = "完成";
    static constexpr const char* kNamePlaceholder = "请输入姓名";
    static constexpr const char* kNoAvatarMessage = "请设置头像";
    static constexpr const char* kNoNameMessage = "请输入姓名";
    static constexpr const char* kGreetingText = "Hi，我完成了注册，聊一聊吧。";
    static constexpr const char* kDefaultAvatarImage = "register_icon_photo";
    static constexpr double kMessageSeconds = 2;
    // Shown from the window a moment later when the form is not the
    // window's own view.
    static constexpr double kPickerDelay = avatarupload::kPickerDelay;

    ContactInitVC();
    ~ContactInitVC() override;

    void viewDidLoad() override;

    // The reply the set-password screen hands over; kept, not read.
    const Json& response() const { return *response_; }
    void setResponse(const Json& response);

    void clickHeaderImage();
    // Opens the photo picker with square cropping and no cancel button.
    void showPictureType();
    void mediaPickerDidFinish(platform::MediaPicker& picker, const platform::MediaInfo& info) override;
    // The current avatar in its "/small" size.
    void load_data();
    // Checks the avatar and the name, then saves the name.
    void onFinishRegister();
    // The greeting, the registration screens closed, and the sign-in.
    void onFinishSuccess();

    bool textFieldShouldReturn(platform::TextField& field) override;
    void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;

    // --- Outlets ---
    std::shared_ptr<platform::ScrollView> scrollView;
    std::weak_ptr<platform::Button> btnFinishRegister;
    std::weak_ptr<platform::TextField> nameTextField;
    std::weak_ptr<MLSCircleRemoteImageButton> btnHeaderImage;
    std::weak_ptr<MZEmojiLabel> detailLabel;

    // The detail label's text for the member.
    static std::string memberCountText(const std::string& organizationName, const std::string& activedCount);

    static void registerInterface();

private:
    std::unique_ptr<Json> response_;
};
