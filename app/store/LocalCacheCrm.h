#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/Guarded.h"
#include "platform/foundation/Json.h"

class CrmComment;
class CrmPinyinColumn;
class CrmContact;
class CrmCustomer;
class CrmOpportunity;
class SqlDatabase;

// --- Filters of the CRM lists ---
// Screens narrow and order the CRM lists with these structured conditions; the
// store writes only the fixed column names and comparisons below into its
// statements and binds every value, so no text from a screen ever becomes SQL.

enum class CrmCustomerColumn {
    Id, Name, Py, Phone, IsMine, IsJoint, IsSub, OwnerId, OwnerName,
    Status, Source, Category, Level, CreatedAt, UpdatedAt, FollowupAt,
};
enum class CrmOpportunityColumn { Id, Name, CustomerId, ExpectedAmount, ExpectedTime, Progress, ProgressName };

enum class CrmCompare {
    Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual,
    In,        // any of the values; none matches nothing
    Contains,  // the column's text holds the one text value, "%" and "_" taken literally
};

using CrmValue = std::variant<std::int64_t, double, std::string>;

// One test: the column, the comparison and its values (exactly one, except
// for In). A malformed condition makes its query give the empty result.
struct CrmCustomerCondition {
    CrmCustomerColumn column = CrmCustomerColumn::Id;
    CrmCompare compare = CrmCompare::Equal;
    std::vector<CrmValue> values;
};
struct CrmOpportunityCondition {
    CrmOpportunityColumn column = CrmOpportunityColumn::Id;
    CrmCompare compare = CrmCompare::Equal;
    std::vector<CrmValue> values;
};
// Every condition must hold; an empty filter keeps every row.
using CrmCustomerFilter = std::vector<CrmCustomerCondition>;
using CrmOpportunityFilter = std::vector<CrmOpportunityCondition>;

struct CrmCustomerOrder {
    CrmCustomerColumn column = CrmCustomerColumn::Py;
    bool ascending = true;
};

// The CRM customers, contacts, opportunities and follow-ups of the Common
// database: offline copies of the server's records for the CRM lists.
//
// Search modes pick customers by their flags: 1 mine or joint, 2 mine,
// 3 joint, 4 my subordinates', anything else all. Search texts match anywhere
// inside the pinyin or name, literally. Lists of ids give the column id in
// row order. While the database is closed every list is empty, every lookup
// gives nothing and every write does nothing.
class LocalCacheCrm {
public:
    // --- Customers ---
    // Replaces the customer's row (nothing for a customer without id).
    void saveCrmCustomer(const std::shared_ptr<CrmCustomer>& customer);
    // Ids of the customers of the mode whose pinyin holds the text, by pinyin.
    std::vector<std::int64_t> queryCrmCustomerWithPY(const std::string& text, int searchMode);
    std::vector<std::int64_t> queryCrmCustomerWithPY(const std::string& text, int searchMode, const CrmCustomerFilter& filter);
    std::vector<std::int64_t> queryCrmCustomerWithPY(const std::string& text, int searchMode, std::int64_t status);
    // A page of the customers of the mode, by pinyin.
    std::vector<std::shared_ptr<CrmCustomer>> queryCrmCustomerWithLimit(std::int64_t limit, std::int64_t offset, int searchMode);
    std::vector<std::shared_ptr<CrmCustomer>> queryCrmCustomerWithLimit(std::int64_t limit, std::int64_t offset,
        int searchMode, std::int64_t status);
    // A page of the customers of the mode and filter, in the given order (row
    // order when none).
    std::vector<std::shared_ptr<CrmCustomer>> queryCrmCustomerWithLimit(std::int64_t limit, std::int64_t offset,
        int searchMode, const CrmCustomerFilter& filter, const std::optional<CrmCustomerOrder>& orderBy);
    // Customers that pass the filter, of every mode.
    std::int64_t countCrmCustomerWithParam(const CrmCustomerFilter& filter);
    // {"status", "count"} per status of the mode's customers that pass the
    // filter, the largest count first.
    std::vector<Json> queryCrmCustomerStatusDicForSearchMode(int searchMode, const CrmCustomerFilter& filter);
    std::shared_ptr<CrmCustomer> CrmCustomerForCustomerId(std::int64_t customerId);
    void deleteCrmCustomer(std::int64_t customerId);
    void deleteAllCrmCustomer();
    // Only the customers whose subordinates' flag is the value.
    void deleteAllCrmCustomer(std::int64_t isSub);

    // --- Contacts ---
    // Replaces the contact's row (nothing for a contact without id). A contact
    // without customer is stored with customer id -1.
    void saveCrmContact(const std::shared_ptr<CrmContact>& contact);
    std::vector<std::shared_ptr<CrmContact>> queryCrmContactForCustomerId(std::int64_t customerId);
    std::vector<std::shared_ptr<CrmContact>> queryCrmContactWithLimit(std::int64_t limit, std::int64_t offset);
    // Ids of the contacts whose pinyin (name) holds the text, by pinyin;
    // noCustomer keeps only those stored with customer id -1.
    std::vector<std::int64_t> queryCrmContactWithPY(const std::string& text, bool noCustomer);
    std::vector<std::int64_t> queryCrmContactWithName(const std::string& text, bool noCustomer);
    // A page of the contacts with no customer id above 0, by name.
    std::vector<std::shared_ptr<CrmContact>> queryCrmContactNoCustomerWithLimit(std::int64_t limit, std::int64_t offset);
    std::shared_ptr<CrmContact> CrmContactForContactId(std::int64_t contactId);
    void deleteCrmContact(std::int64_t contactId);
    void deleteAllCrmContact();

    // --- Opportunities ---
    // Replaces the opportunity's row (nothing without opportunity or id).
    void insertCrmOpportunity(const std::shared_ptr<CrmOpportunity>& opportunity);
    std::vector<std::shared_ptr<CrmOpportunity>> allCrmOpportunity();
    // The opportunities that pass the filter whose customer is cached and of
    // the search mode.
    std::vector<std::shared_ptr<CrmOpportunity>> queryCrmOpportunityForCondition(const CrmOpportunityFilter& condition,
        int searchMode);
    std::vector<std::shared_ptr<CrmOpportunity>> queryCrmOpportunityForCustomerId(std::int64_t customerId);
    std::shared_ptr<CrmOpportunity> queryCrmOpportunityForOpportunityId(std::int64_t opportunityId);
    // {"progress", "count"} per sales stage of the opportunities that pass
    // the filter, by ascending stage.
    std::vector<Json> countCrmOpportunityProcessByParam(const CrmOpportunityFilter& condition);
    void removeCrmOpportunity(std::int64_t opportunityId);
    void removeAllCrmOpportunity();

    // --- Follow-ups ---
    // The table caches the newest 100 follow-ups of all customers and
    // opportunities together, each as the JSON text it came in.
    // Replaces the follow-up's row (nothing without follow-up or id) with the
    // opportunity id (-1 when none), then trims the table to the newest 100.
    void insertCrmComment(const std::shared_ptr<CrmComment>& comment, const std::string& content,
        std::optional<std::int64_t> opportunityId);
    // A page of the customer's (opportunity's) follow-ups, newest first;
    // rows whose text is no JSON object are skipped.
    std::vector<std::shared_ptr<CrmComment>> queryCrmCommentForCustomerId(std::int64_t customerId, std::int64_t offset,
        std::int64_t limit);
    std::vector<std::shared_ptr<CrmComment>> queryCrmCommentForOpportunityId(std::int64_t opportunityId,
        std::int64_t offset, std::int64_t limit);
    void removeCrmComment(std::int64_t commentId);
    void removeCrmCommentForCustomerId(std::int64_t customerId);
    void removeCrmCommentForOpportunityId(std::int64_t opportunityId);
    void removeAllCrmComment();

    // --- Inside a turn of the Common queue (the caller holds the connection) ---
    std::shared_ptr<CrmCustomer> _customerForCustomerId(std::int64_t customerId, SqlDatabase& db);
    void removeDBWithCustomerId(SqlDatabase& db, std::int64_t customerId);
    void removeDBWithContactId(SqlDatabase& db, std::int64_t contactId);
    void removeCrmOpportunity(std::int64_t opportunityId, SqlDatabase& db);
    // Keeps the newest 100 follow-ups.
    static void removeMoreComment(SqlDatabase& db);

    // The customer condition of a search mode, one of a fixed set of texts.
    static const char* searchParamForSearchMode(int searchMode);

protected:
    LocalCacheCrm();
    ~LocalCacheCrm();
    // At closing: the customers' pinyin held for searches goes.
    void dropCrmPinyinColumn();

private:
    // Behind a pointer, so that this header stays light.
    platform::Guarded<std::unique_ptr<CrmPinyinColumn>> pinyinColumn_;
};
