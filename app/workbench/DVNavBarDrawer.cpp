#include "workbench/DVNavBarDrawer.h"

#include <variant>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/utils/AmbushPoint/AmbushPointManager.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "shell/QZPlaceholderViewController.h"
#include "work/QZComposeAnnouncementViewController.h"

namespace {

void presentScreen(const std::string& className, const std::string& title)
{
    presentOnTopAnimated(QZPlaceholderViewController::screenOrPlaceholder(className, std::monostate {}, title), true);
}

} // namespace

std::vector<DVNavBarDrawer::Entry> DVNavBarDrawer::composeEntries()
{
    return {
        { "写汇报", "menu_report", "M10052", [] { presentScreen("QZComposeViewController", "写汇报"); } },
        { "发公告", "menu_announce", "M10054", [] { presentOnTopAnimated(std::make_shared<QZComposeAnnouncementViewController>(), true); } },
        { "外勤签到", "menu_attendance", "M10051", [] { presentScreen("LocationMapViewController", "外勤签到"); } },
        { "新建任务", "menu_task", "M10050", [] { presentScreen("QZComposeTaskViewController", "新建任务"); } },
        { "发起审批", "menu_review", "M10053", [] { presentScreen("ReviewTypeSelectionViewController", "发起审批"); } },
    };
}

DVNavBarDrawer::DVNavBarDrawer() = default;

std::shared_ptr<DVNavBarDrawer> DVNavBarDrawer::initWithView(const std::shared_ptr<platform::View>& host)
{
    auto drawer = std::make_shared<DVNavBarDrawer>();
    drawer->build(host);
    return drawer;
}

void DVNavBarDrawer::build(const std::shared_ptr<platform::View>& host)
{
    const double width = platform::Screen::main().width();
    std::weak_ptr<platform::View> weak = sharedFromThis();
    auto self = [weak] { return std::dynamic_pointer_cast<DVNavBarDrawer>(weak.lock()); };
    addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([self](platform::GestureRecognizer&) {
        if (auto drawer = self())
            drawer->closeNavBarDrawer();
    }));
    mask_ = std::make_shared<platform::Control>(host ? host->bounds() : platform::Rect());
    mask_->setBackgroundColor(platform::Color::rgb(0, 0, 0));
    mask_->setAlpha(0);
    mask_->setAccessibilityIdentifier("DVNavBarDrawer.mask");
    mask_->addTarget(platform::ControlEvent::TouchUpInside, [self](platform::Control&) {
        if (auto drawer = self())
            drawer->maskTapped();
    });
    setFrame({ 0, -kHeight, width, kHeight });
    setBackgroundColor(platform::Color::rgb(239, 245, 249));
    menu_ = std::make_shared<platform::View>(platform::Rect(0, 0, width, kHeight));
    const auto entries = composeEntries();
    const double cellWidth = width / 3;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto button = std::make_shared<platform::Button>();
        button->setTitle(entries[i].title);
        button->setTitleColor(platform::Color::rgb(51, 51, 51));
        button->setFrame({ cellWidth * double(i % 3), 20 + 100 * double(i / 3), cellWidth, 90 });
        // The action's picture above its title, as in the "+" menu; the
        // button under both takes the tap.
        auto icon = std::make_shared<platform::ImageView>(platform::Rect((cellWidth - kIconSide) / 2, 2, kIconSide, kIconSide));
        icon->setImage(bundleImage(entries[i].image));
        icon->setContentMode(platform::ContentMode::ScaleAspectFit);
        icon->setUserInteractionEnabled(false);
        button->addSubview(icon);
        button->setTitleEdgeInsets({ 24, 0, -24, 0 });
        const auto entry = entries[i];
        button->addTarget(platform::ControlEvent::TouchUpInside, [self, entry](platform::Control&) {
            if (auto drawer = self())
                drawer->dismiss();
            AmbushPointManager::shareInstanced().saveAmbushPointWithCode(entry.usageCode);
            entry.open();
        });
        menu_->addSubview(button);
    }
    addSubview(menu_);
    if (host) {
        host->addSubview(mask_);
        host->addSubview(sharedFromThis());
    }
}

void DVNavBarDrawer::layoutSubviews()
{
    platform::View::layoutSubviews();
    if (menu_)
        menu_->setFrame(bounds());
}

void DVNavBarDrawer::openNavBarDrawer()
{
    isOpen_ = true;
    if (auto host = superview())
        host->bringSubviewToFront(this);
    const double width = platform::Screen::main().width();
    auto mask = mask_;
    platform::View::animate(kAnimationSeconds, [this, mask, width] {
        mask->setAlpha(kMaskAlpha);
        setCenter({ width / 2, kHeight / 2 });
    });
}

void DVNavBarDrawer::closeNavBarDrawer()
{
    isOpen_ = false;
    const double width = platform::Screen::main().width();
    auto mask = mask_;
    platform::View::animate(kAnimationSeconds, [this, mask, width] {
        mask->setAlpha(0);
        setCenter({ width / 2, -2 * kHeight });
    });
    if (auto delegate = delegate_.lock())
        delegate->theBGMaskTapped();
}

void DVNavBarDrawer::setMaskFrame(platform::Rect frame)
{
    if (mask_)
        mask_->setFrame(frame);
}

void DVNavBarDrawer::maskTapped()
{
    auto delegate = delegate_.lock();
    if (!delegate)
        return;
    closeNavBarDrawer();
    delegate->theBGMaskTapped();
}

void DVNavBarDrawer::dismiss()
{
    closeNavBarDrawer();
    if (auto delegate = delegate_.lock())
        delegate->theBGMaskTapped();
}
