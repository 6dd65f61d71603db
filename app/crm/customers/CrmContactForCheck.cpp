/*
 * Builds the record behind the card check form from what a recognition read, and lists that form's
 * rows. The same length limits cut the texts on the way in and are written into the rows, so the
 * two have to stay in step. One flag decides which form the record shows: while it is set the rows
 * come from here, and a copy made for creating a contact has it cleared and falls back to the base
 * class's form.
 */
#include "crm/customers/CrmContactForCheck.h"

#include "platform/foundation/Utf16.h"

namespace {

using namespace gnform;

// A text at the limit passes whole: with a limit of 30, one of 30 units comes back unchanged and
// one of 31 is cut.
std::string clamped(const std::string& text, std::size_t limit)
{
    return platform::utf16Length(text) <= limit ? text : platform::utf16Substr(text, 0, limit);
}

// A maxLength of 0 means no limit: the row then gets neither the length entry nor the title-up
// entry that goes with it, as the card image row does.
GNValue row(const std::string& key, const char* title, const char* type, std::int64_t maxLength, bool header)
{
    GNFieldDict field;
    field[kKey] = GNValue::text(key);
    field[kTitle] = GNValue::text(title);
    field[kType] = GNValue::text(type);
    if (maxLength > 0) {
        field[kMaxLength] = GNValue::integer(maxLength);
        field[kTitleUp] = GNValue::boolean(true);
    }
    if (header)
        field[kHeader] = GNValue::text("");
    return GNValue::dictionary(std::move(field));
}

} // namespace

std::shared_ptr<CrmContactForCheck> CrmContactForCheck::fromCard(const Card& card)
{
    auto record = std::make_shared<CrmContactForCheck>();
    record->setContactName(clamped(card.name, kNameLimit));
    record->setDepartment(clamped(card.department, kNameLimit));
    record->setDuty(clamped(card.duty, kNameLimit));
    // Each number is cut on its own and their order is kept; how many there are is not limited
    // here.
    std::vector<std::string> phones;
    for (const auto& phone : card.phones)
        phones.push_back(clamped(phone, kPhoneLimit));
    record->setContactPhones(std::move(phones));
    record->setEmail(clamped(card.email, kCompanyLimit));
    record->setAddress(clamped(card.address, kAddressLimit));
    record->setRemark(clamped(card.remark, kRemarkLimit));
    record->setOrganization(clamped(card.organization, kCompanyLimit));
    record->setFax(clamped(card.fax, kCompanyLimit));
    record->setUrl(clamped(card.url, kCompanyLimit));
    record->setZipcode(clamped(card.zipcode, kAddressLimit));
    return record;
}

std::shared_ptr<CrmContactForCheck> CrmContactForCheck::contactForCreate() const
{
    auto copied = std::static_pointer_cast<CrmContactForCheck>(copyWithZone());
    // The constructor sets the flag and copy() carries it over, so without this line the new
    // contact would still show the check form. This record keeps its own flag and stays usable on
    // the check screen.
    copied->isForCheck_ = false;
    return copied;
}

// A source of another class has no flag to give, so the record then keeps the one it had.
void CrmContactForCheck::copy(const CrmBaseModel& other)
{
    CrmContactWithOrgInfo::copy(other);
    if (const auto* from = dynamic_cast<const CrmContactForCheck*>(&other))
        isForCheck_ = from->isForCheck_;
}

std::optional<GNValue::List> CrmContactForCheck::fields() const
{
    if (!isForCheck_)
        return CrmContactWithOrgInfo::fields();
    GNValue::List rows;
    GNValue name = row("contactName", "姓名", kTypeLongText, kNameLimit, false);
    name.set(kPlaceholder, GNValue::text("必填"));
    rows.push_back(std::move(name));
    rows.push_back(row("department", "部门", kTypeLongText, kNameLimit, true));
    rows.push_back(row("duty", "职位", kTypeLongText, kNameLimit, false));
    // Has to run before the loop, which makes one row for each phone in the list as this call
    // leaves it.
    keepOneEmptyPhone();
    for (std::size_t i = 0; i < contactPhones().size(); ++i) {
        // The index in the key ties a row to its place in the list: two phones give the prefix
        // followed by 0 and by 1.
        GNValue phone = row(std::string(kPhoneKeyPrefix) + std::to_string(i), "电话", kTypePhone, kPhoneLimit, false);
        phone.set(kPlaceholder, GNValue::text("添加新电话"));
        phone.set(kAction, GNValue::text("phoneChanged:"));
        rows.push_back(std::move(phone));
    }
    rows.push_back(row("organization", "公司名称", kTypeLongText, kCompanyLimit, false));
    rows.push_back(row("fax", "传真", kTypeLongText, kCompanyLimit, false));
    rows.push_back(row("address", "联系地址", kTypeLongText, kAddressLimit, false));
    rows.push_back(row("url", "公司网址", kTypeLongText, kCompanyLimit, false));
    rows.push_back(row("email", "邮箱", kTypeLongText, kCompanyLimit, false));
    rows.push_back(row("zipcode", "邮编", kTypeLongText, kAddressLimit, false));
    GNValue card = row("cardImage", "名片", kTypeImage, 0, true);
    card.set(kReadOnly, GNValue::boolean(true));
    rows.push_back(std::move(card));
    rows.push_back(row("remark", "备注", kTypeLongText, kRemarkLimit, true));
    return rows;
}
