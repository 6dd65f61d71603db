/*
 * Runs the picture check: fetches a picture for the mobile number, takes the typed characters and
 * sends them to the server. The builder creates the form and wires its controls to the screen's
 * actions; viewDidLoad asks for the first picture. A refused code clears the field and fetches a
 * new picture, while an accepted one sets isPassGraphicVerify_ and closes the screen. The result
 * leaves through successBlock_ in viewWillDisappear, so the flag must be set before closing.
 * Keyboard notifications, observed while the screen is showing, slide the form up and down.
 */
#include "account/QRBGraphicVerfiyVC.h"
#include "account/AccountFormInput.h"

#include <cmath>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/categories/StringBase64.h"
#include "SDK/customViews/textLimits/QRBTextFieldWithSeparator.h"
#include "account/AccountLook.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Utf16.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/net/QueryEncoding.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"

namespace graphicverify {

std::shared_ptr<platform::Responder> buildInterface(platform::Responder* owner)
{
    auto* screen = dynamic_cast<QRBGraphicVerfiyVC*>(owner);
    if (!screen)
        return nullptr;
    const auto bounds = platform::MainScreen::bounds();
    const double width = bounds.width();
    // A Control and not a plain View, so that taps beside the form arrive as TouchUpInside and
    // reach tagInBackground.
    auto root = std::make_shared<platform::Control>(bounds);
    root->setBackgroundColor(platform::Color::whiteColor());
    auto form = std::make_shared<platform::View>(platform::Rect(0, QRBGraphicVerfiyVC::kFormTop, width, 260));
    auto title = std::make_shared<platform::Label>(platform::Rect(20, 0, width - 40, 24));
    title->setText("请输入图片中的字符");
    title->setFont(platform::Font::systemFont(15));
    auto image = std::make_shared<platform::Button>(platform::Rect(20, 40, 120, 44));
    image->setAccessibilityIdentifier("QRBGraphicVerfiyVC.image");
    // Stays hidden until changeVerIfyImage has had an answer, so no empty button shows while the
    // first picture loads.
    image->setHidden(true);
    auto change = std::make_shared<platform::Button>(platform::Rect(160, 50, 80, 24));
    change->setTitleColor(accountColor(kAccountBlue));
    change->setAccessibilityIdentifier("QRBGraphicVerfiyVC.change");
    auto code = accountField(platform::Rect(20, 100, width - 40, 40), "请输入验证码", "QRBGraphicVerfiyVC.code");
    code->setKeyboardType(platform::KeyboardType::ASCIICapable);
    auto error = accountFeedbackLabel(platform::Rect(20, 150, width - 40, 20), "QRBGraphicVerfiyVC.error");
    error->setTextColor(platform::Color::rgb(230, 70, 60));
    auto confirm = accountButton(platform::Rect(20, 180, width - 40, 44), "确定", "QRBGraphicVerfiyVC.confirm");
    for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>> { title, image, change, code, error, confirm })
        form->addSubview(v);
    root->addSubview(form);

    // The controls belong to the screen's own view, so their actions hold the screen weakly; a
    // strong reference would form a cycle. sharedFromThis needs a screen owned by a shared_ptr, as
    // initWithMobile makes it.
    std::weak_ptr<QRBGraphicVerfiyVC> weak = std::static_pointer_cast<QRBGraphicVerfiyVC>(screen->sharedFromThis());
    auto act = [weak](void (QRBGraphicVerfiyVC::*action)()) { return accountform::screenAction(weak, action); };
    confirm->addTarget(platform::ControlEvent::TouchUpInside, act(&QRBGraphicVerfiyVC::tagInConfig));
    change->addTarget(platform::ControlEvent::TouchUpInside, act(&QRBGraphicVerfiyVC::changeVerIfyImage));
    image->addTarget(platform::ControlEvent::TouchUpInside, act(&QRBGraphicVerfiyVC::changeVerIfyImage));
    code->addTarget(platform::ControlEvent::EditingDidEndOnExit, act(&QRBGraphicVerfiyVC::textFieldEnterReturn));
    root->addTarget(platform::ControlEvent::TouchUpInside, act(&QRBGraphicVerfiyVC::tagInBackground));
    // The setter keeps weak references; the views live on through root, which is returned.
    screen->setOutlets(code, image, confirm, change, error, form);
    return root;
}

} // namespace graphicverify

std::shared_ptr<QRBGraphicVerfiyVC> QRBGraphicVerfiyVC::initWithMobile(const std::string& mobile)
{
    auto screen = std::make_shared<QRBGraphicVerfiyVC>();
    screen->setMobileNumber(mobile);
    return screen;
}

QRBGraphicVerfiyVC::QRBGraphicVerfiyVC()
    : ViewController(kInterfaceName)
{
    // The first screen registers the builder and later ones find it there.
    if (!platform::InterfaceRegistry::hasBuilder(kInterfaceName))
        platform::InterfaceRegistry::registerBuilder(kInterfaceName, graphicverify::buildInterface);
}

QRBGraphicVerfiyVC::~QRBGraphicVerfiyVC()
{
    // The observers capture a raw this, so none may outlive the screen, even if it goes without
    // viewWillDisappear.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void QRBGraphicVerfiyVC::setOutlets(std::shared_ptr<QRBTextFieldWithSeparator> code,
    std::shared_ptr<platform::Button> image, std::shared_ptr<platform::Button> confirm,
    std::shared_ptr<platform::Button> change, std::shared_ptr<platform::Label> error,
    std::shared_ptr<platform::View> form)
{
    verifyCode_ = code;
    imageView_ = image;
    confirm_ = confirm;
    btnChagenGV_ = change;
    errorLable_ = error;
    form_ = form;
}

void QRBGraphicVerfiyVC::viewDidLoad()
{
    setTitle("图片验证");
    setEdgesForExtendedLayout(platform::RectEdge::None);
    if (auto code = verifyCode())
        code->setDelegate(std::weak_ptr<platform::TextFieldDelegate>(
            std::static_pointer_cast<QRBGraphicVerfiyVC>(sharedFromThis())));
    // The number must be set by now, since it goes into the request's path.
    changeVerIfyImage();
    setError("");
    if (auto change = btnChagenGV()) {
        // The title is underlined over its whole length: a label over the
        // button carries it, the taps go through to the button.
        const std::string text = "换一张";
        platform::TextAttributes underlined;
        underlined.font = platform::Font::systemFont(14);
        underlined.color = accountColor(kAccountBlue);
        underlined.underline = true;
        auto title = std::make_shared<platform::Label>(change->bounds());
        title->setAttributedText(platform::AttributedString(text, underlined));
        title->setTextAlignment(platform::TextAlignment::Center);
        // The label covers the whole button and would otherwise take the taps meant for it.
        title->setUserInteractionEnabled(false);
        change->addSubview(title);
    }
    isPassGraphicVerify_ = false;
}

void QRBGraphicVerfiyVC::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    auto& center = platform::NotificationCenter::defaultCenter();
    // The screen can appear more than once; clearing first keeps a single pair of observers.
    center.removeObserver(this);
    center.addObserver(this, platform::kKeyboardWillShowNotification, [this](const platform::Notification& n) {
        // A keyboard that covers nothing (the computer's own) hides nothing.
        if (platform::Keyboard::endFrame(n).size.height <= 0)
            return;
        // Skips the animation when the form is already there, as when the notification repeats.
        // Moving from 35 to -40 lifts the form 75 points, so the confirm button's lower edge goes
        // from 35 + 224 = 259 to 184.
        if (std::fabs(layerToTopConstant_ - kFormTopWithKeyboard) >= 1)
            setLayerToTop(kFormTopWithKeyboard, platform::Keyboard::animationDuration(n));
    });
    center.addObserver(this, platform::kKeyboardWillHideNotification, [this](const platform::Notification& n) {
        if (std::fabs(layerToTopConstant_ - kFormTop) >= 1)
            setLayerToTop(kFormTop, platform::Keyboard::animationDuration(n));
    });
}

void QRBGraphicVerfiyVC::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // Reports after any kind of leaving: going back without an accepted code passes false, and
    // tagInConfig sets the flag before it closes the screen, which passes true.
    if (successBlock_)
        successBlock_(isPassGraphicVerify_);
}

void QRBGraphicVerfiyVC::setLayerToTop(double constant, double duration)
{
    // Stored first: the block below reads it, and the keyboard observers compare against it to see
    // where the form is heading.
    layerToTopConstant_ = constant;
    platform::View::animate(duration, [this] {
        if (auto f = form()) {
            auto frame = f->frame();
            frame.origin.y = layerToTopConstant_;
            f->setFrame(frame);
        }
    });
}

void QRBGraphicVerfiyVC::setError(const std::string& text)
{
    if (auto label = errorLable())
        label->setText(text);
}

void QRBGraphicVerfiyVC::changeVerIfyImage()
{
    // The answer holds the screen strongly, so it stays alive until the request is done, unlike in
    // tagInConfig.
    auto self = std::static_pointer_cast<QRBGraphicVerfiyVC>(sharedFromThis());
    // The number comes from what the user typed: one encoded path segment.
    accountRequest("verifycode/imgcode/" + platform::percentEncode(mobileNumber_), ApiRequestMethod::GET,
        { { "mobile", mobileNumber_ } },
        [self](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // On failure the former picture stays, or the button stays hidden if none has come
            // yet.
            if (message) {
                self->setError(*message);
                return;
            }
            // The picture comes as text with a prefix up to a comma: from
            // "data:image/png;base64,AAAA" the part "AAAA" is decoded. Without a comma nothing is
            // decoded and the picture is null. The string needs its own variable because the view
            // passed to the decoder points into it.
            const std::string base = jsonStringAtPath(data, "base");
            const auto comma = base.find(',');
            const auto bytes = dataFromBase64String(comma == std::string::npos ? std::string_view() : std::string_view(base).substr(comma + 1));
            auto picture = bytes.empty() ? nullptr : platform::Image::fromData(bytes);
            if (auto image = self->ImageView()) {
                image->setBackgroundImage(picture);
                // Shown even when the picture is null, so the user still has the button to tap for
                // another.
                image->setHidden(false);
            }
        });
}

void QRBGraphicVerfiyVC::tagInConfig()
{
    auto field = verifyCode();
    const std::string code = field ? field->text() : std::string();
    if (code.empty()) {
        setError(kEmptyCodeText);
        return;
    }
    // Counts UTF-16 units, not bytes: four Chinese characters take 12 bytes in UTF-8 but count as
    // 4 and pass, while a character outside the basic plane counts as 2.
    if (platform::utf16Length(code) != 4) {
        setError(kCodeLengthText);
        return;
    }
    std::weak_ptr<QRBGraphicVerfiyVC> weak = std::static_pointer_cast<QRBGraphicVerfiyVC>(sharedFromThis());
    // Both values are encoded for the query, where a typed "&" would otherwise begin a new
    // parameter; the dictionary gets them as they are.
    const std::string path = "verifycode/verifyimgcode?mobile=" + platform::percentEncode(mobileNumber_)
        + "&icode=" + platform::percentEncode(code);
    accountRequest(path, ApiRequestMethod::POST, { { "mobile", mobileNumber_ }, { "icode", code } },
        [weak](const Json&, const std::optional<std::string>& message, const std::optional<std::string>&) {
            // If the screen has gone before the answer comes, nothing may be closed:
            // popOrDismissTop would act on whatever is on top by then.
            auto self = weak.lock();
            if (!self)
                return;
            if (message) {
                // Any failure shows this one text, whatever message came with it.
                self->setError(kWrongCodeText);
                if (auto f = self->verifyCode())
                    f->setText("");
                // Replaces the picture, so the next attempt is made against a new one.
                self->changeVerIfyImage();
                return;
            }
            // Before the pop, because viewWillDisappear reads the flag to report the result.
            self->isPassGraphicVerify_ = true;
            popOrDismissTop(true);
        });
}

void QRBGraphicVerfiyVC::textFieldEnterReturn()
{
    // Return takes the same path as the confirm button through tagInConfig, so the checks on
    // emptiness and length apply here too.
    if (auto f = verifyCode())
        accountform::submitOrResign(*f, confirm(), [this] { tagInConfig(); });
}

void QRBGraphicVerfiyVC::tagInBackground()
{
    if (auto f = verifyCode())
        f->resignFirstResponder();
}

bool QRBGraphicVerfiyVC::textFieldShouldReturn(platform::TextField&)
{
    // Lets the return go ahead; the work is done by textFieldEnterReturn, which the builder ties
    // to EditingDidEndOnExit.
    return true;
}
