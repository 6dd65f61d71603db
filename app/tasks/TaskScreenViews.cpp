/*
 * Builds the views, bar button and confirmation that task property screens have in common. The
 * builders take sizes from the view or width they are given, then rely on autoresizing to follow
 * later changes. Views made for a root are added to it at once and also returned, so the caller
 * can fill, hide or restyle them. User actions come back through the callbacks passed in, which
 * may be empty.
 */
#include "tasks/TaskScreenViews.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace taskscreens {

void EmptyState::setHidden(bool hidden) const
{
    // A default-made EmptyState holds null pointers, so a screen may call this before it has built
    // the views.
    for (platform::View* view : { static_cast<platform::View*>(image.get()), static_cast<platform::View*>(title.get()),
                                  static_cast<platform::View*>(content.get()) })
        if (view)
            view->setHidden(hidden);
}

EmptyState makeEmptyState(platform::View& root, const std::string& imageName, const std::string& title,
                          const std::string& content)
{
    const double width = root.bounds().width();
    EmptyState state;
    state.image = std::make_shared<platform::ImageView>(bundleImage(imageName));
    // Centres the picture for the present width: 320 gives x = 110. The flexible margins keep it
    // centred when the root is resized, while the labels stretch and keep 20 at each side.
    state.image->setFrame({ (width - 100) / 2, 110, 100, 100 });
    state.image->setAutoresizingMask(platform::Autoresizing::FlexibleLeftMargin | platform::Autoresizing::FlexibleRightMargin);
    state.title = std::make_shared<platform::Label>(platform::Rect(20, 225, width - 40, 22));
    state.title->setText(title);
    state.title->setFont(platform::Font::systemFont(16));
    state.title->setTextColor(platform::Color::rgb(102, 102, 102));
    state.title->setTextAlignment(platform::TextAlignment::Center);
    state.title->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    state.content = std::make_shared<platform::Label>(platform::Rect(20, 252, width - 40, 36));
    state.content->setText(content);
    state.content->setFont(platform::Font::systemFont(13));
    state.content->setTextColor(platform::Color::rgb(153, 153, 153));
    state.content->setTextAlignment(platform::TextAlignment::Center);
    state.content->setNumberOfLines(2);
    state.content->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    // Nothing here hides the three views, so a screen that has something to list must call
    // setHidden(true). They lie above what the root already holds, and views added later lie above
    // them.
    root.addSubview(state.image);
    root.addSubview(state.title);
    root.addSubview(state.content);
    return state;
}

std::shared_ptr<platform::TableView> makeTable(platform::View& root, platform::Color background)
{
    // The frame is the root's bounds at this moment; the flexible width and height below keep the
    // table filling the root after a rotation or late layout.
    auto table = std::make_shared<platform::TableView>(root.bounds(), platform::TableViewStyle::Plain);
    table->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    table->setBackgroundColor(background);
    root.addSubview(table);
    return table;
}

std::shared_ptr<platform::View> sectionHeader(double width, const std::string& text, platform::Color background)
{
    auto header = std::make_shared<platform::View>(platform::Rect(0, 0, width, 20));
    header->setBackgroundColor(background);
    // The label is 200 wide whatever the header's width, so a longer text does not get more room
    // on a wide screen.
    auto label = std::make_shared<platform::Label>(platform::Rect(14, 1, 200, 18));
    label->setFont(platform::Font::systemFont(12));
    label->setTextColor(kHeaderText);
    label->setText(text);
    header->addSubview(label);
    return header;
}

void setAddButton(platform::ViewController& screen, std::function<void()> action)
{
    auto item = std::make_shared<platform::BarButtonItem>(bundleImage(kAddImage), platform::BarButtonItemStyle::Plain,
        [action = std::move(action)](platform::BarButtonItem&) {
            if (action)
                action();
        });
    // The button is a bare picture, so this label is what a screen reader has to speak.
    item->setAccessibilityLabel("添加");
    screen.navigationItem().setRightBarButtonItem(item);
}

void removeAddButton(platform::ViewController& screen)
{
    // Clears the right-hand item whichever code put it there.
    screen.navigationItem().setRightBarButtonItem(nullptr);
}

void confirm(const std::string& title, const std::string& message, std::function<void()> onConfirm)
{
    auto alert = platform::AlertController::create(title, message, platform::AlertControllerStyle::Alert);
    // Cancel has no handler, so the caller is not told when the user declines.
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default,
        [onConfirm = std::move(onConfirm)](platform::AlertAction&) {
            if (onConfirm)
                onConfirm();
        }));
    // With no screen to present on, the alert is dropped and onConfirm does not run.
    if (auto top = topMostViewController())
        top->presentViewController(alert, true);
}

} // namespace taskscreens
