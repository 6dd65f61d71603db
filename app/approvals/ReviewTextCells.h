#pragma once
#include "approvals/ReviewTableViewCell.h"

namespace platform {
class Button;
class TextField;
}

// The fields that take or show text: the text area (and its aliases "text"
// and "string"), the privacy row of a read-only form, the web link, the
// static explanation, the number and the money amount.

// Multi-line text that grows with what is typed; a tap anywhere on the row
// puts the caret in.
class ReviewTableViewCell_textarea : public ReviewTableViewCell {
public:
    bool showMultipleLineText() const override { return true; }
    void setDict(const Json& field) override;
    void renderUI() override;
    double contentHeight() override;
    void layoutSubviews() override;
    void didTapCell();
    void textViewDidChange(platform::TextView&) override;

    std::shared_ptr<platform::Button> firstResponderButton() const { return firstResponderButton_; }

protected:
    void setUp() override;
    double neededTextHeight() const;

private:
    void remeasure();
    bool needAdjustHeight_ = false;
    std::shared_ptr<platform::Button> firstResponderButton_;
};

class ReviewTableViewCell_text : public ReviewTableViewCell_textarea { };
class ReviewTableViewCell_string : public ReviewTableViewCell_textarea { };

// A read-only row whose value the server withholds.
class ReviewTableViewCell_reasonHidden : public ReviewTableViewCell_textarea {
public:
    static constexpr const char* kPrivacyText = "    因个人隐私，隐藏不可见";
    void setCanEdit(bool) override;
    void setDict(const Json& field) override;
    Json getCellInput() override;

protected:
    void setUp() override;
};

// A web link: read-only forms show it as a link that opens in the browser,
// but only http and https addresses; anything else stays plain text.
class ReviewTableViewCell_url : public ReviewTableViewCell_textarea {
public:
    void setDict(const Json& field) override;
    void layoutSubviews() override;
    // What a tap opened (nothing for a text that is no web address).
    std::optional<std::string> openURL();
    std::shared_ptr<platform::Button> clickArea() const { return clickArea_; }

protected:
    void setUp() override;

private:
    std::shared_ptr<platform::Button> clickArea_;
};

// Static text for the reader of the form: never required, never edited.
class ReviewTableViewCell_textView : public ReviewTableViewCell {
public:
    void setCanEdit(bool) override;
    bool isRequired() const override { return false; }
    void setDict(const Json& field) override;
    Json getCellInput() override;
    std::string validateCell() override { return {}; }
    double contentHeight() override;
    void layoutSubviews() override;
    std::shared_ptr<platform::Label> explanationLabel() const { return label_; }

protected:
    void setUp() override;

private:
    std::shared_ptr<platform::Label> label_;
};

// A decimal number, checked at every keystroke against "DecimalsLimited".
class ReviewTableViewCell_number : public ReviewTableViewCell {
public:
    void renderUI() override;
    bool textFieldShouldChangeCharacters(platform::TextField&, platform::TextRange range,
        const std::string& replacement) override;

protected:
    void setUp() override;
};

// Money typed as digits and shown in capital numerals.
class ReviewTableViewCell_amount : public ReviewTableViewCell {
public:
    void renderUI() override;
    void layoutSubviews() override;
    bool textFieldShouldChangeCharacters(platform::TextField&, platform::TextRange range,
        const std::string& replacement) override;
    void textFieldDidChanged() override;
    void updateNumberWithString(const std::string& text);
    std::shared_ptr<platform::TextField> displayTextField() const { return displayTextField_; }

protected:
    void setUp() override;

private:
    std::shared_ptr<platform::TextField> displayTextField_;
};

// The text a change of the range to the replacement makes of the text; the
// range is in UTF-16 units, as the text inputs count.
std::string reviewTextAfterChange(const std::string& text, platform::TextRange range, const std::string& replacement);
