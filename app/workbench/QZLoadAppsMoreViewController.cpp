/*
 * Puts one app grid for the more list on the screen and feeds it from a fetch or from the stored
 * layout. Both sources end in showLayout, which hands the lists to the grid and rebuilds it. The
 * grid reports back through showEmptyBlock whether it is empty, and that switches the three views
 * of the empty state together. Callbacks hold the screen weakly, so a late one finds nothing and
 * returns.
 */
#include "workbench/QZLoadAppsMoreViewController.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/RequestFunctions.h"
#include "SDK/NetClient/screen/ProgressFunctions.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "workbench/AppLayout.h"
#include "workbench/QZAppsView.h"

QZLoadAppsMoreViewController::QZLoadAppsMoreViewController() = default;
QZLoadAppsMoreViewController::~QZLoadAppsMoreViewController() = default;

void QZLoadAppsMoreViewController::viewDidLoad()
{
    QZViewController::viewDidLoad();
    setTitle(AppLayout::kMoreTitle);
    auto root = view();
    root->setBackgroundColor(platform::Color::whiteColor());
    appsView_ = QZAppsView::create(3, QZAppsView::kMoreCellName);
    appsView_->setFrame(root->bounds());
    root->addSubview(appsView_);

    const double width = root->bounds().width();
    // The empty state is stacked with fixed offsets: the image covers y 120 to 240, the title 250
    // to 272 and the hint 278 to 298. Moving one means moving the others by hand.
    emptyView_ = std::make_shared<platform::ImageView>(bundleImage("work_console_apps_empty"));
    emptyView_->setContentMode(platform::ContentMode::Center);
    emptyView_->setFrame({ 0, 120, width, 120 });
    labelTitle_ = std::make_shared<platform::Label>(platform::Rect(0, 250, width, 22));
    labelTitle_->setText(kEmptyTitle);
    labelTitle_->setTextAlignment(platform::TextAlignment::Center);
    labelTitle_->setFont(platform::Font::systemFont(16));
    labelTitle_->setTextColor(platform::Color::rgb(153, 153, 153));
    labelContent_ = std::make_shared<platform::Label>(platform::Rect(0, 278, width, 20));
    labelContent_->setText(kEmptyContent);
    labelContent_->setTextAlignment(platform::TextAlignment::Center);
    labelContent_->setFont(platform::Font::systemFont(13));
    labelContent_->setTextColor(platform::Color::rgb(179, 179, 179));
    // The casts give the braced list one element type, without which the loop would not compile.
    // The three start hidden until the grid reports that it is empty.
    for (const auto& view : { std::static_pointer_cast<platform::View>(emptyView_), std::static_pointer_cast<platform::View>(labelTitle_),
             std::static_pointer_cast<platform::View>(labelContent_) }) {
        view->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
        root->addSubview(view);
        view->setHidden(true);
    }
    // The grid belongs to the screen and keeps this callback, so a strong pointer here would form
    // a cycle and neither would be freed.
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    appsView_->showEmptyBlock = [weak](bool empty) {
        if (auto self = std::dynamic_pointer_cast<QZLoadAppsMoreViewController>(weak.lock()))
            self->showEmpty(empty);
    };
    loadData();
    appsView_->reloadData(true);
}

void QZLoadAppsMoreViewController::viewWillAppear(bool animated)
{
    QZViewController::viewWillAppear(animated);
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, true);
}

void QZLoadAppsMoreViewController::showEmpty(bool empty)
{
    for (const auto& view : { std::static_pointer_cast<platform::View>(emptyView_), std::static_pointer_cast<platform::View>(labelTitle_),
             std::static_pointer_cast<platform::View>(labelContent_) })
        view->setHidden(!empty);
}

// The title stands for all three views, as showEmpty switches them together. Before viewDidLoad
// there is no label and the answer is false.
bool QZLoadAppsMoreViewController::isEmptyShown() const
{
    return labelTitle_ && !labelTitle_->isHidden();
}

// Needs appsView_, which carries the progress display until the reply arrives. If the screen is
// gone by then, the reply is dropped without reaching loadReply.
void QZLoadAppsMoreViewController::loadData()
{
    showHudInView(appsView_);
    std::weak_ptr<platform::ViewController> weak = sharedFromThis();
    apiRequest(AppLayout::kFetchApi, ApiRequestMethod::GET, { { "maxAppCode", AppLayout::kMaxAppCode } },
        [weak](const Json& data, const std::optional<std::string>& message, const std::optional<std::string>&) {
            auto self = std::dynamic_pointer_cast<QZLoadAppsMoreViewController>(weak.lock());
            if (!self)
                return;
            hideHudInView(self->appsView_);
            self->loadReply(data, message);
        });
}

void QZLoadAppsMoreViewController::loadReply(const Json& data, const std::optional<std::string>& message)
{
    showLayout(AppLayout::shownLayoutAfterFetch(data, message));
}

void QZLoadAppsMoreViewController::loadLocalData()
{
    showLayout(AppLayout::loadShownLayout());
}

// Takes the layout by value so that its lists can be moved out. The more list becomes the grid's
// own and the main list the other one. Without titles in the layout the grid keeps those it has.
// Everything is set before reloadData, which builds the tiles from it.
void QZLoadAppsMoreViewController::showLayout(AppLayout::ShownLayout shown)
{
    auto& stored = shown.stored;
    if (shown.titles)
        appsView_->appTitles = std::move(*shown.titles);
    appsView_->apps = std::move(stored.layout.more);
    appsView_->anotherApps = std::move(stored.layout.main);
    appsView_->hideApps = std::move(stored.layout.hidden);
    appsView_->reloadData(true);
    appsView_->setFrame(view()->bounds());
}
