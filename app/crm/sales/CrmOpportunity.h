#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "crm/foundation/CrmBaseModel.h"
#include "platform/foundation/Json.h"

class CrmCustomer;

// A sales opportunity: a deal in progress with one customer. Built from the
// opportunity object of a reply, or from a row of the local opportunity table
// whose columns carry the same names; gives back the body of a create or an
// update and describes the opportunity editor as a form.
//
// The stage and level names come from the opportunity dictionary ("progress"
// stages {"id", "name", "percentage"}, "level" entries {"id", "name"}),
// kept in the CRM cache per user and environment and loaded without waiting:
// until it has arrived the names read as for an unknown id.
class CrmOpportunity : public CrmBaseModel {
public:
    // An opportunity with no values (what reading JSON starts from).
    CrmOpportunity() = default;
    // Reads the object (initWithDictionary); anything but an object gives an
    // empty opportunity.
    explicit CrmOpportunity(const Json& dict);
    // A new opportunity: amount 1, closing now, the dictionary's first level
    // and first stage.
    static std::shared_ptr<CrmOpportunity> createNew();

    // The operations, custom fields and "ownerInfo/fullname" first; then
    // "id" (as delivered), "name", the customer from "customerId" ("0" when
    // missing) and "customerName", "expectedAmount" (0 when missing),
    // "expectedTime" (milliseconds; kept only above 0), "progress", "level",
    // "description" (the remark) and "owner".
    void initWithDictionary(const Json& dict) override;
    // The body of a create or an update, exactly its seven keys.
    Json toSearchDic() const;
    Json toSearchParam(CrmParamFailure* = nullptr) const override { return toSearchDic(); }
    // Copies over a new record's dictionary defaults: a record without
    // level or stage gets the first ones.
    void copy(const CrmBaseModel& other) override;

    // --- GNForm ---
    const GNFieldTable& fieldTable() const override;
    static const GNFieldTable& classFieldTable();
    // 0 without an id, 1 with one and "OPPORTUNITY_EDIT", 2 otherwise.
    std::int64_t formStyle() const override;
    std::optional<GNValue::List> fields() const override;
    // Inserts the option row of "progress" or "level" at `index`.
    void addOption(GNValue::List& fields, const std::string& key, const std::string& name,
        const std::optional<std::string>& header, std::size_t index) const;

    // --- The opportunity dictionary ---
    // The dictionary: on the main thread, the first call (and the first after
    // a sign-in) reads the CRM cache and, when it holds none, asks
    // "opportunity/dict" without waiting; what is loaded so far is returned
    // ({} until then). Other threads get what is loaded.
    static Json dic();
    // Forgets the loaded dictionary and loads the signed-in user's.
    static void reloadDic();
    // Whether the request for the dictionary is under way.
    static bool isLoadingDic();
    // Forgets the dictionary; the next dic() loads again.
    static void resetDic();
    // Names by id from what is loaded; they never start a load (rows are
    // named while stored and drawn).
    static std::string progressNameForProgress(std::optional<std::int64_t> progress);
    static std::string progressFullNameForProgress(std::optional<std::int64_t> progress);
    static std::optional<std::int64_t> progressPercentForProgress(std::optional<std::int64_t> progress);
    static std::string levelNameForLevel(std::optional<std::int64_t> level);

    // --- Fields ---
    std::optional<std::int64_t> opportunityId() const;
    void setOpportunityId(std::optional<std::int64_t> v);
    const Json& opportunityIdValue() const { return opportunityId_; }
    const std::string& name() const { return name_; }
    void setName(std::string v) { name_ = std::move(v); }

    const std::shared_ptr<CrmCustomer>& customer() const { return customer_; }
    void setCustomer(std::shared_ptr<CrmCustomer> v) { customer_ = std::move(v); }
    // The customer's id; nothing without a customer or when it has no id.
    std::optional<std::int64_t> customerId() const;
    std::string customerName() const;

    double expectedAmount() const { return expectedAmount_; }
    void setExpectedAmount(double v) { expectedAmount_ = v; }
    // Expected closing date, seconds since 1970.
    const std::optional<double>& expectedTime() const { return expectedTime_; }
    void setExpectedTime(std::optional<double> v) { expectedTime_ = v; }

    // The level's and the sales stage's ids; an absent value changes
    // nothing.
    const std::optional<std::int64_t>& level() const { return level_; }
    void setLevel(std::optional<std::int64_t> v);
    const std::optional<std::int64_t>& progress() const { return progress_; }
    void setProgress(std::optional<std::int64_t> v);
    // The dictionary's names of the stage and level. While the dictionary
    // does not know the stage, a name set by the store's row stands in.
    std::string progressName() const;
    void setProgressName(std::string v) { progressName_ = std::move(v); }
    std::string progressFullName() const { return progressFullNameForProgress(progress_); }
    std::optional<std::int64_t> progressPercent() const { return progressPercentForProgress(progress_); }
    std::string levelName() const { return levelNameForLevel(level_); }

    const std::string& remark() const { return remark_; }
    void setRemark(std::string v) { remark_ = std::move(v); }
    std::optional<std::int64_t> ownerId() const;
    const Json& ownerIdValue() const { return ownerId_; }
    const std::string& ownerName() const { return ownerName_; }
    void setOwnerName(std::string v) { ownerName_ = std::move(v); }

    static constexpr const char* kOppDicKey = "oppDicKey";
    static constexpr const char* kDictionaryApi = "opportunity/dict";
    static constexpr const char* kEditCode = "OPPORTUNITY_EDIT";
    static constexpr const char* kNoStage = "无";

protected:
    std::shared_ptr<CrmBaseModel> makeEmpty() const override;

private:
    Json opportunityId_;
    std::string name_;
    std::shared_ptr<CrmCustomer> customer_;
    double expectedAmount_ = 0;
    std::optional<double> expectedTime_;
    std::optional<std::int64_t> level_;
    std::optional<std::int64_t> progress_;
    std::string progressName_;
    std::string remark_;
    Json ownerId_;
    std::string ownerName_;
};
