/*
 * Builds a screen with a table of text options above an OK bar and reports the chosen rows to a
 * delegate. Options, values and subtitles are parallel lists joined by row index. loadView makes
 * the views, then viewDidLoad connects the table, loads its rows and lets initSelected turn the
 * preset values into selected rows. From there the table's own selection is the live state: the OK
 * title counts it and tapOkBtn reads it back into values and texts. For a single choice set to
 * need no OK button, a row tap leads straight to tapOkBtn.
 */
#include "crm/foundation/views/CrmOptionSelectViewController.h"

#include <algorithm>

#include "SDK/NetClient/FilesOnDisk.h"
#include "crm/foundation/views/CrmColors.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceRegistry.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"

namespace {

const platform::Color kOptionText = platform::Color::rgb(29, 29, 29);
constexpr double kOkBarHeight = 50;

} // namespace

CrmOptionSelectCell::CrmOptionSelectCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : platform::TableViewCell(style, std::move(reuseIdentifier))
{
    // During construction this call reaches this class's setUp, even for a subclass that overrides
    // it.
    setUp();
}

void CrmOptionSelectCell::setUp()
{
    // A cell without a height yet is taken as 44 points high, which puts the 24-point check at y =
    // 44 / 2 - 12 = 10. The x position comes from the screen's width: 375 gives 375 - 15 - 24 =
    // 336.
    const double height = frame().height() > 0 ? frame().height() : 44;
    checkView_ = std::make_shared<platform::ImageView>(
        platform::Rect(platform::MainScreen::bounds().width() - 15 - 24, height / 2 - 12, 24, 24));
    checkView_->setImage(bundleImage("checkBox.png"));
    checkView_->setHidden(true);
    contentView()->addSubview(checkView_);
    if (style() != platform::TableViewCellStyle::Default) {
        detailTextLabel()->setFont(platform::Font::systemFont(11));
        detailTextLabel()->setTextColor(platform::Color::rgb(155, 155, 155));
    }
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
}

void CrmOptionSelectCell::setSelected(bool selected, bool animated)
{
    platform::TableViewCell::setSelected(selected, animated);
    if (checkView_)
        checkView_->setHidden(!selected);
}

CrmOptionSelectViewController::CrmOptionSelectViewController() = default;

// Replaces the texts, but generates values only when there are none: three options then get "0",
// "1" and "2". Values set beforehand stay as they are.
void CrmOptionSelectViewController::setOptions(const std::vector<std::string>& options)
{
    options_.clear();
    for (const auto& text : options)
        options_.push_back(text.empty() ? "无" : text);
    if (optionValues_.empty())
        for (std::size_t i = 0; i < options_.size(); ++i)
            optionValues_.push_back(std::to_string(i));
}

void CrmOptionSelectViewController::setSelectedOptions(std::vector<std::string> values)
{
    selectedOptions_ = std::move(values);
    // Does nothing before the view is loaded; viewDidLoad calls it again then.
    initSelected();
}

void CrmOptionSelectViewController::loadView()
{
    auto frame = platform::MainScreen::bounds();
    auto view = std::make_shared<platform::View>(frame);
    view->setBackgroundColor(platform::Color::rgb(244, 246, 248));
    auto table = std::make_shared<platform::TableView>(
        platform::Rect(0, 0, frame.width(), frame.height() - kOkBarHeight), platform::TableViewStyle::Grouped);
    table->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    table->setAccessibilityIdentifier("crmOptionTable");
    view->addSubview(table);
    auto bar = std::make_shared<platform::View>(platform::Rect(0, frame.height() - kOkBarHeight, frame.width(), kOkBarHeight));
    bar->setBackgroundColor(platform::Color::whiteColor());
    bar->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleTopMargin);
    auto ok = std::make_shared<platform::Button>(platform::Rect(15, 7, frame.width() - 30, 36));
    ok->setTitle("确定");
    ok->setTitleColor(platform::Color::whiteColor());
    ok->setBackgroundColor(kCrmBlueColor);
    ok->setCornerRadius(4);
    // The handler holds the controller weakly: the controller keeps the view, the view the button
    // and the button the handler, so a strong pointer would form a cycle. shared_from_this needs
    // the controller to be owned by a shared_ptr already.
    std::weak_ptr<CrmOptionSelectViewController> weak
        = std::static_pointer_cast<CrmOptionSelectViewController>(shared_from_this());
    ok->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->tapOkBtn();
    });
    bar->addSubview(ok);
    view->addSubview(bar);
    setView(view);
    tableView_ = table;
    okBtn_ = ok;
}

void CrmOptionSelectViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    auto table = tableView();
    if (!table)
        return;
    if (titleFontSize_ == 0)
        titleFontSize_ = 14;
    auto self = std::dynamic_pointer_cast<CrmOptionSelectViewController>(shared_from_this());
    table->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    // The selection mode is set and the rows are loaded before initSelected, which may have
    // several rows to select.
    table->setAllowsMultipleSelection(allowMultipleSelection_);
    table->reloadData();
    initSelected();
    // The whole bar, the button's superview, is hidden. Multiple choice keeps it, since row taps
    // are not reported by themselves there.
    if (noOkBtn_ && !allowMultipleSelection_)
        if (auto ok = okBtn(); ok && ok->superview())
            ok->superview()->setHidden(true);
}

// Makes the table's selection match selectedOptions_, dropping whatever the user has tapped since.
// With values "a", "b", "c" and selected "c", "x", row 2 is selected and "x" is skipped. For a
// value that occurs twice, the first row is taken.
void CrmOptionSelectViewController::initSelected()
{
    if (!isViewLoaded())
        return;
    auto table = tableView();
    if (!table)
        return;
    for (const auto& path : table->indexPathsForSelectedRows())
        table->deselectRow(path, false);
    for (const auto& value : selectedOptions_) {
        auto it = std::find(optionValues_.begin(), optionValues_.end(), value);
        if (it == optionValues_.end())
            continue;
        // optionValues_ may be longer than options_; an index past the last text has no row to
        // select.
        const auto index = it - optionValues_.begin();
        if (index < static_cast<long>(options_.size()))
            table->selectRow(platform::IndexPath::forRow(static_cast<int>(index), 0), false, platform::TableViewScrollPosition::None);
    }
    updateOkBtn();
}

void CrmOptionSelectViewController::updateOkBtn()
{
    if (!allowMultipleSelection_)
        return;
    auto table = tableView();
    auto ok = okBtn();
    if (!table || !ok)
        return;
    const auto count = table->indexPathsForSelectedRows().size();
    ok->setTitle(count > 0 ? "确定(" + std::to_string(count) + ")" : std::string("确定"));
}

// Hands the table's current selection to the delegate. With nothing selected the delegate is still
// called, with empty lists.
void CrmOptionSelectViewController::tapOkBtn()
{
    auto delegate = this->delegate();
    auto table = tableView();
    if (!delegate)
        return;
    std::vector<std::string> values;
    std::vector<std::string> texts;
    if (table)
        for (const auto& path : table->indexPathsForSelectedRows()) {
            // Each list is checked on its own, so the row is never used to read past the end of
            // the shorter one.
            const auto row = static_cast<std::size_t>(path.row);
            if (row < optionValues_.size())
                values.push_back(optionValues_[row]);
            if (row < options_.size())
                texts.push_back(options_[row]);
        }
    delegate->optionSelectViewController(*this, values, texts);
}

std::shared_ptr<platform::TableViewCell> CrmOptionSelectViewController::makeCell()
{
    return std::make_shared<CrmOptionSelectCell>(cellStyle_, kCellIdentifier);
}

// A missing text is written as an empty string, so a reused cell doesn't keep the text of its
// former row.
void CrmOptionSelectViewController::setupCell(platform::TableViewCell& cell, const platform::IndexPath& indexPath)
{
    const auto row = static_cast<std::size_t>(indexPath.row);
    cell.textLabel()->setText(row < options_.size() ? options_[row] : std::string());
    if (cellStyle_ != platform::TableViewCellStyle::Default)
        cell.detailTextLabel()->setText(row < subTitles_.size() ? subTitles_[row] : std::string());
}

int CrmOptionSelectViewController::numberOfRows(platform::TableView&, int)
{
    return static_cast<int>(options_.size());
}

std::shared_ptr<platform::TableViewCell> CrmOptionSelectViewController::cellForRow(
    platform::TableView& table, const platform::IndexPath& indexPath)
{
    auto cell = table.dequeueReusableCell(kCellIdentifier);
    if (!cell)
        cell = makeCell();
    setupCell(*cell, indexPath);
    return cell;
}

std::optional<double> CrmOptionSelectViewController::heightForHeader(platform::TableView&, int)
{
    // Close to zero, so the grouped table shows no visible header gap.
    return 0.0000000001;
}

void CrmOptionSelectViewController::willDisplayCell(
    platform::TableView&, platform::TableViewCell& cell, const platform::IndexPath& indexPath)
{
    cell.textLabel()->setFont(platform::Font::systemFont(titleFontSize_ == 0 ? 14 : titleFontSize_));
    std::optional<platform::Color> color;
    // The delegate is asked each time a row is about to appear, with the cell's selected state at
    // that moment; without a delegate or a colour the row gets kOptionText.
    if (auto delegate = this->delegate())
        color = delegate->colorForOptionIndex(*this, indexPath.row, cell.isSelected());
    cell.textLabel()->setTextColor(color.value_or(kOptionText));
}

void CrmOptionSelectViewController::didSelectRow(platform::TableView&, const platform::IndexPath&)
{
    updateOkBtn();
    if (noOkBtn_ && !allowMultipleSelection_)
        tapOkBtn();
}

void CrmOptionSelectViewController::didDeselectRow(platform::TableView&, const platform::IndexPath&)
{
    updateOkBtn();
}

void CrmOptionSelectViewController::registerInterface()
{
    platform::InterfaceRegistry::registerBuilder(kInterfaceName, [](platform::Responder*) -> std::shared_ptr<platform::Responder> {
        return std::make_shared<CrmOptionSelectViewController>();
    });
}
