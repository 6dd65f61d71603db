/*
 * Declares a table cell that shows a visibility code and an optional check mark. Fill it with
 * setPrivacyType or setInfoWithMarkName before asking for fittingHeight, because the height is
 * measured from the text it holds at that moment.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace platform {
class ImageView;
class Label;
}

// A visibility row: title, explanation and picture for codes 0, 1 and 2.
class KVDProjectPrivacyTypeCell : public platform::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KVDProjectPrivacyTypeCell";
    KVDProjectPrivacyTypeCell();
    void setPrivacyType(std::int64_t code);
    std::int64_t privacyType() const { return privacyType_; }
    // Leaves privacyType_ alone, so the stored code need not describe what is shown after a direct
    // call.
    void setInfoWithMarkName(const std::string& title, const std::string& description, const std::string& imageName);
    void setChecked(bool on);
    bool isChecked() const;
    const std::shared_ptr<platform::Label>& projectPrivacyLabel() const { return projectPrivacyLabel_; }
    const std::shared_ptr<platform::Label>& projectPrivacyDescription() const { return projectPrivacyDescription_; }
    const std::shared_ptr<platform::ImageView>& markImage() const { return markImage_; }
    // The row's height at a width: the explanation wraps.
    double fittingHeight(double width) const;
    // Uses the cell's real width, so the result fits the row only if fittingHeight was asked with
    // that same width.
    void layoutSubviews() override;

private:
    // -1 until a code is set, which is none of the codes with a row.
    std::int64_t privacyType_ = -1;
    std::shared_ptr<platform::Label> projectPrivacyLabel_;
    std::shared_ptr<platform::Label> projectPrivacyDescription_;
    std::shared_ptr<platform::ImageView> markImage_;
    std::shared_ptr<platform::ImageView> selectedImage_;
};
