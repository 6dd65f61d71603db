// CrmUtil's operations on views, pictures and fonts (the screen layer's part
// of the class declared with the CRM model).
#include "crm/foundation/CrmUtil.h"

#include <mutex>

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

namespace {

// The same colour that CrmBaseCommentCell gives its rows and their content view; a change here
// alone makes the blank page differ from the timeline.
const platform::Color kCrmBlankBackground = platform::Color::rgb(244, 246, 248);

// "9.0" and above compared numerically, part by part.
bool crmSystemAtLeast(const std::string& version, int major)
{
    // atoi stops at the first character that is not a digit, so only the leading number counts:
    // "10.3.1" gives 10, which passes for 9, where a text comparison would put "10" before "9". An
    // empty version gives 0 and fails.
    return std::atoi(version.c_str()) >= major;
}

} // namespace

platform::Font crmLightFontOfSize(double size)
{
    // PingFang comes with the system from iOS 9 on, so older systems must take the other face.
    if (crmSystemAtLeast(platform::Device::current().systemVersion(), 9))
        return platform::Font::named("PingFangTC-Light", size);
    return platform::Font::named("HelveticaNeue-Light", size);
}

void CrmUtil::addBlankBackgroundView(platform::TableView& tableView, const std::string& title, const std::string& text,
    const std::shared_ptr<platform::Image>& image, int top)
{
    auto frame = platform::MainScreen::bounds();
    // Sized from the screen less the status bar, not from the table, so the table needs no frame
    // yet when this is called.
    const platform::Size size { frame.width(), frame.height() - platform::MainScreen::kStatusBarHeight };
    tableView.setBackgroundView(blankBackgroundViewWithTitle(title, text, image, top, size));
}

// Stacks picture, title and text downwards from top, each placed by the bottom edge of the one
// above. With top 100 and a picture 60 high, the picture ends at 160, the title spans 190 to 212
// and the text starts at 217; without a title the text starts at 190.
std::shared_ptr<platform::View> CrmUtil::blankBackgroundViewWithTitle(const std::string& title, const std::string& text,
    const std::shared_ptr<platform::Image>& image, int top, platform::Size size)
{
    const double w = size.width;
    auto view = std::make_shared<platform::View>(platform::Rect(0, 0, w, size.height));
    view->setBackgroundColor(kCrmBlankBackground);
    view->setAccessibilityIdentifier("crmBlankBackground");

    // Without an image the picture view has no size and pictureBottom equals top, so the texts
    // move up into its place.
    const platform::Size imageSize = image ? image->size() : platform::Size {};
    auto picture = std::make_shared<platform::ImageView>(
        platform::Rect(w / 2 - imageSize.width / 2, top, imageSize.width, imageSize.height));
    picture->setImage(image);
    view->addSubview(picture);
    const double pictureBottom = top + imageSize.height;

    auto label = std::make_shared<platform::Label>(platform::Rect());
    label->setFont(platform::Font::systemFont(14));
    label->setNumberOfLines(0);
    label->setText(text);
    // The font, the unlimited line count and the text must be set before this measurement, which
    // depends on them. Text that needs more than 100 points is held to 100.
    const double textHeight = std::min(100.0, label->sizeThatFits({ 300, 100 }).height);

    double textTop = pictureBottom + 30;
    if (!title.empty()) {
        auto titleLabel = std::make_shared<platform::Label>(platform::Rect(w / 2 - 150, pictureBottom + 30, 300, 22));
        titleLabel->setFont(platform::Font::boldSystemFont(16));
        titleLabel->setTextColor(platform::Color::rgb(153, 153, 153));
        titleLabel->setTextAlignment(platform::TextAlignment::Center);
        titleLabel->setBackgroundColor(platform::Color::clear());
        titleLabel->setText(title);
        view->addSubview(titleLabel);
        textTop = titleLabel->frame().maxY() + 5;
    }
    label->setFrame(platform::Rect(w / 2 - 145, textTop, 300, textHeight));
    label->setTextColor(platform::Color::rgb(179, 179, 179));
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setBackgroundColor(platform::Color::clear());
    view->addSubview(label);
    return view;
}

// Only sets properties, so a second call on the same view leaves the same shadow.
void CrmUtil::addShadowToView(platform::View& view)
{
    // The shadow's path is the view's bounds moved 3 points down.
    view.setShadowColor(platform::Color::black());
    view.setShadowOpacity(0.1);
    view.setShadowRadius(2);
    view.setShadowOffset({ 0, 3 });
}

std::shared_ptr<platform::AttributedString> CrmUtil::moreThan100PercentString()
{
    // One object serves every caller for the life of the process; changing it through one holder
    // would change it for all.
    static const auto text = std::make_shared<platform::AttributedString>("超100%");
    return text;
}

std::shared_ptr<platform::Image> CrmUtil::cellDeleteImageForSize(platform::Size size)
{
    static std::once_flag loaded;
    static std::shared_ptr<platform::Image> icon;
    // The icon is looked up once. If the lookup gives nothing, later calls do not try again and
    // the result is a clear picture of the asked size. The canvas itself is drawn anew on every
    // call.
    std::call_once(loaded, [] { icon = bundleImage("crm_cell_delete"); });
    const double scale = platform::MainScreen::scale();
    platform::Canvas canvas(size, scale, platform::Color::clear());
    if (icon) {
        const auto iconSize = icon->size();
        canvas.drawImage(*icon, platform::Rect((size.width - iconSize.width) / 2 - 5,
                                               (size.height - iconSize.height) / 2 + 5, iconSize.width, iconSize.width));
    }
    return canvas.makeImage();
}

std::shared_ptr<platform::Image> CrmUtil::crmDefaultCellBackground()
{
    static std::once_flag made;
    static std::shared_ptr<platform::Image> picture;
    std::call_once(made, [] {
        auto plain = bundleImage("crm_cell_background");
        // As a template the picture takes the tint colour of the view showing it. A failed load is
        // kept as nullptr, so callers must expect that.
        picture = plain ? plain->templateImage() : nullptr;
    });
    return picture;
}

// The point 25 points in from the right edge, at the bottom of the navigation bar. For a bar that
// ends at x 375 and y 88 this is (350, 88).
platform::Point CrmUtil::addMenuAnchor(const platform::ViewController& screen)
{
    if (auto navigation = screen.navigationController(); navigation && navigation->navigationBar()) {
        auto bar = navigation->navigationBar();
        // The bar's bounds are in its own coordinates; converting them to a null view gives window
        // coordinates, which stay right wherever the bar sits.
        const auto frame = bar->convertRect(bar->bounds(), nullptr);
        return { frame.maxX() - 25, frame.maxY() };
    }
    return { platform::MainScreen::bounds().width() - 25, 64 };
}
