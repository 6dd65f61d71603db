#pragma once
#include <cstdint>
#include <string>

#include "approvals/ReviewFieldType.h"
#include "platform/foundation/Json.h"

// Turns the values of a filled form's cells into the body that creates or
// updates an approval: {"id", "properties", "children"}.
//
// A field's text is sent as text: only the kinds whose values are JSON by
// design (time range, period, attachment, sub-form) have their text read as
// JSON, so a text field holding "[1]" stays the text "[1]". The older rule,
// which parsed any text that reads as a JSON object or array, stays behind
// `parseJsonTextOfAnyField`, off.
//
// A field without a value (an untouched date, select or radio, an emptied
// text) is left out of "properties", never sent as "".
class ReviewFormPacker {
public:
    struct Options {
        bool parseJsonTextOfAnyField = false;
    };

    explicit ReviewFormPacker(Options options);
    ReviewFormPacker() : ReviewFormPacker(Options {}) { }

    // One cell's value (absent for none). A period passes its total in half
    // units and its accuracy besides.
    void pack(const std::string& fieldId, ReviewFieldType type, const Json& value);
    void packPeriod(const std::string& fieldId, const Json& value, std::int64_t totalHalfUnits, bool hourMode);

    const Json& properties() const { return properties_; }
    const Json& children() const { return children_; }
    // The finished body with the form id.
    Json body(const std::string& formId) const;
    // The same, taking the packed values out (the packer is empty after).
    Json takeBody(const std::string& formId);

    // Whether this kind's text value is JSON by design.
    static bool holdsJsonText(ReviewFieldType type);
    // A non-empty container as its JSON text, an empty one and an absent
    // value as "", a text as it is, a number as its decimal text.
    static std::string convertObj2String(const Json& value);

private:
    Options options_;
    Json properties_;
    Json children_;
};
