#pragma once
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "contacts/Contact.h"
#include "platform/ui/ScrollView.h"

namespace platform {
class Label;
}

// The breadcrumb over a department's listing: "通讯录 > 公司 > … > 部门".
// Every segment but the last names a level to go back to; a tap on one hands
// its id to the click block ("0" for the contact book itself). Ids stay the
// texts they are: no id is turned into a number. Main thread only.
class QZDepartPathView : public platform::ScrollView {
public:
    static constexpr const char* kContactBookSegment = "通讯录";
    static constexpr const char* kSeparator = " > ";
    static constexpr const char* kTrailer = "    ";
    static constexpr double kFirstX = 10;

    explicit QZDepartPathView(platform::Rect frame = {});

    // The path from the organisation down to the listed department.
    void buildByDepartPath(const Contact::List& departs);
    const Contact::List& departs() const { return departs_; }
    const std::vector<std::shared_ptr<platform::Label>>& segments() const { return subViews_; }
    // The id a segment goes back to; nothing for a segment that is not tappable.
    std::optional<std::string> segmentId(const platform::Label& label) const;

    void setClickDepartBlock(std::function<void(const std::string& id)> block) { clickDepartBlock_ = std::move(block); }

private:
    void addSegment(const std::string& text, std::optional<std::string> id);

    Contact::List departs_;
    std::vector<std::shared_ptr<platform::Label>> subViews_;
    std::vector<std::optional<std::string>> ids_;
    std::function<void(const std::string& id)> clickDepartBlock_;
};
