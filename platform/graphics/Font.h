#pragma once
#include <functional>
#include <string>
#include <vector>

namespace platform {

// A font as the screens ask for it: a name, a size in points and a weight.
// Every face maps to the one installed CJK family (WenQuanYi Micro Hei), so
// mixed Chinese, Latin and digits lay out and draw the same on every machine.
// Metrics come from Pango and are cached per (weight, size); a Font is a cheap
// value that may be copied and used from any thread.
class Font {
public:
    static constexpr double kDefaultSize = 17;
    static constexpr const char* kFamily = "WenQuanYi Micro Hei";

    Font() = default; // the system font at 17 points
    static Font systemFont(double size);
    static Font boldSystemFont(double size);
    // Names containing "Bold", "Medium" or "Semibold" are bold; the name is kept
    // for fontName() only.
    static Font named(const std::string& name, double size);

    const std::string& fontName() const { return name_; }
    const char* familyName() const { return kFamily; }
    double pointSize() const { return size_; }
    bool isBold() const { return bold_; }
    Font withSize(double size) const;

    // Distance from the baseline to the top of the line box (positive).
    double ascender() const;
    // Distance from the baseline to the bottom of the line box, negative as the
    // phone platform reports it: lineHeight() == ascender() - descender().
    double descender() const;
    // Height of one laid-out line of this font (what a one-line label measures).
    double lineHeight() const;

    bool operator==(const Font& o) const { return size_ == o.size_ && bold_ == o.bold_ && name_ == o.name_; }

private:
    Font(std::string name, double size, bool bold);

    std::string name_ = ".SFUIText";
    double size_ = kDefaultSize;
    bool bold_ = false;
};

// A process's first screen waits while fontconfig starts and each of its
// fonts is loaded and shaped for the first time: tens of milliseconds.
// Called on the thread that will lay that screen out, before it does: work
// for a worker that does all this meanwhile for these fonts (measuring
// `sample` in each), so that the thread finds them ready. Does nothing once
// the thread has laid out text.
std::function<void()> fontPreparationForThisThread(std::vector<Font> fonts, std::string sample);

} // namespace platform
