#include "SDK/NetClient/screen/FormatScreenFunctions.h"

#include "baseViewController/AlertViewHelper.h"

#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/NetClient/screen/DeviceUtility.h"
#include "SDK/customViews/AlertBox.h"
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabel.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Utf16.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <cstdio>

namespace {

std::optional<std::string> fsfPasswordProblem(std::string_view password)
{
    auto length = platform::utf16Length(password);
    if (length <= 5)
        return "密码长度不能少于6位";
    if (length >= 21)
        return "密码长度不能超过20位";
    for (char c : password) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!allowed)
            return c == ' ' ? "密码不能包含空格" : "密码不能含有特殊字符";
    }
    return std::nullopt;
}

platform::Label& fsfMeasuringLabel()
{
    static std::shared_ptr<platform::Label> label = [] {
        auto made = std::make_shared<platform::Label>();
        made->setNumberOfLines(0);
        made->setFont(platform::Font::systemFont(16));
        return made;
    }();
    return *label;
}

float fsfWidthOf(const std::string& text)
{
    auto& label = fsfMeasuringLabel();
    label.setText(text);
    // A width of 0 asks for the unbounded size: one line per paragraph.
    return static_cast<float>(label.sizeThatFits({ 0, 0 }).width);
}

// Byte offsets at which the text's characters start, plus its end.
std::vector<std::size_t> fsfCharacterEnds(std::string_view text)
{
    std::vector<std::size_t> ends;
    for (std::size_t i = 1; i <= text.size(); ++i)
        if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ends.push_back(i);
    return ends;
}

} // namespace

bool validatePassword(const std::optional<std::string>& password)
{
    if (!password)
        return false;
    auto problem = fsfPasswordProblem(*password);
    if (!problem)
        return true;
    showAlertWithTitle(kPasswordAlertTitle, *problem, kPasswordAlertButton);
    return false;
}

bool checkTextLength(std::string_view text, const std::optional<std::string>& name)
{
    constexpr std::size_t kMaxUnits = 2147483647;
    if (platform::utf16Length(text) <= kMaxUnits)
        return true;
    char count[16];
    std::snprintf(count, sizeof count, "%d", static_cast<int>(kMaxUnits));
    AlertBox::showMessage(name.value_or("内容") + "不能超过" + count + "字", 2);
    return false;
}

std::string truncateToScreenWidth(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return "";
    const float limit = static_cast<float>(DeviceUtility::screenWidth() - 150);
    // Broken UTF-8 is measured (and cut) as its repaired form.
    const std::string source = platform::isValidUtf8(*text) ? *text : platform::sanitizeUtf8(*text);
    if (fsfWidthOf(source) < limit)
        return *text;
    const float dots = fsfWidthOf("...");
    // Dropping the last character until the rest fits with the dots finds the
    // longest start that fits, as a start's width never shrinks as it grows;
    // halving the range finds the same start in a few measurements, where a
    // long text cut one character at a time would take minutes.
    auto ends = fsfCharacterEnds(source);
    std::size_t low = 0, high = ends.size() - 1;  // characters kept: fits at low, unknown above
    while (low < high) {
        std::size_t mid = (low + high + 1) / 2;
        if (fsfWidthOf(source.substr(0, ends[mid - 1])) + dots <= limit)
            low = mid;
        else
            high = mid - 1;
    }
    return source.substr(0, low == 0 ? 0 : ends[low - 1]) + "...";
}

void linkEmTaggedRanges(std::string_view text, const std::shared_ptr<MZEmojiLabel>& label)
{
    if (!label || text.empty())
        return;
    for (auto range : emTaggedRanges(text))
        label->AddRangeLink(static_cast<std::ptrdiff_t>(range.location), static_cast<std::ptrdiff_t>(range.length));
}
