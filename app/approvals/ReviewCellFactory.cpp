// The cell of each field type, by type name: the registry behind
// ReviewTableViewCell::cellWithDict.
#include <map>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/JsonAccess.h"
#include "approvals/ReviewChoiceCells.h"
#include "approvals/ReviewContactCells.h"
#include "approvals/ReviewDateCells.h"
#include "approvals/ReviewFieldRules.h"
#include "approvals/ReviewItemListCells.h"
#include "approvals/ReviewRangeCells.h"
#include "approvals/ReviewReimburseCell.h"
#include "approvals/ReviewSubformCells.h"
#include "approvals/ReviewTableViewCell.h"
#include "approvals/ReviewTextCells.h"

namespace {

// Built once, on the first call, by the lambda that is invoked in place. Being local to the
// function, the map is ready even when it is first needed during static initialisation of another
// source file.
std::map<std::string, ReviewTableViewCell::Maker>& cellClasses()
{
    static std::map<std::string, ReviewTableViewCell::Maker> classes = [] {
        std::map<std::string, ReviewTableViewCell::Maker> built;
        // Keys are matched exactly, case included: "timeRange" finds its cell, "timerange" would
        // end in the fallback of cellWithDict. Each maker creates a new cell on every call, so no
        // cell is shared between fields.
        built["text"] = [] { return makeReviewCell<ReviewTableViewCell_text>(); };
        built["textView"] = [] { return makeReviewCell<ReviewTableViewCell_textView>(); };
        built["string"] = [] { return makeReviewCell<ReviewTableViewCell_string>(); };
        built["number"] = [] { return makeReviewCell<ReviewTableViewCell_number>(); };
        built["date"] = [] { return makeReviewCell<ReviewTableViewCell_date>(); };
        built["time"] = [] { return makeReviewCell<ReviewTableViewCell_time>(); };
        built["datetime"] = [] { return makeReviewCell<ReviewTableViewCell_datetime>(); };
        built["halfDay"] = [] { return makeReviewCell<ReviewTableViewCell_halfDay>(); };
        built["timeRange"] = [] { return makeReviewCell<ReviewTableViewCell_timeRange>(); };
        built["period"] = [] { return makeReviewCell<ReviewTableViewCell_period>(); };
        built["textarea"] = [] { return makeReviewCell<ReviewTableViewCell_textarea>(); };
        built["reasonHidden"] = [] { return makeReviewCell<ReviewTableViewCell_reasonHidden>(); };
        built["select"] = [] { return makeReviewCell<ReviewTableViewCell_select>(); };
        built["list"] = [] { return makeReviewCell<ReviewTableViewCell_list>(); };
        built["checkbox"] = [] { return makeReviewCell<ReviewTableViewCell_checkbox>(); };
        built["radio"] = [] { return makeReviewCell<ReviewTableViewCell_radio>(); };
        built["amount"] = [] { return makeReviewCell<ReviewTableViewCell_amount>(); };
        built["url"] = [] { return makeReviewCell<ReviewTableViewCell_url>(); };
        built["contactSelect"] = [] { return makeReviewCell<ReviewTableViewCell_contactSelect>(); };
        built["departmentSelect"] = [] { return makeReviewCell<ReviewTableViewCell_departmentSelect>(); };
        built["org"] = [] { return makeReviewCell<ReviewTableViewCell_org>(); };
        built["scopeList"] = [] { return makeReviewCell<ReviewTableViewCell_scopeList>(); };
        built["img"] = [] { return makeReviewCell<ReviewTableViewCell_img>(); };
        built["attachment"] = [] { return makeReviewCell<ReviewTableViewCell_attachment>(); };
        built["subform"] = [] { return makeReviewCell<ReviewTableViewCell_subform>(); };
        built["reimburse"] = [] { return makeReviewCell<ReviewTableViewCell_reimburse>(); };
        return built;
    }();
    return classes;
}

// Cells registered over the built-in ones; taking one away brings the
// built-in cell of the name back.
std::map<std::string, ReviewTableViewCell::Maker>& registeredCellClasses()
{
    static std::map<std::string, ReviewTableViewCell::Maker> classes;
    return classes;
}

} // namespace

// An empty maker removes the registration, and removing a name that was never registered does
// nothing. Registering a name twice keeps the later maker. The change affects cells made
// afterwards; those already built stay as they are.
void ReviewTableViewCell::registerCellClass(const std::string& typeName, Maker maker)
{
    if (maker)
        registeredCellClasses()[typeName] = std::move(maker);
    else
        registeredCellClasses().erase(typeName);
}

// Resolves the field to a type name, then looks that name up among the registered makers and after
// them among the built-in ones. A maker registered for "amount" therefore replaces
// ReviewTableViewCell_amount. The name is worked out from editable as well as from the field, so
// both have to be passed as the row will use them.
std::shared_ptr<ReviewTableViewCell> ReviewTableViewCell::cellWithDict(const Json& field, bool editable)
{
    const std::string typeName = cellTypeValueFromDict(field, editable);
    const auto& registered = registeredCellClasses();
    const auto& classes = cellClasses();
    // Points into one of the maps instead of copying the maker, so that entry must stay in place
    // until the maker has returned.
    const ReviewTableViewCell::Maker* maker = nullptr;
    if (auto over = registered.find(typeName); over != registered.end())
        maker = &over->second;
    else if (auto builtIn = classes.find(typeName); builtIn != classes.end())
        maker = &builtIn->second;
    // An unknown type still yields a cell, so callers need no null check for it. It is the plain
    // base cell and gets an empty object, which keeps the field's own content out of it.
    if (!maker) {
        auto cell = makeReviewCell<ReviewTableViewCell>();
        cell->setCellType(ReviewFieldType::Unknown);
        cell->setCanEdit(editable);
        cell->setDict(Json::object());
        return cell;
    }
    // The result is used without a check, so a registered maker has to return a cell.
    auto cell = (*maker)();
    cell->setReuseIdentifier(cellIdentifierForData(field));
    cell->setCellType(stringToEnum(typeName));
    cell->setCanEdit(editable);
    // The field goes in last, so setDict runs with the type and the editable flag already in
    // place.
    cell->setDict(field);
    return cell;
}
