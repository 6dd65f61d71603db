/*
 * Holds two child pages under one title bar and keeps their picker settings and selection in step.
 * The pages exist from construction, so the setters can store a value and copy it to both before a
 * view is loaded. viewDidLoad wires the pages' selection reports back to the root, builds the
 * title buttons and shows page 0. switchTo then swaps the children, and a page's reported picks go
 * through setSelectedFileRecords to both pages.
 */
#include "files/NetDiskRootVC.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/OncePrompts.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "files/NetDiskVC.h"
#include "files/OAFileCenterFile.h"
#include "files/OAMyFileCenterController.h"
#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"

#include <nlohmann/json.hpp>

namespace {

constexpr double kRootTitleButtonWidth = 80;
constexpr double kRootTitleButtonHeight = 30;

} // namespace

// The settings reach both pages before the root is handed out. An empty cancel is allowed:
// cancelSelect then closes the screen itself.
std::shared_ptr<NetDiskRootVC> NetDiskRootVC::netDiskFilePicker(std::int64_t maximum, const Items& selected,
    std::function<void(const Items&)> done, std::function<void()> cancel)
{
    auto root = std::make_shared<NetDiskRootVC>();
    root->setSelectMode(true);
    root->setMaxSelectedCount(maximum);
    root->setSelectFilesDone(std::move(done));
    root->setCancelBlock(std::move(cancel));
    root->setSelectedFileRecords(selected);
    return root;
}

Json NetDiskRootVC::kvd_serializeSelectedFiles(const Items& items)
{
    return OAFileCenterFile::toDicts(items);
}

NetDiskRootVC::NetDiskRootVC()
    : netDiskVC_(std::make_shared<NetDiskVC>())
    , fileCenterVC_(std::make_shared<OAMyFileCenterController>())
{
}

// Runs from viewDidLoad and not from the constructor, because shared_from_this works only once a
// shared_ptr owns the object. The pages hold the root weakly, since the root owns them.
void NetDiskRootVC::wirePages()
{
    std::weak_ptr<NetDiskRootVC> weak = std::static_pointer_cast<NetDiskRootVC>(shared_from_this());
    // A page reports its picks when it leaves the screen; the root hands them
    // to both, so one selection spans the pages.
    auto changed = [weak](const Items& items) {
        if (auto root = weak.lock())
            root->setSelectedFileRecords(items);
    };
    netDiskVC_->selectFilesChanged = changed;
    fileCenterVC_->selectFilesChanged = changed;
}

void NetDiskRootVC::setSelectMode(bool v)
{
    selectMode_ = v;
    netDiskVC_->selectMode = v;
    fileCenterVC_->selectMode = v;
}

void NetDiskRootVC::setMaxSelectedCount(std::int64_t v)
{
    maxSelectedCount_ = v;
    netDiskVC_->maxSelectedCount = v;
    fileCenterVC_->maxSelectedCount = v;
}

void NetDiskRootVC::setDoneBtnText(const std::string& v)
{
    doneBtnText_ = v;
    netDiskVC_->doneBtnText = v;
    fileCenterVC_->doneBtnText = v;
}

void NetDiskRootVC::setSelectFilesDone(std::function<void(const Items&)> v)
{
    selectFilesDone_ = v;
    netDiskVC_->selectFilesDone = v;
    // The move comes last; the root and the first page have already taken their copies from v.
    fileCenterVC_->selectFilesDone = std::move(v);
}

void NetDiskRootVC::setCancelBlock(std::function<void()> v)
{
    cancelBlock_ = v;
    netDiskVC_->cancelBlock = v;
    fileCenterVC_->cancelBlock = std::move(v);
}

void NetDiskRootVC::setSelectedFileRecords(const Items& items)
{
    selected_ = items;
    netDiskVC_->setSelectedFiles(items);
    fileCenterVC_->setSelectedFileRecords(items);
}

void NetDiskRootVC::viewDidLoad()
{
    QZViewController::viewDidLoad();
    wirePages();
    titleGroup_ = std::make_shared<platform::View>(
        platform::Rect { { 0, 0 }, { 2 * kRootTitleButtonWidth, kRootTitleButtonHeight } });
    titleGroup_->setCornerRadius(4);
    titleGroup_->setClipsToBounds(true);
    std::weak_ptr<NetDiskRootVC> weak = std::static_pointer_cast<NetDiskRootVC>(shared_from_this());
    // The outer lambda captures by reference and is used just within this method. The tap handler
    // outlives it, so it copies the weak pointer and the page number.
    auto makeButton = [&](const char* caption, int page, double x) {
        auto button = std::make_shared<platform::Button>(
            platform::Rect { { x, 0 }, { kRootTitleButtonWidth, kRootTitleButtonHeight } });
        button->setTitle(caption);
        button->titleLabel()->setFont(platform::Font::systemFont(14));
        button->addTarget(platform::ControlEvent::TouchUpInside, [weak, page](platform::Control&) {
            if (auto root = weak.lock())
                root->switchTo(page);
        });
        titleGroup_->addSubview(button);
        return button;
    };
    netDiskButton = makeButton(kNetDiskTitle, 0, 0);
    recentButton = makeButton(kRecentTitle, 1, kRootTitleButtonWidth);
    navigationItem().setTitleView(titleGroup_);
    navigationItem().setBackBarButtonItem(barButtonWithTitle("返回", nullptr));
    // Comes last because switchTo colours both title buttons and would dereference null pointers
    // before they are made.
    switchTo(0);
}

void NetDiskRootVC::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    // True from before the appearance until after the disappearance, so a switch during either
    // transition still counts as on screen.
    visible_ = true;
}

void NetDiskRootVC::viewDidDisappear(bool animated)
{
    QZViewController::viewDidDisappear(animated);
    visible_ = false;
}

void NetDiskRootVC::viewDidAppear(bool animated)
{
    QZViewController::viewDidAppear(animated);
    showFeatureCard("企业网盘", kFeatureCardKey, bundleImage("page_files"), "工作文档，随时查找", "我知道了", nullptr);
}

// Swaps the attached child page. Values other than 0 and 1 are ignored, and so is a tap on the
// page already shown. page_ starts at -1, which lets the first call for page 0 through.
void NetDiskRootVC::switchTo(int page)
{
    if (page != 0 && page != 1)
        return;
    // The casts give both branches of the conditional one common type.
    std::shared_ptr<platform::ViewController> shown = page == 0
        ? std::static_pointer_cast<platform::ViewController>(netDiskVC_)
        : std::static_pointer_cast<platform::ViewController>(fileCenterVC_);
    std::shared_ptr<platform::ViewController> hidden = page == 0
        ? std::static_pointer_cast<platform::ViewController>(fileCenterVC_)
        : std::static_pointer_cast<platform::ViewController>(netDiskVC_);
    if (page_ == page)
        return;
    // The page that goes reports its picks (selectFilesChanged) before the
    // other shows them.
    if (page_ != -1) {
        hidden->beginAppearanceTransition(false, false);
        hidden->endAppearanceTransition();
    }
    // The parent test skips a page that is not attached, as both are on the first switch.
    for (const auto& child : { hidden, shown })
        if (child->parentViewController()) {
            child->view()->removeFromSuperview();
            child->removeFromParentViewController();
        }
    addChildViewController(shown);
    shown->view()->setFrame(view()->bounds());
    shown->view()->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    view()->addSubview(shown->view());
    // While the root is off screen, as when viewDidLoad makes the first switch, the new page gets
    // no appearance calls from here.
    if (visible_) {
        shown->beginAppearanceTransition(true, false);
        shown->endAppearanceTransition();
    }
    // Updated after the appearance calls, so currentPage() still gives the old page while the
    // picks are being reported.
    page_ = page;
    navigationItem().setRightBarButtonItem(shown->navigationItem().rightBarButtonItem());
    setTitleButtonColours(page == 0);
}

// Needs both buttons to exist. The button of the shown page is blue on white and the other white
// on the pale blue.
void NetDiskRootVC::setTitleButtonColours(bool netDiskShown)
{
    const auto blue = platform::Color::rgb(40, 136, 229);
    const auto pale = platform::Color::rgb(81, 158, 233);
    const auto white = platform::Color::whiteColor();
    netDiskButton->setTitleColor(netDiskShown ? blue : white);
    netDiskButton->setBackgroundColor(netDiskShown ? white : pale);
    recentButton->setTitleColor(netDiskShown ? white : blue);
    recentButton->setBackgroundColor(netDiskShown ? pale : white);
}

// Either runs the block or closes the screen, not both: a caller that gives a block does the
// closing.
void NetDiskRootVC::cancelSelect()
{
    if (cancelBlock_)
        cancelBlock_();
    else
        popOrDismissTop(true);
}
