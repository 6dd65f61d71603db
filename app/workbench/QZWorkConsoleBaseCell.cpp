/*
 * Gives a workbench card its basic row set-up, with clipping and no selection style, and passes
 * its layout changes to a weakly held delegate. A report made without a living delegate is
 * dropped.
 */
#include "workbench/QZWorkConsoleBaseCell.h"

#include "SDK/customViews/OASeparatorView.h"

QZWorkConsoleBaseCell::QZWorkConsoleBaseCell() = default;
QZWorkConsoleBaseCell::~QZWorkConsoleBaseCell() = default;

void QZWorkConsoleBaseCell::internalInit()
{
    setClipsToBounds(true);
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    shadowLine_ = std::make_shared<OASeparatorView>();
    shadowLine_->setSeperatorColor(platform::Color::rgb(0, 0, 0, 20.0 / 255));
    addSubview(shadowLine_);
    unreadCount_ = 0;
}

void QZWorkConsoleBaseCell::prepareForReuse()
{
    platform::TableViewCell::prepareForReuse();
    // A reused card reports nothing until setUiLayoutDelegate() is called again.
    uiLayoutDelegate_.reset();
}

void QZWorkConsoleBaseCell::layoutSubviews()
{
    platform::TableViewCell::layoutSubviews();
    if (shadowLine_)
        shadowLine_->setFrame({ 0, bounds().height(), bounds().width(), 0.5 });
}

void QZWorkConsoleBaseCell::reportLayout(unsigned action)
{
    if (auto delegate = uiLayoutDelegate())
        delegate->tableViewCellDidChangeWithAction(*this, action);
}
