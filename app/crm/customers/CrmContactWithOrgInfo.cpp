/*
 * Extends a contact's form with what a business card adds: the card picture and a row that ties
 * the contact to a customer. The controller's search stores the similar customers, and the next
 * call of fields() turns them into rows, choosing by their number, the contact's present customer
 * and the user's rights on it.
 */
#include "crm/customers/CrmContactWithOrgInfo.h"

#include <algorithm>

#include "crm/customers/CrmCustomer.h"

namespace {

using namespace gnform;

GNValue cellRow(const char* cell)
{
    GNFieldDict row;
    row[kCell] = GNValue::text(cell);
    return GNValue::dictionary(std::move(row));
}

} // namespace

void CrmContactWithOrgInfo::copy(const CrmBaseModel& other)
{
    CrmContact::copy(other);
    const auto* from = dynamic_cast<const CrmContactWithOrgInfo*>(&other);
    // Another kind of contact has only the shared fields to give; the card texts here stay as they
    // are.
    if (!from)
        return;
    organization_ = from->organization_;
    fax_ = from->fax_;
    url_ = from->url_;
    zipcode_ = from->zipcode_;
}

const GNFieldTable& CrmContactWithOrgInfo::classFieldTable()
{
    using K = GNPropertyKind;
    static const GNFieldTable table("CrmContactWithOrgInfo", &CrmContact::classFieldTable(), [](GNFieldTable& t) {
        auto text = [&t](const char* key, std::string CrmContactWithOrgInfo::*member) {
            t.add<CrmContactWithOrgInfo>(key, K::Text,
                [member](const CrmContactWithOrgInfo& c) { return GNValue::text(c.*member); },
                [member](CrmContactWithOrgInfo& c, const GNValue& v) {
                    c.*member = v.isText() ? v.asText() : (v.isNothing() ? std::string() : v.textForm());
                });
        };
        text("organization", &CrmContactWithOrgInfo::organization_);
        text("fax", &CrmContactWithOrgInfo::fax_);
        text("url", &CrmContactWithOrgInfo::url_);
        text("zipcode", &CrmContactWithOrgInfo::zipcode_);
        // It has a reader and no writer, as fields() does the counting.
        t.add<CrmContactWithOrgInfo>("likeCustomerNum", K::Integer,
            [](const CrmContactWithOrgInfo& c) { return GNValue::integer(c.likeCustomerNum_); });
    });
    return table;
}

const GNFieldTable& CrmContactWithOrgInfo::fieldTable() const
{
    return classFieldTable();
}

std::optional<GNValue::List> CrmContactWithOrgInfo::fields() const
{
    GNValue::List rows = CrmContact::fields().value_or(GNValue::List {});
    if (cardImage()) {
        GNFieldDict card;
        card[kKey] = GNValue::text("cardImage");
        card[kTitle] = GNValue::text("名片");
        card[kType] = GNValue::text(kTypeImage);
        card[kReadOnly] = GNValue::boolean(true);
        card[kHeader] = GNValue::text("");
        rows.insert(rows.end() - (rows.empty() ? 0 : 1), GNValue::dictionary(std::move(card)));
    }
    // Searched only after the picture row went in, since an insert invalidates iterators. Without
    // an answered search the form ends here, picture included.
    auto at = std::find_if(rows.begin(), rows.end(), [](const GNValue& row) { return row[kKey].textForm() == "customerName"; });
    if (at == rows.end() || !likeCustomers_)
        return rows;
    // The form picks the one match itself; `customer` is the record's own
    // state that its editor reads back.
    auto& self = const_cast<CrmContactWithOrgInfo&>(*this);
    // Counted before the choose row is built, because that row is keyed to this number.
    likeCustomerNum_ = static_cast<std::int64_t>(likeCustomers_->size());
    if (likeCustomers_->size() == 1 && !customer())
        self.setCustomer(likeCustomers_->front());
    if (likeCustomers_->size() >= 2 && !customer()) {
        GNFieldDict choose;
        choose[kKey] = GNValue::text("likeCustomerNum");
        choose[kCell] = GNValue::text("CrmContactChooseCustomerCell");
        choose[kAction] = GNValue::text("chooseCustomer");
        choose[kHeader] = GNValue::text("");
        *at = GNValue::dictionary(std::move(choose));
        return rows;
    }
    if (likeCustomers_->empty() && !customer()) {
        // The customer row is changed before the insert, which may move the rows and leave `at`
        // dangling.
        at->set(kTitleUp, GNValue::boolean(false));
        rows.insert(at + 1, cellRow("CrmContactAddCustomerCell"));
        return rows;
    }
    const auto& c = customer();
    // All four values must be equal to need no update row. An empty card value counts too: a card
    // without a fax differs from a customer that has one.
    if (!c || (c->fax() == fax_ && c->address() == address() && c->zipcode() == zipcode_ && c->url() == url_))
        return rows;
    if (c->hasAuthorization(CrmCustomer::kEditCode)) {
        at->set(kTitleUp, GNValue::boolean(false));
        rows.insert(at + 1, cellRow("CrmContactUpdateCustomerCell"));
    }
    return rows;
}
