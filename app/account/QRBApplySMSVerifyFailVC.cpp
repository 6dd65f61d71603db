/*
 * Builds the page for a failed verification and fills in its texts. The constructor registers a
 * builder under the page's interface name; the builder lays out a picture and two labels and hands
 * them back as weak outlets, together with the picture's top constraint. When the view has loaded,
 * viewDidLoad writes the stored message and the two-coloured hotline text into those outlets, so
 * the message has to be set before then.
 */
#include "account/QRBApplySMSVerifyFailVC.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/MainScreen.h"

namespace {

constexpr double kApplyFailPictureSide = 100;
// Compared for equality, so a 568-point screen takes the ordinary layout.
constexpr double kApplyFailSmallScreenHeight = 480;

std::shared_ptr<platform::Responder> buildApplyFailView(platform::Responder* owner)
{
    const platform::Rect screen = platform::MainScreen::bounds();
    auto view = std::make_shared<platform::View>(screen);
    view->setBackgroundColor(platform::Color::whiteColor());

    auto picture = std::make_shared<platform::ImageView>(bundleImage("register_verify_fail"));
    picture->setContentMode(platform::ContentMode::ScaleAspectFit);
    picture->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->addSubview(picture);
    // Kept in a variable because viewDidLoad changes its constant. The labels hang below the
    // picture and move with it: the error starts at 80 + 100 + 24 = 204 points, or at 53 + 100 +
    // 24 = 177 on the small screen.
    auto top = platform::LayoutConstraint::create(picture, platform::LayoutAttribute::Top, platform::LayoutRelation::Equal,
        view, platform::LayoutAttribute::Top, 1, 80);
    view->addConstraints({ top,
        platform::LayoutConstraint::create(picture, platform::LayoutAttribute::CenterX, platform::LayoutRelation::Equal,
            view, platform::LayoutAttribute::CenterX, 1, 0),
        platform::LayoutConstraint::create(picture, platform::LayoutAttribute::Width, platform::LayoutRelation::Equal,
            kApplyFailPictureSide),
        platform::LayoutConstraint::create(picture, platform::LayoutAttribute::Height, platform::LayoutRelation::Equal,
            kApplyFailPictureSide) });

    auto error = std::make_shared<platform::Label>();
    error->setFont(platform::Font::systemFont(17));
    error->setTextColor(platform::Color::rgb(51, 51, 51));
    error->setTextAlignment(platform::TextAlignment::Center);
    error->setNumberOfLines(0);
    error->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->addSubview(error);
    auto detail = std::make_shared<platform::Label>();
    detail->setFont(platform::Font::systemFont(14));
    detail->setTextAlignment(platform::TextAlignment::Center);
    detail->setNumberOfLines(0);
    detail->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->addSubview(detail);
    using platform::LayoutAttribute;
    using platform::LayoutRelation;
    // The side pins fix the labels' width, 280 on a 320-point screen. The detail's top follows the
    // error's bottom, so a message of several lines pushes it down.
    view->addConstraints({
        platform::LayoutConstraint::create(error, LayoutAttribute::Top, LayoutRelation::Equal, picture, LayoutAttribute::Bottom, 1, 24),
        platform::LayoutConstraint::create(error, LayoutAttribute::Left, LayoutRelation::Equal, view, LayoutAttribute::Left, 1, 20),
        platform::LayoutConstraint::create(error, LayoutAttribute::Right, LayoutRelation::Equal, view, LayoutAttribute::Right, 1, -20),
        platform::LayoutConstraint::create(detail, LayoutAttribute::Top, LayoutRelation::Equal, error, LayoutAttribute::Bottom, 1, 16),
        platform::LayoutConstraint::create(detail, LayoutAttribute::Left, LayoutRelation::Equal, view, LayoutAttribute::Left, 1, 20),
        platform::LayoutConstraint::create(detail, LayoutAttribute::Right, LayoutRelation::Equal, view, LayoutAttribute::Right, 1, -20),
    });

    // The outlets are weak, so the view has to own what they point to; the labels and the
    // constraint were added to it above. Another kind of owner gets the view without outlets being
    // set.
    if (auto* controller = dynamic_cast<QRBApplySMSVerifyFailVC*>(owner)) {
        controller->errorMsgLable = error;
        controller->detaiLable = detail;
        controller->imageFromTop = top;
    }
    return view;
}

} // namespace

QRBApplySMSVerifyFailVC::QRBApplySMSVerifyFailVC()
    : platform::ViewController(kNibName)
{
    registerInterface();
}

void QRBApplySMSVerifyFailVC::registerInterface()
{
    // A builder already registered under the name stays, so further pages register nothing new.
    if (!platform::InterfaceRegistry::hasBuilder(kNibName))
        platform::InterfaceRegistry::registerBuilder(kNibName, buildApplyFailView);
}

std::shared_ptr<QRBApplySMSVerifyFailVC> QRBApplySMSVerifyFailVC::initWithErrMessage(const std::string& message)
{
    auto page = std::make_shared<QRBApplySMSVerifyFailVC>();
    // viewDidLoad copies the message into the label; a later setErrorMSG changes just the string.
    page->setErrorMSG(message);
    return page;
}

void QRBApplySMSVerifyFailVC::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    if (auto label = errorMsgLable.lock())
        label->setText(errorMSG_);
    const bool smallScreen = platform::MainScreen::bounds().size.height == kApplyFailSmallScreenHeight;
    if (auto top = imageFromTop.lock())
        top->setConstant(smallScreen ? 53 : 80);
    if (auto label = detaiLable.lock()) {
        platform::TextAttributes grey;
        grey.font = label->font();
        grey.color = platform::Color::hex(0x9B9B9B);
        // Copied once the font is set, so both colours share the label's font.
        platform::TextAttributes blue = grey;
        blue.color = platform::Color::hex(0x309CEA);
        platform::AttributedString text(kCallPrefix, grey);
        text.append(kServiceHotline, blue);
        // The small screen breaks the sentence after kContactUs; elsewhere it runs on and wraps
        // where the width ends.
        text.append(std::string(kContactUs) + (smallScreen ? "\n" : "") + kHelpYou, grey);
        label->setAttributedText(text);
    }
}
