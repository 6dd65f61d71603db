/*
 * Builds the frame shared by the titled cards: a tappable header above a table that is as tall as
 * its rows, so the workbench does the scrolling. Derived cards supply tableViewHeight(), and both
 * cellHeight() and layoutSubviews() work from it, which keeps the row's height and the frames
 * inside it in step. internalInit() creates the views that layoutSubviews() uses unchecked, so it
 * has to run before the first layout.
 */
#include "workbench/QZWorkConsoleCell.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/customViews/OASeparatorView.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/foundation/Screen.h"

void QZWorkConsoleCell::internalInit()
{
    QZWorkConsoleBaseCell::internalInit();
    const double width = platform::Screen::main().width();
    contentView()->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    headerView_ = std::make_shared<platform::View>(platform::Rect(0, 1, width, kHeaderHeight));
    headerView_->setBackgroundColor(platform::Color::whiteColor());
    titleLabel_ = std::make_shared<platform::Label>(platform::Rect(14, 0, 200, kHeaderHeight));
    titleLabel_->setFont(platform::Font::systemFont(16));
    titleLabel_->setTextColor(platform::Color::rgb(102, 102, 102));
    headerView_->addSubview(titleLabel_);
    auto arrow = std::make_shared<platform::ImageView>(bundleImage("list_arrow_right.png"));
    arrow->setContentMode(platform::ContentMode::Center);
    arrow_ = arrow;
    headerView_->addSubview(arrow_);
    rightHeaderLabel_ = std::make_shared<platform::Label>();
    rightHeaderLabel_->setText(kViewAll);
    rightHeaderLabel_->setTextAlignment(platform::TextAlignment::Right);
    rightHeaderLabel_->setFont(platform::Font::systemFont(14));
    rightHeaderLabel_->setTextColor(platform::Color::rgb(51, 51, 51));
    headerView_->addSubview(rightHeaderLabel_);
    separator_ = std::make_shared<OASeparatorView>();
    separator_->setSeperatorColor(platform::Color::rgb(0, 0, 0, 25.0 / 255));
    headerView_->addSubview(separator_);
    contentView()->addSubview(headerView_);

    tableView_ = std::make_shared<platform::TableView>(platform::Rect(0, kHeaderHeight + 1, width, 0));
    tableView_->setScrollEnabled(false);
    tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    // The card must already be owned by a shared pointer here, so this can't move into the
    // constructor. The table gets weak references, as the card itself owns the table.
    auto self = std::dynamic_pointer_cast<QZWorkConsoleCell>(sharedFromThis());
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    contentView()->addSubview(tableView_);

    // A strong capture would let the card and its header's recognizer keep each other alive.
    std::weak_ptr<QZWorkConsoleCell> weak = self;
    headerView_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto card = weak.lock())
            card->openDetailList();
    }));
}

double QZWorkConsoleCell::cellHeight()
{
    // Heights are doubles, so anything under 0.1 counts as no rows and the whole card, header
    // included, folds to 0. Rows of 120 with the default gap give 120 + 44 + 1 = 165.
    const double table = tableViewHeight();
    if (table < 0.1)
        return 0;
    return table + kHeaderHeight + topSeparatorHeight();
}

void QZWorkConsoleCell::refreshUI()
{
    if (tableView_)
        tableView_->reloadData();
}

void QZWorkConsoleCell::layoutSubviews()
{
    QZWorkConsoleBaseCell::layoutSubviews();
    const double width = bounds().width();
    const double table = tableViewHeight();
    const double top = topSeparatorHeight();
    separator_->setHidden(table < 0.1);
    headerView_->setFrame({ 0, top, width, kHeaderHeight });
    arrow_->setFrame({ width - 17 - 6, 0, 6, kHeaderHeight });
    // Placed from the right edge: at width 375 the arrow starts at 352 and the label spans 210 to
    // 330, leaving 22 between them.
    rightHeaderLabel_->setFrame({ width - 17 - 6 - 120 - 22, 0, 120, kHeaderHeight });
    separator_->setFrame({ 14, kHeaderHeight - 0.5, width, 0.5 });
    // Starts where the header ends; the gap, the header and the rows add up to cellHeight().
    tableView_->setFrame({ 0, kHeaderHeight + top, width, table });
}
