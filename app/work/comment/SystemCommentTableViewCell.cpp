/*
 * Builds and fills a list row of three views: an icon at the left, wrapping text in the middle and
 * a time at the right. create goes through the interface registry, whose builder runs the
 * constructor, and that places the views for the current screen width. setComment then fills them
 * and fits the text's height. heightWithComment runs the same setComment on one shared row, so
 * measuring and showing follow a single layout.
 */
#include "work/comment/SystemCommentTableViewCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "platform/foundation/Screen.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "work/comment/QZComments.h"

namespace {

constexpr double kLogIconSide = 18;
constexpr double kLogTextLeft = 42;
constexpr double kLogTimeWidth = 96;

void registerSystemCommentInterface()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    platform::InterfaceRegistry::registerBuilder(SystemCommentTableViewCell::kInterfaceName,
        [](platform::Responder*) -> std::shared_ptr<platform::Responder> {
            return std::make_shared<SystemCommentTableViewCell>();
        });
}

} // namespace

std::shared_ptr<SystemCommentTableViewCell> SystemCommentTableViewCell::create()
{
    registerSystemCommentInterface();
    return platform::InterfaceRegistry::instantiateAs<SystemCommentTableViewCell>(kInterfaceName);
}

SystemCommentTableViewCell::SystemCommentTableViewCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kInterfaceName)
{
    build();
}

void SystemCommentTableViewCell::build()
{
    const double width = platform::Screen::main().width();
    setFrame({ 0, 0, width, 44 });
    taskIcon_ = std::make_shared<platform::ImageView>(platform::Rect(14, kLabelTop, kLogIconSide, kLogIconSide));
    // The text ends where the time begins: on a screen 320 wide it takes 168 points, from 42 to
    // 210, and the time takes 210 to 306, which leaves 14 at the edge.
    actionLabel_ = std::make_shared<platform::Label>(
        platform::Rect(kLogTextLeft, kLabelTop, width - kLogTextLeft - kLogTimeWidth - 14, 18));
    actionLabel_->setNumberOfLines(0);
    actionLabel_->setFont(platform::Font::systemFont(13));
    actionLabel_->setTextColor(platform::Color::hex(0x666666));
    timeLabel_ = std::make_shared<platform::Label>(platform::Rect(width - kLogTimeWidth - 14, kLabelTop, kLogTimeWidth, 18));
    timeLabel_->setFont(platform::Font::systemFont(12));
    timeLabel_->setTextColor(platform::Color::hex(0x999999));
    timeLabel_->setTextAlignment(platform::TextAlignment::Right);
    contentView()->addSubview(taskIcon_);
    contentView()->addSubview(actionLabel_);
    contentView()->addSubview(timeLabel_);
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
}

std::string SystemCommentTableViewCell::iconNameForSystemType(std::int32_t systemType)
{
    switch (systemType) {
    case 0:
        return "unfinish_task";
    case 1:
        return "modify_icon";
    case 2:
        return "finish_task";
    // setComment turns the empty name into no image, so kind 3, for instance, shows text and time
    // only.
    default:
        return "";
    }
}

void SystemCommentTableViewCell::setComment(std::shared_ptr<QZComments> comment)
{
    // Compared by pointer, so an entry changed in place is not redrawn.
    if (comment == comment_)
        return;
    comment_ = std::move(comment);
    // A kind without an icon shows none: a reused row must not keep the
    // icon of the entry it showed before.
    const std::string icon = comment_ ? iconNameForSystemType(comment_->systemType()) : "";
    taskIcon_->setImage(icon.empty() ? nullptr : bundleImage(icon));
    actionLabel_->setText(comment_ ? comment_->content() : "");
    timeLabel_->setText(comment_ ? comment_->formattedData() : "");
    auto frame = actionLabel_->frame();
    // The width stays as built and 1e9 puts no practical limit on the height, so the text grows
    // only downwards from its fixed top.
    frame.size.height = actionLabel_->sizeThatFits({ frame.size.width, 1e9 }).height;
    actionLabel_->setFrame(frame);
    // Log lines run into each other without a separator.
    setSeparatorInset({ 0, platform::Screen::main().width(), 0, 0 });
}

double SystemCommentTableViewCell::heightWithComment(const std::shared_ptr<QZComments>& comment)
{
    // Created on the first call and then kept; the height of 1 does not matter, because the result
    // is taken from the label alone.
    static const std::shared_ptr<SystemCommentTableViewCell> measuring = [] {
        auto row = create();
        row->setFrame({ 0, 0, platform::Screen::main().width(), 1 });
        row->layoutIfNeeded();
        return row;
    }();
    measuring->setComment(comment);
    const auto& label = *measuring->actionLabel();
    const double height = label.sizeThatFits({ label.frame().size.width, 1e9 }).height;
    // The gap above the text is repeated below it, plus one point: text 32 high gives 32 + 2 * 12
    // + 1 = 57.
    return height + 2 * label.frame().origin.y + 1;
}
