#pragma once
#include <memory>
#include <string>

#include "work/calendar/OAEventTableViewCell.h"

namespace platform {
class Label;
class TextView;
}

// What the event is about: a text of any length with a placeholder while it
// is empty; in view mode as tall as its text. Main thread.
class OAEventContentCell : public OAEventTableViewCell {
public:
    static constexpr double kFormHeight = 100;

    static std::shared_ptr<OAEventContentCell> create();
    ~OAEventContentCell() override;

    void setContent(const std::string& content);
    // The text as typed so far.
    const std::string& content() const;

    double eventCellHeight() const override;
    void layoutSubviews() override;
    const std::shared_ptr<platform::TextView>& contentTextView() const { return contentTextView_; }
    const std::shared_ptr<platform::Label>& hintTextLabel() const { return hintTextLabel_; }

private:
    OAEventContentCell();
    void updateHintLabelStatus();

    std::shared_ptr<platform::TextView> contentTextView_;
    std::shared_ptr<platform::Label> hintTextLabel_;
    std::shared_ptr<platform::TextViewDelegate> editing_;
};
