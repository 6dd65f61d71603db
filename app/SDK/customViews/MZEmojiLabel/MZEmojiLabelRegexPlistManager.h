#pragma once
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include <unicode/uversion.h>

#include "platform/foundation/Guarded.h"

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

// Emoji code text (brackets included) → image name.
using EmojiDictionary = std::unordered_map<std::string, std::string>;

// The emoji dictionaries and compiled patterns of labels that bring their own
// emoji set, kept for the life of the process so that every label shares one
// copy; labels hold them weakly. Entries are never removed. A compiled pattern
// may be used from several threads, each with its own matcher.
class MZEmojiLabelRegexPlistManager {
public:
    static MZEmojiLabelRegexPlistManager& sharedInstance();

    MZEmojiLabelRegexPlistManager(const MZEmojiLabelRegexPlistManager&) = delete;
    MZEmojiLabelRegexPlistManager& operator=(const MZEmojiLabelRegexPlistManager&) = delete;

    // The dictionary of the resource file of that name (a JSON object of
    // texts); nullptr, with an error logged, for an empty name or a file that
    // is missing or holds no such object.
    std::shared_ptr<const EmojiDictionary> emojiDictForKey(const std::string& fileName);
    // The pattern compiled case-insensitive; nullptr, with an error logged,
    // for an empty pattern or one that does not compile.
    std::shared_ptr<const icu::RegexPattern> regularExpressionForRegex(const std::string& pattern);

    // Reads a dictionary file of the main bundle without caching it (the
    // default dictionary's loader uses it too); nullptr when unreadable.
    static std::shared_ptr<const EmojiDictionary> readDictionary(const std::string& fileName);
    static std::shared_ptr<const icu::RegexPattern> compile(const std::string& pattern);

private:
    MZEmojiLabelRegexPlistManager() = default;

    struct Caches {
        std::map<std::string, std::shared_ptr<const EmojiDictionary>> emojiDictRecords;
        std::map<std::string, std::shared_ptr<const icu::RegexPattern>> emojiRegularExpressions;
    };
    platform::Guarded<Caches> caches_;
};
