/*
 * Finds resource files below a bundle's folder and reads its Info.json once, at construction.
 * Lookups pass two checks: the text of the relative path first, then the real location after links
 * are resolved. The main and named bundles are shared objects created on demand under one lock,
 * and a reset moves them to a retired list.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/JsonParse.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::string mainResourcesFolder()
{
    // An empty variable counts as unset.
    if (const char* env = std::getenv("QUORBEL_RESOURCES"); env && *env)
        return env;
    return QUORBEL_RESOURCES_DIR;
}

// A relative path that stays inside its base: no root, no "..", no NUL.
bool staysInside(const fs::path& relative)
{
    if (relative.has_root_path())
        return false;
    // Parts are compared whole, so "a/../b" is refused while "a..b" passes.
    for (const auto& part : relative) {
        if (part == "..")
            return false;
    }
    return true;
}

bool hasNul(const std::string& s)
{
    // A std::string may hold a NUL, but the system's file calls stop at it and would open a
    // shorter path than the one checked.
    return s.find('\0') != std::string::npos;
}

// An existing file or folder at `relative` below `folder` that does not lead
// out of it (a link inside the folder may still point out).
std::optional<std::string> existingInside(const std::string& folder, const fs::path& relative)
{
    std::error_code ec;
    // The root is resolved as well, so that it compares with the resolved candidate even when the
    // bundle folder is itself reached through a link.
    fs::path root = fs::weakly_canonical(fs::path(folder), ec);
    if (ec)
        return std::nullopt;
    fs::path candidate = root / relative;
    if (!fs::exists(candidate, ec))
        return std::nullopt;
    fs::path real = fs::canonical(candidate, ec);
    if (ec)
        return std::nullopt;
    // With root "/r/app", a link leading to "/r/other/x" gives "../other/x" and is refused.
    auto rel = real.lexically_relative(root);
    if (rel.empty() || !staysInside(rel))
        return std::nullopt;
    // The path handed back keeps the link's own name, not its target's.
    return candidate.lexically_normal().string();
}

} // namespace

namespace {

// The main bundle and the named ones, made at first use. A test's reset puts
// them aside rather than freeing them: pointers and references handed out
// stay good for the process.
std::mutex bundlesLock;
std::atomic<Bundle*> mainBundle { nullptr };
std::map<std::string, std::unique_ptr<Bundle>>* namedBundles = nullptr;
std::vector<std::unique_ptr<Bundle>>* retiredBundles = nullptr;

} // namespace

Bundle& Bundle::main()
{
    // Once the bundle exists, callers skip the lock; acquire pairs with the release store below,
    // so they see it fully built.
    if (Bundle* bundle = mainBundle.load(std::memory_order_acquire))
        return *bundle;
    std::lock_guard guard(bundlesLock);
    // Checked again under the lock, since another thread may have created it in the meantime.
    if (!mainBundle.load(std::memory_order_relaxed))
        mainBundle.store(new Bundle(mainResourcesFolder(), QUORBEL_GENERATED_RESOURCES_DIR), std::memory_order_release);
    return *mainBundle.load(std::memory_order_relaxed);
}

Bundle* Bundle::named(const std::string& name)
{
    // An empty name would otherwise resolve to the main bundle's own folder.
    if (name.empty() || hasNul(name) || !staysInside(fs::path(name)))
        return nullptr;
    std::error_code ec;
    // main() may take bundlesLock itself, so it has to be called before the lock is taken here.
    fs::path folder = fs::path(main().resourcePath()) / name;
    if (!fs::is_directory(folder, ec))
        return nullptr;
    std::lock_guard guard(bundlesLock);
    if (!namedBundles)
        namedBundles = new std::map<std::string, std::unique_ptr<Bundle>>();
    // The first request leaves an empty slot to fill; later ones get the same object.
    auto& slot = (*namedBundles)[name];
    if (!slot)
        slot = std::make_unique<Bundle>(folder.string());
    return slot.get();
}

void Bundle::resetForTesting()
{
    std::lock_guard guard(bundlesLock);
    if (!retiredBundles)
        retiredBundles = new std::vector<std::unique_ptr<Bundle>>();
    if (Bundle* bundle = mainBundle.exchange(nullptr))
        retiredBundles->emplace_back(bundle);
    if (namedBundles) {
        // Moving the unique_ptr leaves the Bundle at its address, so pointers handed out earlier
        // still hold.
        for (auto& [name, bundle] : *namedBundles)
            retiredBundles->push_back(std::move(bundle));
        namedBundles->clear();
    }
}

Bundle::Bundle(std::string path, std::string fallbackPath)
    : path_(std::move(path))
    , fallbackPath_(std::move(fallbackPath))
    , info_(std::make_unique<Json>(Json::object()))
{
    std::string infoPath = (fs::path(path_) / "Info.json").string();
    int error = 0;
    auto text = AtomicFile::read(infoPath, &error);
    if (!text) {
        Log::warning("Bundle", "no information dictionary at {}", infoPath);
        // info_ remains the empty object made above, so the lookups need no null check.
        return;
    }
    Json parsed = parseJson(*text);
    if (!parsed.is_object()) {
        Log::warning("Bundle", "{} is not a JSON dictionary; the bundle has no information",
            infoPath);
        return;
    }
    *info_ = std::move(parsed);
}

Bundle::~Bundle() = default;

Json Bundle::infoDictionary() const
{
    return *info_;
}

Json Bundle::objectForInfoDictionaryKey(const std::string& key) const
{
    auto it = info_->find(key);
    return it == info_->end() ? Json() : *it;
}

std::string Bundle::bundleIdentifier() const
{
    auto it = info_->find("CFBundleIdentifier");
    // A value that is not a string counts as absent, where get() would throw.
    return it != info_->end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type,
    const std::string& directory) const
{
    if (name.empty() || hasNul(name) || hasNul(type) || hasNul(directory))
        return std::nullopt;
    std::string file = name;
    // "icon" with type "png" becomes "icon.png"; with an empty type the name is used as given.
    if (!type.empty())
        file += "." + type;
    fs::path relative = fs::path(directory) / file;
    if (!staysInside(relative) || !staysInside(fs::path(directory)))
        return std::nullopt;
    // The bundle's own copy wins over one of the same name in the fallback folder.
    if (auto found = existingInside(path_, relative))
        return found;
    if (fallbackPath_.empty())
        return std::nullopt;
    return existingInside(fallbackPath_, relative);
}

} // namespace platform
