/*
 * Looks up localized texts in a bundle's strings tables and fills integer counts into them.
 * localizedStringForKey() reads and parses the table file anew at each call, with small readers
 * that share one index and move it forward through the text. formatCounts() is independent of the
 * tables and works on whatever format it is given.
 */
#include "platform/foundation/StringsTable.h"

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/foundation/Bundle.h"

namespace platform {

namespace {

// Reads one quoted text starting at `i` (at the opening quote); false when
// the text is not closed.
bool readQuoted(const std::string& s, std::size_t& i, std::string& out)
{
    // Steps over the opening quote, which the caller has checked. On success `i` ends just past
    // the closing quote.
    ++i;
    out.clear();
    while (i < s.size()) {
        const char c = s[i++];
        if (c == '"')
            return true;
        // A backslash that is the last character has nothing to escape and is kept as it is; the
        // text then ends unclosed.
        if (c != '\\' || i >= s.size()) {
            out += c;
            continue;
        }
        const char e = s[i++];
        // Other escaped characters stand for themselves, which covers the quote and the backslash:
        // \" gives a quote and \q gives q.
        out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    }
    return false;
}

void skipBlankAndComments(const std::string& s, std::size_t& i)
{
    while (i < s.size()) {
        // isspace() is undefined for negative values, which bytes of UTF-8 text can be where char
        // is signed; hence the cast.
        if (std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
        } else if (s.compare(i, 2, "//") == 0) {
            const auto end = s.find('\n', i);
            i = end == std::string::npos ? s.size() : end + 1;
        } else if (s.compare(i, 2, "/*") == 0) {
            const auto end = s.find("*/", i + 2);
            i = end == std::string::npos ? s.size() : end + 2;
        } else {
            return;
        }
    }
}

std::map<std::string, std::string> parseStringsTable(const std::string& s)
{
    std::map<std::string, std::string> table;
    std::size_t i = 0;
    std::string key, value;
    // Parsing stops at the first entry that is not well formed and keeps those read before it.
    while (true) {
        skipBlankAndComments(s, i);
        if (i >= s.size() || s[i] != '"' || !readQuoted(s, i, key))
            break;
        skipBlankAndComments(s, i);
        if (i >= s.size() || s[i] != '=')
            break;
        ++i;
        skipBlankAndComments(s, i);
        if (i >= s.size() || s[i] != '"' || !readQuoted(s, i, value))
            break;
        skipBlankAndComments(s, i);
        // The semicolon may be missing.
        if (i < s.size() && s[i] == ';')
            ++i;
        // A key that occurs twice keeps its last value.
        table[key] = value;
    }
    return table;
}

} // namespace

std::string localizedStringForKey(const Bundle& bundle, const std::string& key, const std::string& table)
{
    const auto path = bundle.pathForResource(table, "strings");
    if (!path)
        return key;
    std::ifstream in(*path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that cannot be opened gives an empty text and so an empty table, and the key is
    // returned.
    const auto entries = parseStringsTable(text.str());
    const auto found = entries.find(key);
    return found == entries.end() ? key : found->second;
}

std::string formatCounts(const std::string& format, const std::vector<long long>& arguments)
{
    static const char* const placeholders[] = { "%lu", "%ld", "%d", "%u", "%@" };
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size();) {
        // Tested before the placeholders, so "%%d" comes out as "%d" and takes no argument.
        if (format.compare(i, 2, "%%") == 0) {
            out += '%';
            i += 2;
            continue;
        }
        bool replaced = false;
        for (const char* p : placeholders) {
            const std::string ph(p);
            // No placeholder is the beginning of another, so their order does not matter. "%d of
            // %lu" with 2 and 7 gives "2 of 7"; "%d/%d" with 3 alone gives "3/%d", the second
            // percent sign being copied below like ordinary text.
            if (format.compare(i, ph.size(), ph) == 0 && next < arguments.size()) {
                out += std::to_string(arguments[next++]);
                i += ph.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += format[i++];
    }
    return out;
}

} // namespace platform
