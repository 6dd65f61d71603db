/*
 * Runs a row of filter buttons whose values live in a form model or with the toolbar's delegate.
 * setFields makes a field and an item per known definition; later on the main queue initButtons
 * makes a button per item and hands it over, which runs the item's setup. A choice goes from the
 * item to its field's setValue and on to the model or delegate; reloadData then takes the titles
 * from valueDescription and tells the delegate. items_ and buttons_ are paired by index, and the
 * toolbar has to be owned by a shared_ptr before setFields.
 */
#include "crm/foundation/CrmToolbar.h"

#include <chrono>

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "contacts/Contact.h"
#include "contacts/QZGroupContactBookViewController.h"
#include "crm/foundation/CrmUtil.h"
#include "crm/foundation/views/CrmImageButtons.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {

const platform::Color kToolbarTitleColor = platform::Color::rgb(51, 51, 51);
const platform::Color kToolbarBlue = platform::Color::rgb(40, 136, 229);

} // namespace

// --- Field ---

std::shared_ptr<CrmToolbarField> CrmToolbarField::initWithDictionary(const GNFieldDict& dict, std::weak_ptr<GNForm> model)
{
    auto field = std::make_shared<CrmToolbarField>();
    if (auto it = dict.find("key"); it != dict.end())
        field->key_ = it->second;
    if (auto it = dict.find("type"); it != dict.end())
        field->type_ = it->second.textForm();
    field->model_ = std::move(model);
    return field;
}

// The form model comes first; the toolbar's delegate is asked only when model() gives nothing.
// setValueForSingleKey picks its target in the same order, so a value is read from where it was
// written.
GNValue CrmToolbarField::valueForSingleKey(const std::string& key) const
{
    if (key.empty())
        return {};
    if (auto m = model())
        return m->valueForKey(key);
    if (auto bar = toolbar())
        if (auto d = bar->delegate())
            return d->toolbarValueForKey(key);
    return {};
}

void CrmToolbarField::setValueForSingleKey(const GNValue& value, const std::string& key)
{
    if (key.empty())
        return;
    if (auto m = model()) {
        m->setValueForKey(key, value);
        return;
    }
    if (auto bar = toolbar())
        if (auto d = bar->delegate())
            d->setToolbarValueForKey(key, value);
}

GNValue CrmToolbarField::value() const
{
    if (key_.isText())
        return valueForSingleKey(key_.asText());
    if (!key_.isDictionary())
        return {};
    GNValue::Dictionary out;
    // A dictionary key maps names of parts to model keys: with {"year": "y", "month": "m"} and y =
    // 2024, m = 3 the value is {"year": 2024, "month": 3}. Parts without a value are left out.
    for (const auto& [subKey, modelKey] : key_.asDictionary()) {
        GNValue v = valueForSingleKey(modelKey.textForm());
        if (!v.isNothing())
            out[subKey] = v;
    }
    return GNValue::dictionary(std::move(out));
}

void CrmToolbarField::setValue(const GNValue& value)
{
    // Only parts named in both dictionaries are written, so a missing part keeps its old value. A
    // value that is no dictionary writes nothing under a dictionary key, yet the toolbar still
    // reloads.
    if (value.isDictionary() && key_.isDictionary()) {
        const auto& map = key_.asDictionary();
        for (const auto& [subKey, part] : value.asDictionary())
            if (auto it = map.find(subKey); it != map.end())
                setValueForSingleKey(part, it->second.textForm());
    } else if (key_.isText()) {
        setValueForSingleKey(value, key_.asText());
    }
    if (auto bar = toolbar())
        bar->reloadData();
}

std::string CrmToolbarField::valueDescription() const
{
    GNValue shown = value();
    if (valueTransformer_)
        shown = valueTransformer_(shown);
    if (shown.isText())
        return shown.asText();
    return shown.isNothing() ? std::string() : shown.textForm();
}

// --- Items ---

CrmToolbarBaseItem::~CrmToolbarBaseItem() = default;

void CrmToolbarBaseItem::setField(std::shared_ptr<CrmToolbarField> field)
{
    field_ = std::move(field);
    if (field_ && !field_->valueTransformer()) {
        // The field holds the transformer and the item holds the field, so a strong pointer here
        // would make a cycle that frees neither.
        std::weak_ptr<CrmToolbarBaseItem> weak = weak_from_this();
        // Only items with a text of their own replace the plain value.
        if (valueDescrition().has_value())
            field_->setValueTransformer([weak](const GNValue&) -> GNValue {
                auto self = weak.lock();
                auto text = self ? self->valueDescrition() : std::nullopt;
                return text ? GNValue::text(*text) : GNValue();
            });
    }
}

void CrmToolbarBaseItem::setButton(const std::shared_ptr<CrmImageRightButton>& button)
{
    button_ = button;
    setup();
}

int CrmToolbarItemDateYear::currentYear()
{
    const double now = platform::RunLoop::main().now();
    // Local seconds, so that the year turns at local midnight. The division rounds down before
    // 1970 too: -1 gives (-1 - 86399) / 86400 = -1, the last day of 1969, where plain division
    // would give day 0.
    const auto local = static_cast<std::int64_t>(now) + platform::TimeZone::secondsFromGMT(now);
    const auto days = std::chrono::sys_days(std::chrono::days(local >= 0 ? local / 86400 : (local - 86399) / 86400));
    return static_cast<int>(std::chrono::year_month_day(days).year());
}

// The drop-down is held weakly here and was made for another view, so it could stay on screen
// after the item is gone.
CrmToolbarItemDateYear::~CrmToolbarItemDateYear() { removeDropDown(); }

void CrmToolbarItemDateYear::removeDropDown()
{
    auto drop = dropDown_.lock();
    if (!drop)
        return;
    if (auto mask = drop->mask())
        mask->removeFromSuperview();
    drop->removeFromSuperview();
    dropDown_.reset();
}

void CrmToolbarItemDateYear::setup()
{
    // Comes before the checks, so that a drop-down tied to an earlier button goes even when no new
    // one can be made.
    removeDropDown();
    auto bar = toolbar();
    auto button = this->button();
    if (!bar || !button)
        return;
    const int now = currentYear();
    CrmSearchToolbarItem item;
    item.title = "年";
    std::vector<std::shared_ptr<CrmSearchToolbarMenuItem>> months;
    if (withMonths()) {
        months.reserve(12);
        for (int m = 1; m <= 12; ++m)
            months.push_back(CrmSearchToolbarMenuItem::make(std::to_string(m), std::to_string(m)));
    }
    // Newest year first: row 0 is now + kYearsAhead and row r is r years earlier. rowOfYear and
    // yearAtRow have to count the same way.
    for (int year = now + kYearsAhead; year >= kFirstYear; --year) {
        auto entry = CrmSearchToolbarMenuItem::make(std::to_string(year), std::to_string(year));
        if (withMonths())
            entry->subItems = months;
        item.menuItems.push_back(entry);
    }
    // The drop-down is made for the bar's parent view, so the bar has to be in it by the time
    // initButtons runs; otherwise the button gets no drop-down until setup runs again.
    auto host = bar->superview();
    if (!host)
        return;
    auto self = std::dynamic_pointer_cast<CrmToolbarItemDateYear>(shared_from_this());
    auto drop = CrmSearchToolbar::createWithButton(host, { item }, self, button);
    drop->setSelectedIndex({ selectionOfValue() });
    drop->setHeaderView(bar);
    dropDown_ = drop;
}

std::array<int, 2> CrmToolbarItemDateYear::selectionOfValue()
{
    const GNValue v = field() ? field()->value() : GNValue();
    return { v.isNothing() ? -1 : rowOfYear(static_cast<int>(v.asInt64()), currentYear()), 0 };
}

// Needs a field; didSelectRow has checked for one.
void CrmToolbarItemDateYear::chose(int year, int) { field()->setValue(GNValue::integer(year)); }

void CrmToolbarItemDateYear::didSelectRow(const CrmSearchToolbarSelection& selectedIndex)
{
    if (selectedIndex.empty() || !field())
        return;
    // Storing the choice tells the delegate, which may call setFields and so drop this item; the
    // pointer keeps it alive to the end.
    auto keep = shared_from_this();
    const auto pair = selectedIndex.front();
    if (pair[0] < 0)
        return;
    chose(yearAtRow(pair[0], currentYear()), pair[1]);
    if (auto drop = dropDown_.lock()) {
        // Read back from the field, so that the drop-down marks what was stored even when the
        // model changed or refused the choice.
        drop->setSelectedIndex({ selectionOfValue() });
        drop->closeSearchToolbar();
    }
}

std::int64_t CrmToolbarItemDateYearAndMonth::year() const
{
    return field() ? field()->value()["year"].asInt64() : 0;
}

std::int64_t CrmToolbarItemDateYearAndMonth::month() const
{
    return field() ? field()->value()["month"].asInt64() : 0;
}

// Both parts go in one setValue, so the toolbar reloads and its delegate is told once.
void CrmToolbarItemDateYearAndMonth::setValueWithYear(std::int64_t year, std::int64_t month)
{
    if (field())
        field()->setValue(GNValue::dictionary({ { "year", GNValue::integer(year) }, { "month", GNValue::integer(month) } }));
}

// Year 2024 and month 3 give "2024年3月"; without this the title would be the plain text form of a
// dictionary.
std::optional<std::string> CrmToolbarItemDateYearAndMonth::valueDescrition()
{
    return std::to_string(year()) + "年" + std::to_string(month()) + "月";
}

std::array<int, 2> CrmToolbarItemDateYearAndMonth::selectionOfValue()
{
    // Months are 1 to 12 in the value and 0 to 11 as rows: month 3 is row 2, and chose adds the 1
    // back.
    return { rowOfYear(static_cast<int>(year()), currentYear()), static_cast<int>(month()) - 1 };
}

void CrmToolbarItemDateYearAndMonth::chose(int year, int monthIndex)
{
    if (monthIndex < 0)
        return;  // a year alone: the months are shown, nothing is chosen yet
    setValueWithYear(year, monthIndex + 1);
}

GNValue::List CrmToolbarItemUsers::users() const
{
    const GNValue v = field() ? field()->value() : GNValue();
    return v.isList() ? v.asList() : GNValue::List {};
}

void CrmToolbarItemUsers::setUsers(GNValue::List users)
{
    if (field())
        field()->setValue(GNValue::list(std::move(users)));
}

void CrmToolbarItemUsers::setup()
{
    auto button = this->button();
    if (!button)
        return;
    std::weak_ptr<CrmToolbarBaseItem> weak = weak_from_this();
    // Weak, so that the button's handler does not keep an item alive that the toolbar has
    // replaced.
    button->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = std::dynamic_pointer_cast<CrmToolbarItemUsers>(weak.lock()))
            self->userButtonTapped();
    });
}

std::optional<std::string> CrmToolbarItemUsers::valueDescrition()
{
    std::string names;
    const auto list = users();
    for (const auto& user : list) {
        auto contact = user.objectAs<Contact>();
        const std::string name = contact ? contact->fullname() : user["fullname"].textForm();
        if (!names.empty())
            names += "、";
        names += name;
    }
    // Run by reloadData through the transformer, so the blue selected colour follows the list;
    // there is no button yet when setField first asks.
    if (auto button = this->button())
        button->setSelected(!list.empty());
    return list.empty() ? std::string(kPickerTitle) : names;
}

void CrmToolbarItemUsers::userButtonTapped()
{
    auto picker = QZGroupContactBookViewController::create();
    picker->setScreenTitle(kPickerTitle);
    picker->setParentGroup(Contact::createWithSpecialGroup(Contact::kGroupMyDepartmentAndMember, std::nullopt));
    picker->setBSelMode(true);
    picker->setBShowDepartNaviBar(false);
    Contact::List chosen;
    for (const auto& user : users())
        if (auto contact = user.objectAs<Contact>())
            chosen.push_back(contact);
    if (!chosen.empty())
        picker->setSelIds(chosen);
    std::weak_ptr<CrmToolbarBaseItem> weak = weak_from_this();
    // The picker keeps this handler, so a strong pointer to the picker in it would stop both from
    // being released.
    std::weak_ptr<platform::ViewController> first = picker;
    picker->setOnOKSel([weak, first](const Contact::List& contacts) {
        if (auto self = std::dynamic_pointer_cast<CrmToolbarItemUsers>(weak.lock())) {
            GNValue::List list;
            for (const auto& c : contacts)
                list.push_back(GNValue::object(c));
            self->setUsers(std::move(list));
        }
        // The picker pushes a screen per department opened: all of them go.
        auto nav = std::dynamic_pointer_cast<platform::NavigationController>(topMostViewController());
        auto pickerScreen = first.lock();
        if (!nav || !pickerScreen)
            return;
        const auto stack = nav->viewControllers();
        // Starts at 1 because the target is the screen below the picker: with [home, report,
        // picker, department] the match is at 2 and report comes back to the top.
        for (std::size_t i = 1; i < stack.size(); ++i)
            if (stack[i] == pickerScreen) {
                nav->popToViewController(stack[i - 1].get(), true);
                return;
            }
    });
    openViewController(picker);
}

void CrmToolbarItemRankingOrder::setup()
{
    auto button = this->button();
    if (!button)
        return;
    button->setDisabledImageRight(true);
    button->setImage(bundleImage("crm_ranking_order"));
    button->setImageEdgeInsets({ 0, 0, 0, 6 });
    std::weak_ptr<CrmToolbarBaseItem> weak = weak_from_this();
    button->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = std::dynamic_pointer_cast<CrmToolbarItemRankingOrder>(weak.lock()))
            self->buttonTapped();
    });
}

std::optional<std::string> CrmToolbarItemRankingOrder::valueDescrition()
{
    // Selected whatever the value, since one of the two orders is in force at any time; this keeps
    // the title blue.
    if (auto button = this->button())
        button->setSelected(true);
    const bool on = field() && field()->value().asBool();
    return std::string(on ? kAscending : kDescending);
}

std::optional<std::string> CrmToolbarItemPieType::valueDescrition()
{
    if (auto button = this->button())
        button->setSelected(true);
    const bool on = field() && field()->value().asBool();
    return std::string(on ? kValues : kPercentages);
}

void CrmToolbarItemRankingOrder::buttonTapped()
{
    if (!field())
        return;
    auto keep = shared_from_this();
    // Stored as a number, not as a boolean: 1 becomes 0 and 0 becomes 1.
    field()->setValue(GNValue::integer(field()->value().asBool() ? 0 : 1));
}

// --- Toolbar ---

std::shared_ptr<CrmToolbar> CrmToolbar::create(platform::Rect frame) { return std::make_shared<CrmToolbar>(frame); }

CrmToolbar::CrmToolbar(platform::Rect frame)
    : platform::View(frame)
{
    setBackgroundColor(platform::Color::whiteColor());
    CrmUtil::addShadowToView(*this);
}

void CrmToolbar::setFields(const std::vector<FieldDefinition>& fields)
{
    std::vector<std::shared_ptr<CrmToolbarBaseItem>> items;
    for (const auto& definition : fields) {
        auto field = CrmToolbarField::initWithDictionary(definition.dict, definition.model);
        // A definition of unknown type gives no item and so no button.
        if (auto item = itemForField(field))
            items.push_back(item);
    }
    items_ = std::move(items);
    std::weak_ptr<CrmToolbar> weak = std::static_pointer_cast<CrmToolbar>(shared_from_this());
    // Queued, so a caller can still add the bar to its parent in the same turn. Until then the new
    // items meet the old buttons, which is why reloadData stops at the shorter list.
    platform::DispatchQueue::main().async([weak] {
        if (auto self = weak.lock())
            self->initButtons();
    });
}

std::shared_ptr<CrmToolbarBaseItem> CrmToolbar::itemForField(const std::shared_ptr<CrmToolbarField>& field)
{
    auto self = std::static_pointer_cast<CrmToolbar>(shared_from_this());
    // First, because setField asks the item for its text, and a field without a model reads its
    // value through the toolbar.
    field->setToolbar(self);
    std::shared_ptr<CrmToolbarBaseItem> item;
    const auto& type = field->type();
    if (type == "dateYear")
        item = std::make_shared<CrmToolbarItemDateYear>();
    else if (type == "users")
        item = std::make_shared<CrmToolbarItemUsers>();
    else if (type == "rankingOrder")
        item = std::make_shared<CrmToolbarItemRankingOrder>();
    else if (type == "dateYearAndMonth")
        item = std::make_shared<CrmToolbarItemDateYearAndMonth>();
    else if (type == "pieType")
        item = std::make_shared<CrmToolbarItemPieType>();
    if (!item)
        return nullptr;
    item->setField(field);
    item->setToolbar(self);
    return item;
}

std::shared_ptr<CrmImageRightButton> CrmToolbar::buttonForItem(const CrmToolbarBaseItem&)
{
    auto button = std::make_shared<CrmImageRightButton>();
    button->titleLabel()->setFont(platform::Font::systemFont(12));
    button->setTitleColor(kToolbarTitleColor);
    button->setTitleColor(kToolbarBlue, platform::ControlState::Highlighted);
    button->setTitleColor(kToolbarBlue, platform::ControlState::Selected);
    button->setImage(bundleImage("crm_arrow_down"));
    return button;
}

void CrmToolbar::initButtons()
{
    // Clears the whole bar, so views added to it from elsewhere go too.
    for (const auto& sub : subviews())
        sub->removeFromSuperview();
    buttons_.clear();
    for (const auto& item : items_) {
        auto button = buttonForItem(*item);
        if (item->field()->key().isText())
            button->setAccessibilityIdentifier("CrmToolbar." + item->field()->key().asText());
        addSubview(button);
        buttons_.push_back(button);
        item->setButton(button);
    }
    setNeedsLayout();
    // After setButton, so that the texts can also set the selected state. The delegate hears of a
    // change here although no value was set.
    reloadData();
}

void CrmToolbar::reloadData()
{
    for (std::size_t i = 0; i < items_.size() && i < buttons_.size(); ++i) {
        const std::string title = items_[i]->field()->valueDescription();
        for (unsigned state : { platform::ControlState::Normal, platform::ControlState::Selected, platform::ControlState::Highlighted })
            buttons_[i]->setTitle(title, state);
    }
    // A delegate that sets a field from this call comes back into reloadData, so it has to stop
    // once nothing changes.
    if (auto d = delegate())
        d->toolbarValueDidChanged(*this);
}

void CrmToolbar::layoutSubviews()
{
    platform::View::layoutSubviews();
    if (buttons_.empty())
        return;
    const auto b = bounds();
    // Equal shares: a width of 320 and 4 buttons give 80 each, the third starting at 160.
    const double w = b.width() / static_cast<double>(buttons_.size());
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFrame(platform::Rect(w * static_cast<double>(i), 0, w, b.height()));
}
