#pragma once
#include <optional>
#include <string>

namespace platform {
class AlertController;
}

// The app-wide utility: screen metrics, URL query building and escaping, the
// stored "token", version comparison, and the answer to the update prompt
// that opens the download address. Created on first use, lives for the
// process. Main thread only. Never logs the token or an address.
class Teplix {
public:
    static constexpr const char* kTokenKey = "token";
    // The update prompt's confirming button.
    static constexpr int kUpdateButtonIndex = 1;

    static Teplix& sharedInstance();
    Teplix(const Teplix&) = delete;
    Teplix& operator=(const Teplix&) = delete;

    // --- Screen ---
    // The 4-inch phones: a screen 568 points high.
    static bool isIPhone5();
    static double screenHeight();

    // --- URLs ---
    // The parameter text appended as a query: after "?" when the URL has no
    // query yet, directly when it ends with "&", after "&" otherwise.
    static std::string urlString(const std::string& url, const std::string& param);
    // Percent-escaped UTF-8, every character but letters, digits and
    // "-._~" escaped, so the text is safe as one query value.
    static std::string urlEncodeWithString(const std::string& text);

    // The user defaults' "token"; nothing when none is stored.
    static std::optional<std::string> token();

    // 1 when a is the higher version, -1 when lower, 0 when equal; missing
    // parts count as 0 ("1.2" equals "1.2.0").
    int compareVersionString(const std::string& a, const std::string& b) const;

    // The update prompt's answer: the confirming button opens the download
    // address, and only when it is an http or https address.
    void alertView(const platform::AlertController* alert, int buttonIndex);
    const std::string& updateURLString() const { return updateURLString_; }
    void setUpdateURLString(std::string url) { updateURLString_ = std::move(url); }

private:
    Teplix() = default;

    std::string updateURLString_;
};
