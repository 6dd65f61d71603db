/*
 * Turns record fields into display decisions without touching a view: the action bar, the status
 * of a list row, position titles and the holiday warning. The functions keep no state, so a result
 * depends on the arguments, plus the time zone for dates. Status codes arrive as text;
 * chooseReviewActionBar compares them literally, while reviewRowStatus first converts them to
 * ApprovalStatus. The warning is built in steps, from milliseconds to day texts to one line per
 * period, and unreadable periods drop out on the way.
 */
#include "approvals/ReviewActionRules.h"

#include <array>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "SDK/NetClient/FormatFunctions.h"
#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/DateConversion.h"
#include "approvals/QZAllReviewModel.h"

// Ownership is decided before approval, so a user who is both gets the owner's rules: "1" gives
// Filer, while "2" falls through to the end of the branch and gives Reviewer. An approver who is
// not the owner gets a bar at "2" alone.
ReviewActionChoice chooseReviewActionBar(std::string_view owner, std::string_view status, std::string_view approver,
    std::string_view me)
{
    bool mine = !me.empty() && owner == me;
    bool approving = !me.empty() && approver == me;
    if (mine) {
        // No bar here either, but unlike "6" and "9" the bottom spacer stays.
        if (status == "4")
            return { ReviewActionBar::None, false };
        if (status == "0" || status == "1" || status == "3" || status == "5")
            return { ReviewActionBar::Filer, false };
        if (status == "6" || status == "9")
            return { ReviewActionBar::None, true };
        if (status == "10")
            return { ReviewActionBar::FilerDeleteOnly, true };
        return { approving ? ReviewActionBar::Reviewer : ReviewActionBar::None, false };
    }
    if (approving && status == "2")
        return { ReviewActionBar::Reviewer, false };
    return { ReviewActionBar::None, true };
}

platform::Color reviewStatusBlue() { return rgbaColor(40, 136, 229, 255); }
platform::Color reviewStatusRed() { return rgbaColor(255, 68, 40, 255); }
platform::Color reviewStatusGrey() { return rgbaColor(139, 144, 151, 255); }
platform::Color reviewStatusGreen() { return platform::Color::hex(0x80D169); }

ReviewRowStatus reviewRowStatus(std::string_view status, bool userIsFiler, bool userIsApprover,
    std::string_view approverName)
{
    ReviewRowStatus row;
    row.caption = "状态: ";
    row.color = reviewStatusBlue();
    auto code = approvalStatusFromCode(status);
    // An unknown code leaves before the switch, with the caption and blue already set.
    if (!code)
        return row;
    switch (*code) {
    case ApprovalStatus::InReview:
        row.text = userIsApprover ? "待我审批" : "审批中-" + std::string(approverName);
        break;
    case ApprovalStatus::Rejected:
        row.text = userIsFiler ? "被驳回" : "驳回";
        row.color = reviewStatusRed();
        break;
    case ApprovalStatus::Approved:
        row.text = "审批通过";
        // The filer keeps the caption and the blue; others get a grey text without caption and the
        // due date.
        if (!userIsFiler) {
            row.caption.clear();
            row.color = reviewStatusGrey();
            row.showsDueDate = true;
        }
        break;
    case ApprovalStatus::FinanceRejected:
        row.text = "财务驳回";
        row.color = reviewStatusRed();
        break;
    case ApprovalStatus::Paid:
    case ApprovalStatus::Voided:
        row.prefix = "审批通过-";
        row.suffix = *code == ApprovalStatus::Paid ? "已付款" : "已作废";
        row.suffixColor = *code == ApprovalStatus::Paid ? reviewStatusGreen() : reviewStatusRed();
        // The text repeats prefix and suffix joined, so a reader of text alone still gets the
        // whole status.
        row.text = row.prefix + row.suffix;
        row.rightAligned = true;
        break;
    default:
        row.text = approvalStatusName(status);
        break;
    }
    return row;
}

std::string principalTitle(int position)
{
    static constexpr std::array<const char*, 10> kFirstTen = {
        "第一经办人", "第二经办人", "第三经办人", "第四经办人", "第五经办人",
        "第六经办人", "第七经办人", "第八经办人", "第九经办人", "第十经办人",
    };
    if (position < 1)
        return {};
    if (position <= 10)
        return kFirstTen[static_cast<std::size_t>(position - 1)];
    return "第" + std::to_string(position) + "经办人";
}

namespace {

// Milliseconds as a number or a text of one; nothing otherwise.
std::optional<double> millisecondsOf(const Json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (!value.is_string())
        return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    double ms = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
    // The whole text must be a number: "12x" stops early and an empty text fails to parse, so both
    // give nothing.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return ms;
}

// "yyyy年M月d日": the calendar year, not the year of the week, so the last
// days of December stay in their own year.
std::string festivalDayText(double seconds)
{
    auto parts = dateDictionary(seconds);
    return jsonStringAtPath(parts, "year") + "年" + jsonStringAtPath(parts, "month") + "月"
        + jsonStringAtPath(parts, "day") + "日";
}

} // namespace

std::string festivalPeriodsText(const Json& periods)
{
    std::string text;
    if (!periods.is_array())
        return text;
    for (const auto& period : periods) {
        if (!period.is_object())
            continue;
        auto start = millisecondsOf(jsonObjectAtPath(period, "start"));
        auto end = millisecondsOf(jsonObjectAtPath(period, "end"));
        // The finite check is needed because from_chars also accepts "inf" and "nan" as numbers.
        if (!start || !end || !std::isfinite(*start) || !std::isfinite(*end))
            continue;
        // Rounding down keeps times before 1970 in the right second: -1 ms becomes second -1,
        // where cutting off the fraction would give 0. Each period brings its own leading line
        // break, so the first one starts below the warning sentence.
        text += "\n" + festivalDayText(std::floor(*start / 1000)) + " ~ " + festivalDayText(std::floor(*end / 1000));
    }
    return text;
}

std::string festivalWarningMessage(const Json& periods)
{
    auto text = festivalPeriodsText(periods);
    return text.empty() ? std::string() : "请注意，以下时间区间包含了节假日：" + text;
}
