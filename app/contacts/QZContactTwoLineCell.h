#pragma once
#include "contacts/QZContactTableViewCell.h"

// The contact books' row of a person: the name with the job title under it,
// and the marker of the listed department's manager. A person without a job
// title gets a one-line look, name and badge centred.
class QZContactTwoLineCell : public QZContactTableViewCell {
public:
    static constexpr const char* kInterfaceName = "QZContactTwoLineCell";
    static constexpr const char* kManagerText = "主管";

    QZContactTwoLineCell();

    void setUser(const std::shared_ptr<Contact>& contact) override;
    void enableManagerMode(bool on) override;
    void layoutSubviews() override;

    std::shared_ptr<platform::Label> managerLabel() const { return managerLabel_; }
    float originNameYPos() const { return originNameYPos_; }
    float originStatusYPos() const { return originStatusYPos_; }

private:
    std::shared_ptr<platform::Label> managerLabel_;
    float originNameYPos_ = 0;
    float originStatusYPos_ = 0;
};
