/*
 * Loads emoji tables from JSON resources and compiles ICU patterns, keeping each success in a map
 * behind one lock. Both cached lookups go the same way: refuse an empty key, look in the cache, do
 * the slow work unlocked, then store the result. Failures are logged but not stored, so the next
 * call with that key tries again.
 */
#include "SDK/customViews/MZEmojiLabel/MZEmojiLabelRegexPlistManager.h"

#include <unicode/regex.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/JsonParse.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Utf16.h"

namespace {

constexpr const char* kEmojiLogCategory = "MZEmojiLabel";

// Our bundle keeps its property lists as JSON: "name", "name.plist" and
// "name.json" all mean the file "name.json".
std::string dictionaryFileName(const std::string& name)
{
    std::string base = name;
    const std::string lower = platform::asciiLowercased(name);
    // The comparison ignores ASCII case while the base keeps its own: "Faces.PLIST" gives
    // "Faces.json". A name that is nothing but the suffix is not cut, so ".json" gives
    // ".json.json".
    if (lower.size() > 6 && lower.ends_with(".plist"))
        base.resize(base.size() - 6);
    else if (lower.size() > 5 && lower.ends_with(".json"))
        base.resize(base.size() - 5);
    return base + ".json";
}

} // namespace

MZEmojiLabelRegexPlistManager& MZEmojiLabelRegexPlistManager::sharedInstance()
{
    // Never deleted, so the weak references that labels hold do not expire while the process
    // exits.
    static auto* instance = new MZEmojiLabelRegexPlistManager();
    return *instance;
}

std::shared_ptr<const EmojiDictionary> MZEmojiLabelRegexPlistManager::readDictionary(const std::string& fileName)
{
    auto path = platform::Bundle::main().pathForResource(dictionaryFileName(fileName), "");
    if (!path)
        return nullptr;
    std::string bytes;
    if (FILE* f = std::fopen(path->c_str(), "rb")) {
        char buffer[8192];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    Json json = platform::parseJson(bytes);
    if (!json.is_object())
        return nullptr;
    auto dictionary = std::make_shared<EmojiDictionary>();
    for (auto it = json.begin(); it != json.end(); ++it) {
        // Entries with an empty key or a value that is not text are skipped while the rest still
        // load; an empty object gives an empty table, not nullptr.
        if (it.value().is_string() && !it.key().empty())
            dictionary->emplace(it.key(), it.value().get<std::string>());
    }
    return dictionary;
}

std::shared_ptr<const icu::RegexPattern> MZEmojiLabelRegexPlistManager::compile(const std::string& pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    // The shared pointer takes the pattern before the status is checked, so the failure path frees
    // it too.
    std::shared_ptr<const icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), UREGEX_CASE_INSENSITIVE, parseError, status));
    if (U_FAILURE(status))
        return nullptr;
    return compiled;
}

std::shared_ptr<const EmojiDictionary> MZEmojiLabelRegexPlistManager::emojiDictForKey(const std::string& fileName)
{
    if (fileName.empty()) {
        platform::Log::error(kEmojiLogCategory, "emojiDictForKey:参数不得为空");
        return nullptr;
    }
    {
        auto c = caches_.lock();
        if (auto it = c->emojiDictRecords.find(fileName); it != c->emojiDictRecords.end())
            return it->second;
    }
    auto dictionary = readDictionary(fileName);
    if (!dictionary) {
        platform::Log::error(kEmojiLogCategory, "表情字典{}找不到", fileName);
        return nullptr;
    }
    // Two threads may both miss and read the file; emplace keeps the first entry and returns it,
    // so both get the same table.
    return caches_.withLock([&](Caches& c) { return c.emojiDictRecords.emplace(fileName, dictionary).first->second; });
}

std::shared_ptr<const icu::RegexPattern> MZEmojiLabelRegexPlistManager::regularExpressionForRegex(const std::string& pattern)
{
    if (pattern.empty()) {
        platform::Log::error(kEmojiLogCategory, "regularExpressionForKey:参数不得为空");
        return nullptr;
    }
    {
        auto c = caches_.lock();
        if (auto it = c->emojiRegularExpressions.find(pattern); it != c->emojiRegularExpressions.end())
            return it->second;
    }
    auto compiled = compile(pattern);
    if (!compiled) {
        platform::Log::error(kEmojiLogCategory, "正则{}有误", pattern);
        return nullptr;
    }
    // As with the tables, the pattern stored first wins.
    return caches_.withLock([&](Caches& c) { return c.emojiRegularExpressions.emplace(pattern, compiled).first->second; });
}
