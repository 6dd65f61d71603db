#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Json.h"

// One expense item: a big expense category node carrying the item's amount and
// its one small category with the filled fields. Built once from a dictionary
// ("items" stands in for an empty "children" at both levels), then read; a
// changed item is replaced, never edited.
class QZSingleReimItem {
public:
    explicit QZSingleReimItem(const Json& dict);
    explicit QZSingleReimItem(Json&& dict);
    ~QZSingleReimItem();
    QZSingleReimItem(const QZSingleReimItem& other);
    QZSingleReimItem& operator=(const QZSingleReimItem& other);

    // One item per small category entry of a stored claim's big category
    // entry, each with the small entry's own amount (the big entry's when it
    // has none).
    static std::vector<std::shared_ptr<QZSingleReimItem>> instancesFromMultiItemsDictionary(const Json& entry);

    const Json& dict() const { return *dict_; }
    void setDict(const Json& dict);

    std::string category0ID() const;
    std::string category0Name() const;
    // "amount" as a number, 0 when it is none. Screens show amountText().
    double amount() const;
    // "amount" as the server wrote it ("120.00", "12.5"); "0" when missing.
    std::string amountText() const;
    // The small category node, absent when there is none.
    Json category1Dict() const;
    std::string category1ID() const;
    std::string category1Name() const;
    // The first field of type "attachment" ("images") holds a value.
    bool hasAttachments() const;
    bool hasImages() const;
    // The value of the first field named "报销说明".
    std::string desc() const;
    // The value of the first "date", "time" or "datetime" field (ms since 1970).
    std::string dateText() const;

    // "amount" in fen, read once when the item is made: totals and saves
    // read it again and again.
    std::int64_t amountFen() const { return amountFen_; }

    // Where the parts a save sends sit in the item's own dictionary, found
    // on first use and kept (the dictionary stays as it is until replaced
    // whole). A screen that saves asks for them when it loads its items,
    // while they are fresh in memory; one that only shows them never does.
    struct FieldParts {
        const Json* field = nullptr;
        const Json* id = nullptr;
        const Json* type = nullptr;
        const Json* value = nullptr;
        // The value when it is a text holding a JSON array or object, read
        // into that (a save sends it as such); null for any other value.
        const Json* valueFromText = nullptr;
    };
    // The small category's "id", null when it has none.
    const Json* smallCategoryId() const;
    // The filled fields that are objects, in order: the small category's
    // "children", or the "children" of their first element when that holds
    // the fields.
    const std::vector<FieldParts>& fieldParts() const;

private:
    void readContent();
    void readParts() const;

    std::unique_ptr<Json> dict_;
    std::int64_t amountFen_ = 0;
    mutable bool partsRead_ = false;
    // The values read from JSON text, one entry per field part (null where
    // none); none at all when no field holds one.
    mutable std::unique_ptr<Json> valuesFromText_;
    mutable const Json* smallId_ = nullptr;
    mutable std::vector<FieldParts> fieldParts_;
};

// --- Amount texts ---
// The claim row's amount: a trailing ".00", else a trailing ".0", removed
// ("120.00" → "120", "120.50" stays). Works on the text alone.
std::string claimAmountText(std::string_view amount);
// The amount with exactly two decimals, rounded half up on its digits
// ("12.5" → "12.50", "0.125" → "0.13", "-3" → "-3.00"); a text that is no
// plain decimal number reads as "0.00". Never goes through a float.
std::string amountTextWithTwoDecimals(std::string_view amount);
