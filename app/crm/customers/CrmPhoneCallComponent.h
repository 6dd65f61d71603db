#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

namespace platform {
class Button;
class ViewController;
}
class CrmContact;

// Turns the phone buttons of CRM list rows into call buttons: a screen binds
// each row's button to the row's customer (type 0, by id) or contact (type
// 1); a tap gathers the numbers (a customer's from the server), offers a
// sheet when there are several, confirms and dials "tel://". Never shown;
// main thread.
class CrmPhoneCallComponent : public std::enable_shared_from_this<CrmPhoneCallComponent> {
public:
    static std::shared_ptr<CrmPhoneCallComponent> create();

    CrmPhoneCallComponent(const CrmPhoneCallComponent&) = delete;
    CrmPhoneCallComponent& operator=(const CrmPhoneCallComponent&) = delete;

    // The screen the choice sheet and the confirmation are shown on.
    void setDelegate(const std::shared_ptr<platform::ViewController>& screen) { delegate_ = screen; }
    // Binds a button to a customer id (type 0) or a contact (type 1),
    // replacing what the button was bound to (reused cells are rebound).
    void setPhoneCallButton(const std::shared_ptr<platform::Button>& button, int type, std::int64_t customerId);
    void setPhoneCallButton(const std::shared_ptr<platform::Button>& button, const std::shared_ptr<CrmContact>& contact);
    // Asks to confirm the number at that index of the tapped button's list.
    void callNumber(std::size_t index);

    // What a dial URL keeps of a number: digits and "+*#,;".
    static std::string dialableNumber(const std::string& number);

    static constexpr const char* kNoNumber = "没有电话号码";
    static constexpr const char* kServerFailed = "连接服务器失败";
    static constexpr const char* kCustomerCallCode = "M10240";
    static constexpr const char* kCustomerDialCode = "M10241";

private:
    CrmPhoneCallComponent() = default;

    struct Binding {
        int type = 0;
        std::int64_t customerId = 0;
        std::shared_ptr<CrmContact> contact;
        std::vector<std::string> phoneList;
        std::vector<std::string> phoneStringList;
        std::uint64_t buttonAction = 0;
        std::uint64_t dragAction = 0;
        std::uint64_t outsideAction = 0;
    };
    void bind(const std::shared_ptr<platform::Button>& button, Binding binding);
    void cleanBtn(platform::Button& button);
    void showTelList(platform::Button& button);
    void setPhoneList(int tag, std::function<void()> success);
    void showChoices(int tag);
    void dial();

    std::map<int, Binding> bindings_;
    int touchedTag_ = 0;
    std::string touchedPhoneNum_;
    bool isCustomer_ = false;
    bool dragging_ = false;
    std::weak_ptr<platform::ViewController> delegate_;
};
