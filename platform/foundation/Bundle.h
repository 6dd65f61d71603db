#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

namespace platform {

// A bundle: a folder of resources with an information dictionary (Info.json).
// The main bundle is the app's resources folder: QUORBEL_RESOURCES when set,
// else the folder compiled in; what it lacks is looked for in the folder of
// images the build draws (compiled in too). Further bundles (the share
// extension's) are sub-folders of it, each with an Info.json of its own.
class Bundle {
public:
    static Bundle& main();
    // The bundle kept in the main bundle's sub-folder `name`
    // ("share-extension"); nullptr when there is no such folder.
    static Bundle* named(const std::string& name);
    // Tests only: the main and named bundles are looked up again at their
    // next use (QUORBEL_RESOURCES read anew), as in a fresh process. Those
    // handed out before stay valid.
    static void resetForTesting();

    // A bundle rooted at any folder (tools and tests); a resource missing
    // there is looked for in `fallbackPath` when one is given.
    explicit Bundle(std::string path, std::string fallbackPath = "");
    ~Bundle();
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    const std::string& bundlePath() const { return path_; }
    const std::string& resourcePath() const { return path_; }
    const std::string& fallbackPath() const { return fallbackPath_; }

    // Info.json as a dictionary; empty when it is missing or unreadable.
    Json infoDictionary() const;
    // One value of it; null when absent.
    Json objectForInfoDictionaryKey(const std::string& key) const;
    // CFBundleIdentifier, or "" when absent.
    std::string bundleIdentifier() const;

    // The path of an existing resource "name.type" (the type may be empty, or
    // already part of the name), optionally in a sub-folder. Nothing when it
    // does not exist or when the name or folder would lead outside the
    // bundle ("../x", absolute paths, links pointing out). The fallback
    // folder is searched the same way after the bundle's own.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type,
        const std::string& directory = "") const;

private:
    std::string path_;
    std::string fallbackPath_;
    std::unique_ptr<Json> info_;
};

} // namespace platform
