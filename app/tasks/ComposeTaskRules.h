#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "work/ComposeBody.h"

class Contact;

// The task composer's checks and the members it adds to a compose body, kept
// apart from the screen so the bodies can be read as data.
namespace composetask {

constexpr const char* kPostApi = "tasks";
constexpr const char* kWorkType = "103";
constexpr const char* kNoContentText = "你还没有填写任务内容";
constexpr std::size_t kMaxContentLength = 2147483647;

// The message that blocks sending, or nothing.
std::optional<std::string> checkContent(const std::string& title, const std::string& description);
// "任务内容不能超过2147483647字".
std::string tooLongText();

// Whether leaving asks to keep a draft. Principals, copy scope, priority and
// due date alone are not worth a draft.
enum class Leave { AskToSave, Close, RefuseTooLong };
struct LeaveState {
    bool fromDraft = false;
    std::string title;
    std::string description;
    std::size_t pictures = 0;
    std::size_t files = 0;
    std::size_t customers = 0;
};
Leave checkNeedSaveDraft(const LeaveState& state);

// The composer's own members of the body, written over the base's.
struct TaskFields {
    std::string title;
    std::optional<std::string> selectedType;
    std::vector<std::shared_ptr<Contact>> principals;
    std::vector<std::shared_ptr<Contact>> userScope;
    std::vector<std::shared_ptr<Contact>> groupAndDepartments;
    bool receiptRequired = false;
    std::uint64_t priority = 0;
    std::optional<double> dueDate;  // seconds since 1970, only while the switch is on
};
void buildSpecificJson(Json& body, const TaskFields& fields);
// The draft's extra member.
void buildWorkType(Json& body);

// What a draft gives back to the composer. The copy scope goes through the
// shared draft reading, so chat groups return to the groups and only
// departments to the departments, while the group scope sent again is the
// stored one unchanged.
struct RestoredDraft {
    std::string title;
    std::string content;
    std::optional<std::string> selectedType;
    std::vector<std::shared_ptr<Contact>> principals;
    ComposeScope scope;
    std::optional<double> dueDate;  // whole seconds
};
RestoredDraft restoreDraft(const Json& draft);

} // namespace composetask
