#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace bundleimages {

// One picture the app asks for by name, as a list line gives it:
//   name[.png] [WIDTHxHEIGHT | SIZE] [look-alike words...]
// The word "stretchable" marks a picture the app stretches between its
// corners (a bubble): it is drawn with its slicing insets beside it.
struct ImageEntry {
    std::string name;               // the file's base name: no ".png", no "@2x"/"@3x"
    double width = 0;               // points; 0 when the line gives no size
    double height = 0;
    std::vector<std::string> words; // the name's lower-case words
    std::vector<std::string> hints; // the line's look-alike words: what the picture shows, when
                                    // the name does not say it ("quan avatar company")
    std::string origin;             // "list.txt:12": the line that gave the size, else the first
};

// The name lists merged: each name once, in the order first met. A malformed
// line or two lines giving one name different sizes is an error (named with
// its file and line), not a guess.
class ImageNameList {
public:
    // False when the file cannot be read; its bad lines go to errors().
    bool read(const std::string& path);
    void addLine(std::string_view line, const std::string& origin);

    const std::vector<ImageEntry>& entries() const { return entries_; }
    const std::vector<std::string>& errors() const { return errors_; }

private:
    std::vector<ImageEntry> entries_;
    std::vector<std::string> errors_;
};

// "im_icon_rejectMsg" -> im, icon, reject, msg; "man100" -> man, 100. Runs of
// letters (split at a lower-to-upper change), digits, and non-ASCII text.
std::vector<std::string> wordsOfName(std::string_view name);

// The size a name carries, as "man100" does (letters then 16..512): 0 otherwise.
double sizeInName(std::string_view name);

} // namespace bundleimages
