/*
 * Turns text lists of picture names into one merged set of entries. Reading a file passes each
 * line, tagged with its file and line number, to the line parser, which strips comments and
 * suffixes, checks the name and optional size, and splits the name and remaining fields into
 * lower-case words. An entry is built apart and joins the shared list only once it has parsed, so
 * a malformed line leaves nothing but an error message. Lists may be read one after another, since
 * entries and errors accumulate across calls.
 */
#include "ImageNameList.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace bundleimages {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isNonAscii(char c) { return static_cast<unsigned char>(c) >= 0x80; }

bool endsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes of
    // non-ASCII names can be where char is signed.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "44x44" or "44": a positive size in points, at most 2048.
bool parseSize(std::string_view text, double& width, double& height)
{
    auto number = [](std::string_view part, double& value) {
        int n = 0;
        auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), n);
        // The end check rejects trailing characters, so "44x44x2" fails on its second part,
        // "44x2". An empty part, as in "44x", fails through the error code.
        if (error != std::errc() || end != part.data() + part.size() || n < 1 || n > 2048)
            return false;
        value = n;
        return true;
    };
    auto x = text.find('x');
    // A single number sets both sides: "44" gives 44 by 44.
    if (x == std::string_view::npos)
        return number(text, width) && number(text, height);
    return number(text.substr(0, x), width) && number(text.substr(x + 1), height);
}

// A field meant as a size, well-formed or not ("-4" is a typo, not a word).
bool looksLikeSize(std::string_view text)
{
    return !text.empty() && (isAsciiDigit(text.front()) || text.front() == '-' || text.front() == '+');
}

} // namespace

std::vector<std::string> wordsOfName(std::string_view name)
{
    std::vector<std::string> words;
    std::string word;
    auto flush = [&] {
        if (!word.empty())
            words.push_back(lower(word));
        word.clear();
    };
    enum class Run { None, Letters, Digits, Other } run = Run::None;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        Run next = isAsciiLetter(c) ? Run::Letters : isAsciiDigit(c) ? Run::Digits
            : isNonAscii(c) ? Run::Other : Run::None;
        // Only a capital after a lower-case letter breaks a word, so "rejectMsg" gives "reject"
        // and "msg" but "HTMLPage" stays whole as "htmlpage".
        bool camelBreak = run == Run::Letters && next == Run::Letters && std::isupper(static_cast<unsigned char>(c))
            && i > 0 && std::islower(static_cast<unsigned char>(name[i - 1]));
        if (next != run || camelBreak)
            flush();
        if (next != Run::None)
            word += c;
        // Separators set the run to None, so the next character, whatever its kind, starts a new
        // word.
        run = next;
    }
    flush();
    return words;
}

double sizeInName(std::string_view name)
{
    // The last run of digits, when a letter comes right before it.
    size_t end = name.size();
    while (end > 0 && !isAsciiDigit(name[end - 1]))
        --end;
    size_t start = end;
    while (start > 0 && isAsciiDigit(name[start - 1]))
        --start;
    // "man100" gives 100, but "icon_24" gives 0 because an underscore precedes the digits.
    if (start == end || start == 0 || !isAsciiLetter(name[start - 1]))
        return 0;
    int n = 0;
    auto [ptr, error] = std::from_chars(name.data() + start, name.data() + end, n);
    if (error != std::errc() || n < 16 || n > 512)
        return 0;
    return n;
}

bool ImageNameList::read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors_.push_back(path + ": cannot be read");
        return false;
    }
    // Without a slash, npos + 1 wraps to 0 and the whole path is kept.
    std::string shortName = path.substr(path.find_last_of('/') + 1);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
        addLine(line, shortName + ":" + std::to_string(number));
    // True means only that the file opened; malformed lines still show up in the errors.
    return true;
}

void ImageNameList::addLine(std::string_view line, const std::string& origin)
{
    if (auto hash = line.find('#'); hash != std::string_view::npos)
        line = line.substr(0, hash);
    std::vector<std::string> fields;
    std::istringstream split { std::string(line) };
    // Splitting on whitespace also drops the carriage return that binary mode leaves on CRLF
    // lines.
    for (std::string field; split >> field;)
        fields.push_back(field);
    if (fields.empty())
        return;

    ImageEntry entry;
    entry.origin = origin;
    std::string name = fields[0];
    if (endsWith(lower(name), ".png"))
        name.resize(name.size() - 4);
    if (endsWith(name, "@2x") || endsWith(name, "@3x"))
        name.resize(name.size() - 3);
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos
        || name.front() == '.' || name.find('.') != std::string::npos) {
        errors_.push_back(origin + ": \"" + fields[0] + "\" is no picture name (a file name, \".png\" or none)");
        return;
    }
    entry.name = name;
    size_t next = 1;
    // Only the field right after the name can be a size; later ones are taken as hints even if
    // they start with a digit.
    if (next < fields.size() && looksLikeSize(fields[next])) {
        if (!parseSize(fields[next], entry.width, entry.height)) {
            errors_.push_back(origin + ": \"" + fields[next] + "\" is no size (WIDTHxHEIGHT in points, 1 to 2048)");
            return;
        }
        ++next;
    }
    entry.words = wordsOfName(entry.name);
    for (; next < fields.size(); ++next)
        for (auto& word : wordsOfName(fields[next]))
            entry.hints.push_back(word);

    auto same = std::find_if(entries_.begin(), entries_.end(), [&](const ImageEntry& e) { return e.name == entry.name; });
    if (same == entries_.end()) {
        entries_.push_back(std::move(entry));
        return;
    }
    // One name listed twice (two lists met): the sized line wins, two sizes clash.
    if (entry.width > 0 && same->width > 0 && (entry.width != same->width || entry.height != same->height)) {
        errors_.push_back(origin + ": \"" + entry.name + "\" was already given another size at " + same->origin);
        return;
    }
    // Zero can stand for "no size" because parsed sizes start at 1. The origin moves along with
    // the size so that a later clash message points to the line that set it.
    if (same->width == 0 && entry.width > 0) {
        same->width = entry.width;
        same->height = entry.height;
        same->origin = entry.origin;
    }
    // Hints from both lines are joined without repeats; the words need no merging, as equal names
    // split alike.
    for (auto& hint : entry.hints)
        if (std::find(same->hints.begin(), same->hints.end(), hint) == same->hints.end())
            same->hints.push_back(hint);
}

} // namespace bundleimages
