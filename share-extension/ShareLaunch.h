#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class ExtensionContext;
}

// What a sharing app hands QuorbelShare, as its command line says it:
//   --url URL, --text TEXT, --image FILE, --plain TEXT, --console, --home DIR
struct ShareLaunch {
    // One attachment per --url, --image or --plain, in the order given.
    struct Attachment {
        enum class Kind { url, image, plain };
        Kind kind = Kind::url;
        std::string value;
    };
    std::string text;
    std::vector<Attachment> attachments;
    bool console = false;

    // Nothing, with the reason in `error`, for a command line it cannot take.
    static std::optional<ShareLaunch> parse(int argc, char** argv, std::string& error);
    // The request: one input item with the text and the attachments. An
    // image is never read: the provider hands out its path.
    std::shared_ptr<platform::ExtensionContext> makeContext() const;
};
