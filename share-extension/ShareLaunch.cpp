/*
 * Turns a command line into a share request in two steps: parse collects the text and the
 * attachments in a ShareLaunch, and makeContext wraps them as the single input item of an
 * extension context. Parsing stops at the first bad option and leaves the reason in the error
 * text. Each attachment is given a type identifier chosen from its kind and, for links and images,
 * from how its value begins or ends.
 */
#include "ShareLaunch.h"

#include "platform/foundation/ExtensionContext.h"

#include <nlohmann/json.hpp>

std::optional<ShareLaunch> ShareLaunch::parse(int argc, char** argv, std::string& error)
{
    ShareLaunch launch;
    bool hasUrl = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next word and moves i past it, so the loop does not read the value as an
        // option. The word is taken whatever it looks like: "--text --url" makes the text "--url".
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        // Both spellings of this option are accepted and their value is dropped here; otherwise
        // they would end as unknown options.
        if (arg == "--home") {
            if (!value())
                return std::nullopt;
        } else if (arg.rfind("--home=", 0) == 0) {
        } else if (arg == "--console") {
            launch.console = true;
        } else if (arg == "--text") {
            auto v = value();
            if (!v)
                return std::nullopt;
            launch.text = *v;
        } else if (arg == "--url" || arg == "--image" || arg == "--plain") {
            auto v = value();
            if (!v)
                return std::nullopt;
            const auto kind = arg == "--url" ? Attachment::Kind::url
                : arg == "--image"           ? Attachment::Kind::image
                                             : Attachment::Kind::plain;
            hasUrl = hasUrl || kind == Attachment::Kind::url;
            launch.attachments.push_back({ kind, *v });
        } else {
            error = "unknown option: " + arg;
            return std::nullopt;
        }
    }
    // Checked after the loop, since the link may stand anywhere among the options.
    if (!hasUrl) {
        error = "--url is needed";
        return std::nullopt;
    }
    return launch;
}

std::shared_ptr<platform::ExtensionContext> ShareLaunch::makeContext() const
{
    platform::ExtensionItem item;
    item.attributedContentText = text;
    for (const auto& attachment : attachments) {
        switch (attachment.kind) {
        case Attachment::Kind::url: {
            // Looks for the prefix at position 0 only, so a web link with "file:" further on keeps
            // the plain URL type.
            const bool file = attachment.value.rfind("file:", 0) == 0;
            item.attachments.push_back(
                platform::ItemProvider::withItem({ file ? platform::kUTTypeFileURL : platform::kUTTypeURL }, attachment.value));
            break;
        }
        case Attachment::Kind::image: {
            const auto& path = attachment.value;
            // The length is tested first, as size() - 4 would wrap round for a shorter path and
            // compare would throw. "a.png" has 5 characters and passes; other endings are declared
            // as JPEG.
            const bool png = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
            item.attachments.push_back(platform::ItemProvider::withItem({ png ? platform::kUTTypePNG : platform::kUTTypeJPEG }, path));
            break;
        }
        case Attachment::Kind::plain:
            item.attachments.push_back(platform::ItemProvider::withItem({ platform::kUTTypeUTF8PlainText }, attachment.value));
            break;
        }
    }
    return std::make_shared<platform::ExtensionContext>(std::vector<platform::ExtensionItem> { std::move(item) });
}
