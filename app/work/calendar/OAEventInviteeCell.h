#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "work/calendar/OAEventTableViewCell.h"

class Contact;

namespace platform {
class Button;
class Label;
}

// Who is invited to the event: in the form the names of the departments,
// groups and people picked, with a button to their free times; in view mode
// how many have accepted. Main thread.
class OAEventInviteeCell : public OAEventTableViewCell {
public:
    using ContactList = std::vector<std::shared_ptr<Contact>>;
    static constexpr double kHeightWithSuggestion = 90;

    static std::shared_ptr<OAEventInviteeCell> create();

    // "全公司、销售部、张三": departments (the whole company as 全公司),
    // then groups, then people, absent entries skipped; built in one pass
    // however long the lists are.
    static std::string inviteeNames(const ContactList& users, const ContactList& groups, const ContactList& departments);
    // The names, or the hint without the free-time button when there are
    // none.
    void showTitleWithUsers(const ContactList& users, const ContactList& groups, const ContactList& departments);
    // "%ld人接受(共%ld人)".
    void showTitleWithAcceptedUserCount(long long accepted, long long total);
    void setTitle(const std::string& title);

    std::function<void()> showSuggestedTimeBlock;

    double eventCellHeight() const override;
    void prepareForReuse() override;
    void layoutSubviews() override;
    const std::shared_ptr<platform::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::Label>& inviteeNameLabel() const { return inviteeNameLabel_; }
    const std::shared_ptr<platform::Label>& hintLabel() const { return hintLabel_; }
    const std::shared_ptr<platform::Button>& suggestionView() const { return suggestionView_; }

private:
    OAEventInviteeCell();
    void showSuggestion(bool shown);

    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Label> inviteeNameLabel_;
    std::shared_ptr<platform::Label> hintLabel_;
    std::shared_ptr<platform::Button> suggestionView_;
};
