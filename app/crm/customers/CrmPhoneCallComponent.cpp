/*
 * Binds buttons to customers or contacts through a random tag, which the button carries and which
 * keys bindings_. A tap goes through showTelList to setPhoneList, which fills the binding's two
 * lists, and then to a message, straight to callNumber, or to callNumber by way of showChoices;
 * dial runs once the user confirms. touchedTag_, touchedPhoneNum_ and isCustomer_ carry the
 * current tap from one step to the next. Handlers hold the component weakly, and steps that may
 * run later look the binding up again by tag, since it may be gone by then.
 */
#include "crm/customers/CrmPhoneCallComponent.h"

#include <random>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/AppGlue.h"
#include "SDK/customViews/AlertBox.h"
#include "crm/customers/CrmContact.h"
#include "crm/customers/CrmCustomerDic.h"
#include "platform/foundation/UrlOpener.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

namespace {

// Cuts from the first to the last non-blank character, both included: " 123 " has them at 1 and 3,
// so 3 - 1 + 1 = 3 characters are kept. Text with nothing but blanks gives an empty string.
std::string phoneTrimmed(const std::string& text)
{
    const char* blank = " \t\r\n";
    const auto first = text.find_first_not_of(blank);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

} // namespace

std::shared_ptr<CrmPhoneCallComponent> CrmPhoneCallComponent::create()
{
    return std::shared_ptr<CrmPhoneCallComponent>(new CrmPhoneCallComponent());
}

// Filters character by character and keeps the order, so "+86 10-1234" becomes "+86101234"; a text
// with none of the kept characters gives an empty string, which callNumber checks for.
std::string CrmPhoneCallComponent::dialableNumber(const std::string& number)
{
    std::string out;
    for (char c : number)
        if ((c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#' || c == ',' || c == ';')
            out += c;
    return out;
}

void CrmPhoneCallComponent::setPhoneCallButton(const std::shared_ptr<platform::Button>& button, int type,
                                               std::int64_t customerId)
{
    // Returning before bind means a null button or another type leaves an existing binding as it
    // was.
    if (!button || type != 0)
        return;
    Binding binding;
    binding.type = 0;
    binding.customerId = customerId;
    bind(button, std::move(binding));
}

void CrmPhoneCallComponent::setPhoneCallButton(const std::shared_ptr<platform::Button>& button,
                                               const std::shared_ptr<CrmContact>& contact)
{
    // The contact is checked here because setPhoneList later dereferences it unchecked for type 1.
    if (!button || !contact)
        return;
    Binding binding;
    binding.type = 1;
    binding.contact = contact;
    bind(button, std::move(binding));
}

// Finds the binding by the tag the button carries now, so a button whose tag is not a key is left
// alone. The three ids kept from addTarget are what removes the handlers; without that a rebound
// button would run the old handlers along with the new ones.
void CrmPhoneCallComponent::cleanBtn(platform::Button& button)
{
    auto it = bindings_.find(button.tag());
    if (it == bindings_.end())
        return;
    button.removeTarget(it->second.buttonAction);
    button.removeTarget(it->second.dragAction);
    button.removeTarget(it->second.outsideAction);
    bindings_.erase(it);
}

void CrmPhoneCallComponent::bind(const std::shared_ptr<platform::Button>& button, Binding binding)
{
    // Must come before setTag: the old binding can be found only while the button still carries
    // its old tag.
    cleanBtn(*button);
    static std::mt19937 random { std::random_device {}() };
    std::uniform_int_distribution<int> tags(1, 100000);
    int tag = tags(random);
    // Draws again on a tag already in use, so two bindings never share a key. Tags start at 1,
    // which leaves the initial touchedTag_ of 0 matching no binding.
    while (bindings_.count(tag))
        tag = tags(random);
    button->setTag(tag);
    std::weak_ptr<CrmPhoneCallComponent> weak = weak_from_this();
    binding.buttonAction = button->addTarget(platform::ControlEvent::TouchUpInside, [weak](platform::Control& sender) {
        if (auto self = weak.lock())
            self->showTelList(static_cast<platform::Button&>(sender));
    });
    // A drag within the button marks the touch as no tap; if it is then released inside,
    // showTelList clears the mark and ignores that release.
    binding.dragAction = button->addTarget(platform::ControlEvent::TouchDragInside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->dragging_ = true;
    });
    // A drag that ends outside the button is no tap either; left set, the
    // flag would swallow the next real tap.
    binding.outsideAction = button->addTarget(platform::ControlEvent::TouchUpOutside, [weak](platform::Control&) {
        if (auto self = weak.lock())
            self->dragging_ = false;
    });
    // Stored last, when the binding holds all three handler ids that cleanBtn will need.
    bindings_[tag] = std::move(binding);
}

void CrmPhoneCallComponent::showTelList(platform::Button& button)
{
    if (dragging_) {
        dragging_ = false;
        return;
    }
    // The tag is copied because the customer's numbers arrive later. If the button has been
    // rebound by then, its old tag has normally left bindings_ and the late reply shows nothing.
    const int tag = button.tag();
    touchedTag_ = tag;
    std::weak_ptr<CrmPhoneCallComponent> weak = weak_from_this();
    setPhoneList(tag, [weak, tag] {
        auto self = weak.lock();
        if (!self)
            return;
        auto it = self->bindings_.find(tag);
        if (it == self->bindings_.end())
            return;
        const auto count = it->second.phoneList.size();
        if (count == 0)
            AlertBox::showMessage(kNoNumber, 2);
        else if (count == 1)
            self->callNumber(0);
        else
            self->showChoices(tag);
    });
}

// Fills the lists of the tag's binding and then calls success: before returning for a contact,
// after the server's reply for a customer. An unknown tag or a failed request never calls it.
void CrmPhoneCallComponent::setPhoneList(int tag, std::function<void()> success)
{
    isCustomer_ = false;
    auto it = bindings_.find(tag);
    if (it == bindings_.end())
        return;
    Binding& binding = it->second;
    if (binding.type == 1) {
        // The lists are rebuilt on each tap, otherwise a second tap would append the same numbers
        // again.
        binding.phoneList.clear();
        binding.phoneStringList.clear();
        for (const auto& phone : binding.contact->contactPhones()) {
            if (phone.empty())
                continue;
            binding.phoneList.push_back(phone);
            binding.phoneStringList.push_back(phone);
        }
        success();
        return;
    }
    isCustomer_ = true;
    trackEvent(kCustomerCallCode);
    std::weak_ptr<CrmPhoneCallComponent> weak = weak_from_this();
    CrmCustomerDic::phonesForCustomer(binding.customerId,
        [weak, tag, success = std::move(success)](const std::string& phone, const Json& contacts) {
            auto self = weak.lock();
            if (!self)
                return;
            // Looked up anew instead of keeping the earlier iterator, which is invalid if the
            // binding was erased while the request ran.
            auto found = self->bindings_.find(tag);
            if (found == self->bindings_.end())
                return;
            std::vector<std::string> numbers;
            std::vector<std::string> texts;
            if (const std::string company = phoneTrimmed(phone); !company.empty()) {
                texts.push_back("公司电话 " + company);
                numbers.push_back(company);
            }
            for (const auto& contact : contacts) {
                if (!contact.is_object())
                    continue;
                const std::string name = contact.contains("name") && contact["name"].is_string() ? contact["name"].get<std::string>() : "";
                const std::string joined = contact.contains("phone") && contact["phone"].is_string() ? contact["phone"].get<std::string>() : "";
                std::size_t start = 0;
                // Splits on commas: "123, 456" yields "123" up to the comma at 3, then " 456" from
                // 4, trimmed to "456". After a trailing comma start equals the size, where substr
                // still works and gives an empty part that is skipped.
                while (start <= joined.size()) {
                    const auto at = joined.find(',', start);
                    const std::string part = phoneTrimmed(joined.substr(start, at == std::string::npos ? std::string::npos : at - start));
                    if (!part.empty()) {
                        texts.push_back(name + " " + part);
                        numbers.push_back(part);
                    }
                    if (at == std::string::npos)
                        break;
                    start = at + 1;
                }
            }
            // Both lists were filled in pairs, so an index into the texts picks the same entry's
            // number.
            found->second.phoneList = std::move(numbers);
            found->second.phoneStringList = std::move(texts);
            success();
        },
        [](const std::string& message, const std::string&) {
            AlertBox::showMessage(message.empty() ? kServerFailed : message, 3);
        });
}

void CrmPhoneCallComponent::showChoices(int tag)
{
    auto screen = delegate_.lock();
    auto it = bindings_.find(tag);
    if (!screen || it == bindings_.end())
        return;
    auto sheet = platform::AlertController::create("", "", platform::AlertControllerStyle::ActionSheet);
    std::weak_ptr<CrmPhoneCallComponent> weak = weak_from_this();
    // Each action captures its own index by value, and callNumber uses it on the phoneList of the
    // touched tag.
    for (std::size_t i = 0; i < it->second.phoneStringList.size(); ++i)
        sheet->addAction(platform::AlertAction::create(it->second.phoneStringList[i], platform::AlertActionStyle::Default,
            [weak, i](platform::AlertAction&) {
                if (auto self = weak.lock())
                    self->callNumber(i);
            }));
    sheet->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    screen->presentViewController(sheet, true);
}

// Does nothing for an unbound tag, an index past the list, a number with nothing dialable in it,
// or a screen that no longer exists.
void CrmPhoneCallComponent::callNumber(std::size_t index)
{
    auto it = bindings_.find(touchedTag_);
    if (it == bindings_.end() || index >= it->second.phoneList.size())
        return;
    // The number shown is the number dialled.
    touchedPhoneNum_ = dialableNumber(phoneTrimmed(it->second.phoneList[index]));
    if (touchedPhoneNum_.empty())
        return;
    auto screen = delegate_.lock();
    if (!screen)
        return;
    auto alert = platform::AlertController::create("拨打电话", "确定要拨打" + touchedPhoneNum_ + "电话吗？",
                                                   platform::AlertControllerStyle::Alert);
    alert->addAction(platform::AlertAction::create("取消", platform::AlertActionStyle::Cancel));
    std::weak_ptr<CrmPhoneCallComponent> weak = weak_from_this();
    alert->addAction(platform::AlertAction::create("确定", platform::AlertActionStyle::Default, [weak](platform::AlertAction&) {
        if (auto self = weak.lock())
            self->dial();
    }));
    screen->presentViewController(alert, true);
}

void CrmPhoneCallComponent::dial()
{
    if (touchedPhoneNum_.empty())
        return;
    // isCustomer_ was set by setPhoneList, so only calls from a customer's button are tracked
    // here.
    if (isCustomer_)
        trackEvent(kCustomerDialCode);
    platform::UrlOpener::shared().openURL("tel://" + touchedPhoneNum_);
}
