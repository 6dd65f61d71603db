#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crm/foundation/CrmRequest.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/Geometry.h"

namespace platform {
class AttributedString;
class Font;
class Image;
class TableView;
class View;
class ViewController;
}
class OAFileCenterRecord;

// The CRM cache key of a caller's key for the signed-in user and the active
// server environment: "<key>_<user id>_<environment title>".
std::string crmUserScopedKey(const std::string& key);

// The CRM's shared utilities, used through static operations only. The
// operations on views, pictures and fonts are built by the CRM's screen
// layer (crm/foundation/views); the records and the request groups use the
// others.
class CrmUtil : public BaseRequestDelegate {
public:
    // --- The CRM cache (scoped keys) ---
    // Stores a present value (JSON: texts, numbers, lists, dictionaries); an
    // absent value changes nothing.
    static void storeValue(const Json& value, const std::string& key);
    // The value, or absent for no entry or one that cannot be read back.
    static Json getValueforKey(const std::string& key);

    // --- Pictures of records ---
    // Uploads the picture to "files/uploader" and waits for the reply,
    // turning the main loop meanwhile: the reply's data ({"id", "imageUrl"}),
    // or absent when the upload failed (with its message in `message`). The
    // wait ends after kPostImageLimitSeconds on the loop's clock or when the
    // access token changes (the client then drops the reply), giving absent.
    // A second upload asked for while one waits is refused at once.
    static Json postImage(const std::shared_ptr<platform::Image>& image, std::string* message = nullptr);
    // Whether postImage is waiting: a save asked for meanwhile is refused.
    static bool isPostingImage();
    // The no-op of the upload wait's timer.
    static void emptyMethod() {}
    static constexpr double kPostImageLimitSeconds = 60;
    static constexpr const char* kPostImageTimeoutMessage = "图片上传超时，请重试";
    static constexpr const char* kPostImageBusyMessage = "图片正在上传，请稍候";

    // --- Texts ---
    // What the money texts show for a value that is no number (NaN or an
    // infinity), rather than "nan" or a sum it is not.
    static constexpr const char* kNotANumberText = "--";
    // The money text scaled to 万, 亿 and 万亿: the decimal value floored to
    // two places, grouped by four digits ("1234.00", "1.23万", "1.23亿",
    // "1.00万亿"; five groups and more stay grouped: "1,0000,0000,0000,0000.00").
    // A number is taken by its shortest decimal form; a text not numeric is 0.
    static std::string formatStrForBigMoney(const Json& value);
    static std::string formatStrForBigMoney(double value);
    // The same text for an exact amount in whole cents (as the decimal
    // "-12.34" for -1234 would give), without a detour through text.
    static std::string formatStrForBigMoneyCents(std::int64_t cents);
    // "%.2f".
    static std::string FormatMoney(double value);
    // The zh_CN currency text ("¥1,234.56", "-¥0.50").
    static std::string FormatCurrency(double value);
    // Optional "-", digits and at most one ".", with at least one digit.
    static bool isNumber(const Json& value);
    static bool isNumber(std::string_view text);
    static bool isNumber(const std::string& text) { return isNumber(std::string_view(text)); }
    static bool isNumber(const char* text) { return isNumber(std::string_view(text)); }

    // --- Dates (seconds since 1970) ---
    // 1 January of the year, 00:00 UTC.
    static double dateForYear(int year);
    // The first instant (UTC) of the month of a "yyyy-M" text; nothing for a
    // text of another form.
    static std::optional<double> dateForMonthStr(std::string_view text);
    // The date's year in the default time zone.
    static int yearForDate(double date);

    // --- Files ---
    // One file-centre record per attachment object: its file read from the
    // object, its id the integer of "recordId".
    static std::vector<std::shared_ptr<OAFileCenterRecord>> toOAFileCenterRecord(const Json& attachments);

    // --- Views (built by the screen layer) ---
    static void addBlankBackgroundView(platform::TableView& tableView, const std::string& title,
        const std::string& text, const std::shared_ptr<platform::Image>& image, int top);
    static std::shared_ptr<platform::View> blankBackgroundViewWithTitle(const std::string& title,
        const std::string& text, const std::shared_ptr<platform::Image>& image, int top, platform::Size size);
    static void addShadowToView(platform::View& view);
    static std::shared_ptr<platform::AttributedString> moreThan100PercentString();
    static std::shared_ptr<platform::Image> cellDeleteImageForSize(platform::Size size);
    static std::shared_ptr<platform::Image> crmDefaultCellBackground();
    // Where an add menu hangs from the screen's bar: its right end, under
    // the plus (in window coordinates).
    static platform::Point addMenuAnchor(const platform::ViewController& screen);
};

// The light font of the CRM's charts (screen layer).
platform::Font crmLightFontOfSize(double size);
