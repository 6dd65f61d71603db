/*
 * Lets a form row hold contacts from the directory as three id lists: users, departments and
 * groups. setDict loads the stored ids, a tap opens a picker or, in a read-only form, a plain
 * list, and the picker's answer comes back through pickContacts or pickDepartments. Both replace
 * ids, redraw the text with updateUI and then report the new value, so text and value stem from
 * the same lists. The subclasses change the multiple-choice flag or the look of the title.
 */
#include "approvals/ReviewContactCells.h"

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/NetClient/screen/ScreenFunctions.h"
#include "SDK/customViews/OATextFiled.h"
#include "approvals/ReviewContactListVC.h"
#include "approvals/ReviewFieldRules.h"
#include "contacts/ContactContactBook.h"
#include "contacts/QZContactBookViewController.h"
#include "contacts/QZGroupContactBookViewController.h"
#include "platform/foundation/Utf16.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {

// Keeps non-empty strings and whole numbers, the latter as decimal text, and drops everything
// else: ["a", "", 12, null, 3.5] becomes "a", "12". A value that is no array gives an empty list.
std::vector<std::string> idTexts(const Json& value)
{
    std::vector<std::string> ids;
    if (!value.is_array())
        return ids;
    for (const auto& id : value) {
        if (id.is_string() && !id.get_ref<const std::string&>().empty())
            ids.push_back(id.get<std::string>());
        else if (id.is_number_integer())
            ids.push_back(std::to_string(id.get<std::int64_t>()));
    }
    return ids;
}

} // namespace

void ReviewTableViewCell_contactSelect::setUp()
{
    ReviewTableViewCell::setUp();
    // The names are picked, not typed; the click area laid over the row takes the taps instead.
    textField()->setUserInteractionEnabled(false);
    // The row must already be owned by a shared_ptr here, so setUp cannot run from a constructor.
    // The weak pointer keeps the tap handler from holding the row alive.
    std::weak_ptr<ReviewTableViewCell_contactSelect> weak
        = std::static_pointer_cast<ReviewTableViewCell_contactSelect>(sharedFromThis());
    clickArea_ = addClickArea([weak] {
        if (auto cell = weak.lock())
            cell->presentSelectContactVC();
    });
}

void ReviewTableViewCell_contactSelect::setDict(const Json& field)
{
    ReviewTableViewCell::setDict(field);
    textField()->setText({});
    textField()->setUserInteractionEnabled(false);
    // Only 1 allows several contacts; any other number means a single choice.
    allowSelectMultiple_ = reviewIntegerValue(jsonObjectAtPath(dict(), "properties/selectType")) == 1;
    // Every loaded id sits with the users until a pick sorts them.
    userScope_ = idTexts(jsonObjectAtPath(dict(), "value"));
    // Cleared so that ids from an earlier setDict do not mix with the newly loaded ones.
    departmentList_.clear();
    groupScope_.clear();
    updateUI();
}

void ReviewTableViewCell_contactSelect::layoutSubviews()
{
    ReviewTableViewCell::layoutSubviews();
    // Covers the whole row and is raised after the base layout, so that no other subview lies over
    // it and takes the tap.
    clickArea_->setFrame(contentView()->bounds());
    contentView()->bringSubviewToFront(clickArea_.get());
}

// Shows departments, then groups, then users, while getCellInput lists users first. Ids without a
// directory entry are skipped here, so the text can be empty although something is chosen.
void ReviewTableViewCell_contactSelect::updateUI()
{
    std::string text;
    for (const auto& id : departmentList_) {
        auto contact = ContactBook::fromId(id);
        if (!contact)
            continue;
        // The company text already ends in the separator, so both branches add a name plus one
        // "、".
        text += contact->isType(Contact::kTypeCompany) ? std::string(kCompanyText) : contact->fullname() + kSeparator;
    }
    for (const auto* list : { &groupScope_, &userScope_ }) {
        for (const auto& id : *list) {
            if (auto contact = ContactBook::fromId(id))
                text += contact->fullname() + kSeparator;
        }
    }
    // Cuts the last separator. "、" is three bytes in UTF-8 but one UTF-16 unit, hence the count in
    // units: "全公司、Li、" becomes "全公司、Li".
    if (!text.empty())
        text = platform::utf16Substr(text, 0, platform::utf16Length(text) - 1);
    textField()->setText(text);
    updatePlaceHolderStatus();
}

Json ReviewTableViewCell_contactSelect::getCellInput()
{
    Json ids = Json::array();
    for (const auto* list : { &userScope_, &departmentList_, &groupScope_ })
        for (const auto& id : *list)
            ids.push_back(id);
    return ids;
}

std::string ReviewTableViewCell_contactSelect::validateCell()
{
    // The ids decide, not the names shown: a colleague the directory has
    // not synced yet is still chosen.
    if (!isRequired() || !userScope_.empty() || !departmentList_.empty() || !groupScope_.empty())
        return {};
    return reviewRequiredMessage(reviewTitle(dict()));
}

void ReviewTableViewCell_contactSelect::pickContacts(std::vector<std::string> users,
    std::vector<std::string> departments, std::vector<std::string> groups)
{
    userScope_ = std::move(users);
    departmentList_ = std::move(departments);
    groupScope_ = std::move(groups);
    updateUI();
    // The lists are already replaced, so the reported value is the new one.
    notifyChange(getCellInput());
    // Returns to the screen that holds this form, which removes the picker and whatever else was
    // pushed above it in one step.
    auto screen = viewControllerOfView(*this);
    if (screen && screen->navigationController())
        screen->navigationController()->popToViewController(screen.get(), true);
}

void ReviewTableViewCell_contactSelect::pickDepartments(std::vector<std::string> departments)
{
    departmentList_ = std::move(departments);
    updateUI();
    notifyChange(getCellInput());
    popOrDismissTop(true);
}

void ReviewTableViewCell_contactSelect::presentSelectContactVC()
{
    // Without edit rights the tap still works, but leads to a list of the chosen contacts instead
    // of a picker.
    if (!canEdit()) {
        std::vector<std::string> ids = groupScope_;
        ids.insert(ids.end(), userScope_.begin(), userScope_.end());
        ids.insert(ids.end(), departmentList_.begin(), departmentList_.end());
        auto list = std::make_shared<ReviewContactListVC>();
        list->setContactList(ContactBook::fromIds(ids));
        list->setTitle(title());
        openViewController(list);
        return;
    }
    std::weak_ptr<ReviewTableViewCell_contactSelect> weak
        = std::static_pointer_cast<ReviewTableViewCell_contactSelect>(sharedFromThis());
    // The branch goes by the field type, not by the C++ class of the row.
    if (cellType() == ReviewFieldType::DepartmentSelect) {
        auto picker = makeDepartmentPicker(true, [weak](const Contact::List& chosen) {
            std::vector<std::string> ids;
            for (const auto& contact : chosen)
                if (contact)
                    ids.push_back(contact->cid());
            if (auto cell = weak.lock())
                cell->pickDepartments(std::move(ids));
        });
        picker->setTitle(ReviewTableViewCell_departmentSelect::kPickerTitle);
        // The picker's flag has the opposite sense: it asks for single choice, so the row's flag
        // is negated.
        picker->setBSingleSel(!allowSelectMultiple_);
        openViewController(picker);
        return;
    }
    // The three lists go in separately, so the picker starts with the present choice, and its
    // answer comes back split the same way.
    auto picker = QZContactBookViewController::createWithSelectedIdsForGroupSelected(userScope_, departmentList_, groupScope_);
    picker->setTitle(title());
    picker->setSelGroup(allowSelectGroup());
    if (allowSelectGroup())
        picker->setNeedFavorite(true);
    picker->setSelMulti(allowSelectMultiple_);
    picker->setSelectMode(0);
    picker->setComplectoinBlock([weak](const std::vector<std::string>& users, const std::vector<std::string>& departments,
                                    const std::vector<std::string>& groups) {
        if (auto cell = weak.lock())
            cell->pickContacts(users, departments, groups);
    });
    // This picker is pushed, so a row whose screen has no navigation controller opens nothing.
    auto screen = viewControllerOfView(*this);
    if (screen && screen->navigationController())
        screen->navigationController()->pushViewController(picker, true);
}

void ReviewTableViewCell_org::setDict(const Json& field)
{
    ReviewTableViewCell_contactSelect::setDict(field);
    // Must follow the base call, which sets the flag from selectType and would otherwise overwrite
    // it.
    allowSelectMultiple_ = true;
}

void ReviewTableViewCell_scopeList::renderUI()
{
    ReviewTableViewCell_contactSelect::renderUI();
    auto label = titleLabel();
    // Restyles what the base class has just put in the label, keeping its font and colour for the
    // part outside the brackets.
    label->setAttributedText(changeNSString(label->text(), label->font(), label->textColor()));
}

platform::AttributedString ReviewTableViewCell_scopeList::changeNSString(const std::string& title,
    const platform::Font& font, platform::Color color)
{
    std::string text = title;
    // Only ASCII brackets count. A title with both is left as it is, so running this on its own
    // result adds no second note.
    if (text.find('(') == std::string::npos || text.find(')') == std::string::npos)
        text += kNote;
    platform::TextAttributes plain { font, color };
    platform::AttributedString styled(text, plain);
    auto open = text.find('(');
    auto close = text.find(')');
    // With the brackets in reverse order, as in ")(", no note is added and nothing turns grey.
    if (open != std::string::npos && close != std::string::npos && close > open) {
        // find gives byte offsets, but attributes are set in UTF-16 units. In "抄送(x)" the bracket
        // is at byte 6 and unit 2, so start is 2 and length 3.
        auto start = platform::utf16Length(std::string_view(text).substr(0, open));
        auto length = platform::utf16Length(std::string_view(text).substr(open, close - open + 1));
        styled.setAttributes(start, length, { platform::Font::systemFont(14), platform::Color::rgb(197, 197, 197) });
    }
    return styled;
}
