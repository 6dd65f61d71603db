/*
 * Runs the filter panel's table, from the tap on a row to the filter handed to the delegate. A tap
 * opens a people picker for slot 0 or an option list for slots 1 to 4, and the answer is written
 * into selected_, after which refresh redraws and resizes the panel. ok copies selected_ to
 * lastSelected_ and sends it on; onShowing copies it back. The status entries arrive through a
 * callback and are kept in status_ and statusNames_, while the other slots read the dictionary at
 * each use. Table rows and slots differ by one when hideOrg_ is set, so rows go through slotForRow
 * first.
 */
#include "crm/customers/CrmCustomerFilterViewController.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "contacts/Contact.h"
#include "contacts/QZGroupContactBookViewController.h"
#include "crm/customers/CrmCustomerDic.h"
#include "crm/customers/CrmCustomerViewController.h"
#include "crm/foundation/views/CrmColors.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MainScreen.h"
#include "platform/ui/NavigationController.h"

namespace {

// The filter keys of the five slots, in the panel's order.
constexpr const char* kFilterSlotKeys[CrmCustomerFilterViewController::kSlots] = { "owner", "status", "source", "category",
                                                                              "level" };
// The dictionary's row titles of slots 1 to 4 and their defaults.
constexpr const char* kFilterTitleKeys[CrmCustomerFilterViewController::kSlots] = { "", "statusName", "sourceName",
                                                                               "categoryName", "levelName" };
// Used when the dictionary gives no title for a slot. Index 0 stays empty because titleForSlot
// answers slot 0 before it reads either table.
constexpr const char* kFilterTitleDefaults[CrmCustomerFilterViewController::kSlots] = { "", "客户状态", "客户来源",
                                                                                   "客户分类", "客户级别" };
const platform::Color kUnknownStatusGrey = platform::Color::rgb(155, 155, 155);

// The separator goes in only once there is text before it: "A" and "B" give "A、B", and "A" alone
// stays "A". An empty list gives an empty string, which the row height and the clear button take
// to mean that nothing is chosen.
std::string joinFilterNames(const std::vector<std::string>& names)
{
    std::string joined;
    for (const auto& name : names) {
        if (!joined.empty())
            joined += "、";
        joined += name;
    }
    return joined;
}

} // namespace

bool CrmCustomerFilterParam::hasChoice() const
{
    if (!owner.empty())
        return true;
    if (!lists.is_object())
        return false;
    // Iterating a JSON object visits its values. Empty arrays must not count, because ok() writes
    // all four keys even when nothing is chosen in them; the mere presence of a key says nothing.
    return std::any_of(lists.begin(), lists.end(), [](const Json& list) { return list.is_array() && !list.empty(); });
}

// --- The row ---

CrmCustomerFilterCell::CrmCustomerFilterCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kIdentifier)
{
    titleLabel_ = std::make_shared<platform::Label>();
    titleLabel_->setFont(platform::Font::systemFont(15));
    titleLabel_->setTextColor(platform::Color::rgb(29, 29, 29));
    contentView()->addSubview(titleLabel_);
    subTitleLabel_ = std::make_shared<platform::Label>();
    subTitleLabel_->setFont(platform::Font::systemFont(13));
    subTitleLabel_->setTextColor(kCrmBlueColor);
    subTitleLabel_->setLineBreakMode(platform::LineBreakMode::TruncatingTail);
    subTitleLabel_->setAccessibilityIdentifier("crmFilterChoice");
    contentView()->addSubview(subTitleLabel_);
    setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
}

// Uses the same two heights as heightForRow, but decides from the label's text instead of the
// selection. The two agree as long as cellForRow copies the slot's name into the label.
double CrmCustomerFilterCell::height() const
{
    return subTitleLabel_->text().empty() ? kHeightEmpty : kHeightWithChoice;
}

void CrmCustomerFilterCell::layoutSubviews()
{
    // The base class lays out first, so the content view's width is read after its own layout.
    platform::TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width();
    if (subTitleLabel_->text().empty()) {
        titleLabel_->setFrame(platform::Rect(16, 0, width - 32, kHeightEmpty));
        // A reused cell may still have the frame of a row with a choice, so the unused label is
        // collapsed explicitly.
        subTitleLabel_->setFrame(platform::Rect());
        return;
    }
    // With a choice the title covers 12 to 32 and the names 36 to 54, which leaves 13 points below
    // them in the 67-point row. A change to these numbers has to go with kHeightWithChoice.
    titleLabel_->setFrame(platform::Rect(16, 12, width - 32, 20));
    subTitleLabel_->setFrame(platform::Rect(16, 36, width - 32, 18));
}

// --- The panel ---

CrmCustomerFilterViewController::Selection::Selection()
{
    // A default Json is null. Starting from arrays lets ok() send an empty list for an untouched
    // slot, so the delegate gets [] and not null.
    for (auto& list : values)
        list = Json::array();
}

CrmCustomerFilterViewController::CrmCustomerFilterViewController() = default;

CrmCustomerFilterViewController::~CrmCustomerFilterViewController()
{
    // Must be given the same pointer that viewDidLoad registered with.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void CrmCustomerFilterViewController::loadView()
{
    const double width = platform::MainScreen::bounds().width();
    // The height of 300 is only a start; refresh sets the frame to the table's content height.
    auto view = std::make_shared<platform::View>(platform::Rect(0, 0, width, 300));
    view->setBackgroundColor(platform::Color::whiteColor());
    tableView_ = std::make_shared<platform::TableView>(view->bounds(), platform::TableViewStyle::Plain);
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setAccessibilityIdentifier("crmCustomerFilterTable");
    view->addSubview(tableView_);
    setView(view);
}

void CrmCustomerFilterViewController::viewDidLoad()
{
    platform::ViewController::viewDidLoad();
    // Loading the view starts from nothing, so a selection made before the view is loaded does not
    // survive it.
    selected_ = Selection();
    lastSelected_ = Selection();
    filterParam_ = CrmCustomerFilterParam();
    // shared_from_this needs the panel to be owned by a shared_ptr before its view loads.
    auto self = std::static_pointer_cast<CrmCustomerFilterViewController>(shared_from_this());
    tableView_->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    tableView_->setScrollEnabled(false);
    rebuildStatus();
    // Has to come before refresh, which uses clearButton_ without a null check.
    buildFooter();
    refresh();
    std::weak_ptr<CrmCustomerFilterViewController> weak = self;
    // Only the statuses need rebuilding here, as titles and the entries of slots 2 to 4 are read
    // from the dictionary whenever they are asked for.
    platform::NotificationCenter::defaultCenter().addObserver(this, CrmCustomerDic::kCrmCustomerDicChange,
        [weak](const platform::Notification&) {
            if (auto panel = weak.lock())
                panel->rebuildStatus();
        });
}

std::shared_ptr<platform::Button> CrmCustomerFilterViewController::footerButton(const char* title, platform::Rect frame)
{
    auto button = std::make_shared<platform::Button>(frame);
    button->setTitle(title);
    button->setTitleColor(platform::Color::rgb(78, 83, 91));
    button->titleLabel()->setFont(platform::Font::systemFont(12));
    // The 3-point edges keep their size while the middle stretches to the button. Without the
    // picture the button still works, with its title alone.
    if (auto bg = bundleImage("search_filter_bg.png"))
        button->setBackgroundImage(bg->resizableImage({ 3, 3, 3, 3 }));
    if (auto pressed = bundleImage("crm_filter_button_pressed.png"))
        button->setBackgroundImage(pressed->resizableImage({ 3, 3, 3, 3 }), platform::ControlState::Highlighted);
    return button;
}

void CrmCustomerFilterViewController::buildFooter()
{
    const double width = platform::MainScreen::bounds().width();
    auto footer = std::make_shared<platform::View>(platform::Rect(0, 0, width, kFooterHeight));
    footer->setBackgroundColor(kCrmBackgroundColor);
    auto line = std::make_shared<platform::View>(platform::Rect(0, 0, width, 0.5));
    line->setBackgroundColor(platform::Color::rgb(204, 204, 204));
    footer->addSubview(line);
    // The panel owns the buttons and the buttons own these blocks; a strong pointer in them would
    // keep the panel alive for good.
    std::weak_ptr<CrmCustomerFilterViewController> weak
        = std::static_pointer_cast<CrmCustomerFilterViewController>(shared_from_this());
    clearButton_ = footerButton("清空", platform::Rect(16, 9, 65, 32));
    clearButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->clear();
    });
    footer->addSubview(clearButton_);
    // Mirrors the clear button's 16-point margin: on a screen 375 wide it starts at 294 and ends
    // at 359. Both buttons span 9 to 41 of the 50-point footer, so 9 points remain above and
    // below.
    okButton_ = footerButton("确定", platform::Rect(width - 16 - 65, 9, 65, 32));
    okButton_->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->ok();
    });
    footer->addSubview(okButton_);
    tableView_->setTableFooterView(footer);
}

void CrmCustomerFilterViewController::rebuildStatus()
{
    // The entries and their names are replaced together, once the answer
    // is in: the option list pairs them by position, so new entries under
    // old names would filter by statuses the user did not pick.
    Json entries = jsonArrayAtPath(CrmCustomerDic::dic(), "status");
    // Each rebuild takes the next number and its answer is used only if that number is still the
    // latest. If rebuilds 1 and 2 are both waiting, the answer to 1 is dropped, even when it comes
    // in last.
    const std::uint64_t generation = ++statusGeneration_;
    std::weak_ptr<CrmCustomerFilterViewController> weak
        = std::static_pointer_cast<CrmCustomerFilterViewController>(shared_from_this());
    // The mode is read at this call. setCrmSearchMode only stores its value, so a mode set later
    // takes effect with the next rebuild.
    CrmCustomerDic::hasUnkownCustomerStatus(crmSearchMode_,
        [weak, generation, entries = std::move(entries)](bool unknown) mutable {
            auto self = weak.lock();
            // A later rebuild (a newer dictionary) owns the list now.
            if (!self || generation != self->statusGeneration_)
                return;
            // The extra entry has the same shape as the dictionary's, so it is listed, chosen and
            // sent to the delegate like the others, with the id -1.
            if (unknown)
                entries.push_back(Json { { "id", kUnknownStatusId }, { "name", kUnknownStatus } });
            self->statusNames_.clear();
            for (const auto& entry : entries)
                self->statusNames_.push_back(jsonStringAtPath(entry, "name"));
            // Moved last, because the loop above still reads the names from entries.
            self->status_ = std::move(entries);
        },
        // The names stay as they were.
        [](const std::string&, const std::string&) {});
}

std::string CrmCustomerFilterViewController::titleForSlot(int slot) const
{
    // Slots outside 1 to 4 also get the people title, which keeps the table lookups below within
    // their bounds.
    if (slot <= 0 || slot >= kSlots)
        return kPeopleTitle;
    const Json dic = CrmCustomerDic::dic();
    const std::string title = jsonStringAtPath(dic, kFilterTitleKeys[slot]);
    return title.empty() ? kFilterTitleDefaults[slot] : title;
}

Json CrmCustomerFilterViewController::entriesForSlot(int slot) const
{
    // Status comes from status_ and not from the dictionary, since status_ may hold the added
    // unknown entry and matches statusNames_ by position.
    if (slot == 1)
        return status_;
    if (slot <= 0 || slot >= kSlots)
        return Json::array();
    return jsonArrayAtPath(CrmCustomerDic::dic(), kFilterSlotKeys[slot]);
}

void CrmCustomerFilterViewController::refresh()
{
    // Before loading there is neither a table nor a clear button. Returning here lets clear() and
    // reset() be called on a panel that has not been opened yet.
    if (!isViewLoaded())
        return;
    tableView_->reloadData();
    const bool anyChoice = std::any_of(selected_.names.begin(), selected_.names.end(),
        [](const std::string& name) { return !name.empty(); });
    clearButton_->setHidden(!anyChoice);
    // Runs before the frame is changed. contentHeight() measures the reloaded table and not the
    // frame, so a listener that asks for it here already gets the new height.
    if (onChangeUI_)
        onChangeUI_();
    auto frame = view()->frame();
    frame.size.height = contentHeight();
    view()->setFrame(frame);
}

double CrmCustomerFilterViewController::contentHeight()
{
    // The table exists only after loadView, and the height may be asked for before the panel was
    // first shown.
    if (!isViewLoaded())
        loadViewIfNeeded();
    // Pending layout is finished first, so that the size includes rows that have just been
    // reloaded.
    tableView_->layoutIfNeeded();
    return tableView_->contentSize().height;
}

void CrmCustomerFilterViewController::onShowing()
{
    // Choices made since the last "确定" are dropped.
    selected_ = lastSelected_;
    refresh();
}

void CrmCustomerFilterViewController::clear()
{
    // lastSelected_ is left alone: unless ok() follows, the next onShowing brings the applied
    // choices back.
    selected_ = Selection();
    refresh();
}

void CrmCustomerFilterViewController::ok()
{
    // Stored before the delegate is looked at, so the choice counts as applied even without a
    // delegate or when didFilter returns false.
    lastSelected_ = selected_;
    auto delegate = this->delegate();
    if (!delegate)
        return;
    filterParam_ = CrmCustomerFilterParam();
    filterParam_.owner = selected_.people;
    // Starts at 1 because the people travel in owner. With one status chosen, lists holds that
    // entry under "status" and empty arrays under "source", "category" and "level".
    for (int slot = 1; slot < kSlots; ++slot)
        filterParam_.lists[kFilterSlotKeys[slot]] = selected_.values[static_cast<std::size_t>(slot)];
    // The delegate is asked first; the drop-down closes only if it returns true and a close block
    // has been set.
    if (delegate->didFilter(filterParam_) && onClose_)
        onClose_();
}

void CrmCustomerFilterViewController::reset()
{
    // The order matters: ok() applies whatever selected_ holds, so it has to be emptied first. The
    // delegate then receives an empty filter.
    clear();
    ok();
}

std::shared_ptr<platform::TableViewCell> CrmCustomerFilterViewController::cellForRow(
    platform::TableView& table, const platform::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<CrmCustomerFilterCell>(table.dequeueReusableCell(CrmCustomerFilterCell::kIdentifier));
    if (!cell)
        cell = std::make_shared<CrmCustomerFilterCell>();
    const int slot = slotForRow(path.row);
    // A dequeued cell still carries the text of the row it showed before.
    cell->subTitleLabel()->setText("");
    cell->titleLabel()->setText(titleForSlot(slot));
    if (slot >= 0 && slot < kSlots)
        cell->subTitleLabel()->setText(selected_.names[static_cast<std::size_t>(slot)]);
    return cell;
}

std::optional<double> CrmCustomerFilterViewController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    const int slot = slotForRow(path.row);
    // Decided from the selection, since no cell is at hand here. Five rows with two chosen take 3
    // × 47 + 2 × 67 = 275 points. With hideOrg_ set, row 0 is slot 1, the status.
    const bool chosen = slot >= 0 && slot < kSlots && !selected_.names[static_cast<std::size_t>(slot)].empty();
    return chosen ? CrmCustomerFilterCell::kHeightWithChoice : CrmCustomerFilterCell::kHeightEmpty;
}

void CrmCustomerFilterViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, false);
    chooseRow(path.row);
}

void CrmCustomerFilterViewController::chooseRow(int row)
{
    const int slot = slotForRow(row);
    if (slot < 0 || slot >= kSlots)
        return;
    std::weak_ptr<CrmCustomerFilterViewController> weak
        = std::static_pointer_cast<CrmCustomerFilterViewController>(shared_from_this());
    if (slot == 0) {
        auto picker = QZGroupContactBookViewController::create();
        picker->setScreenTitle(kPeopleTitle);
        picker->setParentGroup(Contact::createWithSpecialGroup(Contact::kGroupMyDepartmentAndMember, std::nullopt));
        picker->setBSelMode(true);
        picker->setBShowDepartNaviBar(false);
        if (!selected_.people.empty())
            picker->setSelIds(selected_.people);
        // The choice is stored before the screens are popped, and the popping goes ahead even if
        // the panel is gone by then. Without a customer list in the stack, the screens stay as
        // they are.
        picker->setOnOKSel([weak](const Contact::List& chosen) {
            if (auto self = weak.lock())
                self->setPeople(chosen);
            // The picker pushed a screen per department it opened: back to
            // the customer list under all of them.
            auto nav = std::dynamic_pointer_cast<platform::NavigationController>(topMostViewController());
            if (!nav)
                return;
            for (const auto& screen : nav->viewControllers())
                if (std::dynamic_pointer_cast<CrmCustomerViewController>(screen)) {
                    nav->popToViewController(screen.get(), true);
                    // Leaves the loop at once, as the pop changes the stack being walked.
                    return;
                }
        });
        openViewController(picker);
        return;
    }
    const Json entries = entriesForSlot(slot);
    std::vector<std::string> options;
    std::vector<std::string> values;
    if (slot == 1) {
        options = statusNames_;
        // Until the first answer the status list has no names.
        for (std::size_t i = 0; i < options.size() && i < entries.size(); ++i)
            values.push_back(entries[i].dump());
        // Cuts names without an entry, so that options and values have equal length and each
        // position means the same status in both.
        options.resize(values.size());
    } else {
        for (const auto& entry : entries) {
            options.push_back(jsonStringAtPath(entry, "name"));
            // The whole entry as text serves as the option's value; optionSelectViewController
            // parses it back, so no lookup in the dictionary is needed later.
            values.push_back(entry.dump());
        }
    }
    std::vector<std::string> chosen;
    // Written out the same way as the values above, so an unchanged entry gives the identical
    // text. An entry whose fields have changed in the dictionary since then no longer equals its
    // option.
    for (const auto& entry : selected_.values[static_cast<std::size_t>(slot)])
        chosen.push_back(entry.dump());
    auto list = std::make_shared<CrmOptionSelectViewController>();
    list->setOptions(options);
    list->setOptionValues(std::move(values));
    list->setAllowMultipleSelection(true);
    list->setDelegate(std::static_pointer_cast<CrmOptionSelectDelegate>(weak.lock()));
    list->setTitle(titleForSlot(slot));
    list->setSelectedOptions(std::move(chosen));
    // Carries the table row, not the slot; both callbacks convert it with slotForRow. hideOrg_
    // must therefore stay the same while the list is open: row 0 means slot 1 when it is set and
    // slot 0 when it is not.
    list->setParams({ { "index", std::to_string(row) } });
    openViewController(list);
}

void CrmCustomerFilterViewController::setPeople(const std::vector<std::shared_ptr<Contact>>& people)
{
    // Replaces the former people instead of adding to them. The argument must not be
    // selected_.people itself, which is emptied here before the argument is read.
    selected_.people.clear();
    std::vector<std::string> names;
    for (const auto& contact : people)
        if (contact) {
            // Null contacts are left out of both lists, so people and names stay in step.
            selected_.people.push_back(contact);
            names.push_back(contact->fullname());
        }
    selected_.names[0] = joinFilterNames(names);
    refresh();
}

void CrmCustomerFilterViewController::optionSelectViewController(
    CrmOptionSelectViewController& list, const std::vector<std::string>& values, const std::vector<std::string>& texts)
{
    const auto index = list.params().find("index");
    if (index == list.params().end())
        return;
    const int slot = slotForRow(std::atoi(index->second.c_str()));
    // Slot 0 is refused as well, because people come in through setPeople and not as option
    // values.
    if (slot < 1 || slot >= kSlots)
        return;
    // The values are the entries' own texts: back to the entries.
    Json chosen = Json::array();
    for (const auto& value : values) {
        // Parsing without exceptions: text that is not JSON gives a discarded value, which the
        // check below skips.
        Json entry = Json::parse(value, nullptr, false);
        if (!entry.is_discarded())
            chosen.push_back(std::move(entry));
    }
    // Overwrites the slot's earlier choice, so an answer with no values and no texts empties the
    // row and returns it to the low height.
    selected_.values[static_cast<std::size_t>(slot)] = std::move(chosen);
    selected_.names[static_cast<std::size_t>(slot)] = joinFilterNames(texts);
    refresh();
    popOrDismissTop(true);
}

std::optional<platform::Color> CrmCustomerFilterViewController::colorForOptionIndex(
    CrmOptionSelectViewController& list, int index, bool)
{
    const auto row = list.params().find("index");
    // Only the status list has an unknown entry, so lists opened for other slots get no colour
    // from here.
    if (row == list.params().end() || slotForRow(std::atoi(row->second.c_str())) != 1)
        return std::nullopt;
    const auto& options = list.options();
    // The entry is recognised by its shown name, not by its id, and the index is checked before
    // the options are read.
    if (index >= 0 && index < static_cast<int>(options.size()) && options[static_cast<std::size_t>(index)] == kUnknownStatus)
        return kUnknownStatusGrey;
    return std::nullopt;
}
