#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

namespace platform {

// Uniform type identifiers the share sheets hand over.
constexpr const char* kUTTypeImage = "public.image";
constexpr const char* kUTTypePlainText = "public.plain-text";
constexpr const char* kUTTypeURL = "public.url";
constexpr const char* kUTTypeFileURL = "public.file-url";
constexpr const char* kUTTypePNG = "public.png";
constexpr const char* kUTTypeJPEG = "public.jpeg";
constexpr const char* kUTTypeUTF8PlainText = "public.utf8-plain-text";

// Whether a declared type is, or is a kind of, another ("public.jpeg" is an
// image, "public.file-url" a URL, "public.utf8-plain-text" plain text).
bool typeConformsTo(const std::string& type, const std::string& to);

// One shared thing of an input item: the types the sharing app declared for
// it and a way to load it. Loading happens off the caller's thread, on the
// shared worker threads, as the system's item providers load, and the
// completion runs there.
class ItemProvider : public std::enable_shared_from_this<ItemProvider> {
public:
    using Loader = std::function<std::optional<Json>()>;
    // The item (text, URL text or a file's path) or nothing with an error.
    using Completion = std::function<void(const std::optional<Json>& item, const std::string& error)>;

    // Declares `types` and loads with `loader`.
    static std::shared_ptr<ItemProvider> create(std::vector<std::string> types, Loader loader);
    // An item that is there already (a URL's text, a plain text).
    static std::shared_ptr<ItemProvider> withItem(std::vector<std::string> types, Json item);

    ItemProvider(std::vector<std::string> types, Loader loader);
    ItemProvider(const ItemProvider&) = delete;
    ItemProvider& operator=(const ItemProvider&) = delete;

    const std::vector<std::string>& registeredTypeIdentifiers() const { return types_; }
    bool hasItemConformingToTypeIdentifier(const std::string& type) const;
    // Loads on a worker thread; a type the provider does not conform to fails.
    void loadItemForTypeIdentifier(const std::string& type, Completion completion);

    // How many loads are under way (tests wait for none).
    static int loadsInFlight();

private:
    std::vector<std::string> types_;
    Loader loader_;
};

// One input item of the request: its text (what the sheet starts with) and
// its attachments in the order the sharing app gave them.
struct ExtensionItem {
    std::string attributedContentText;
    std::vector<std::shared_ptr<ItemProvider>> attachments;
};

// What the host app handed to the extension, and the way back: completing
// the request (the sheet closes, the shared items go back) or cancelling it.
// Either ends the request once; later calls are ignored. Main thread.
class ExtensionContext {
public:
    explicit ExtensionContext(std::vector<ExtensionItem> inputItems);
    ExtensionContext(const ExtensionContext&) = delete;
    ExtensionContext& operator=(const ExtensionContext&) = delete;

    const std::vector<ExtensionItem>& inputItems() const { return inputItems_; }

    void completeRequestReturningItems(std::vector<ExtensionItem> items, std::function<void(bool expired)> completion);
    void cancelRequestWithError(const std::string& error);

    enum class Outcome { pending, completed, cancelled };
    Outcome outcome() const { return outcome_; }
    // The host hears of the end here (the program closes the extension).
    std::function<void(Outcome)> onEnd;

private:
    void end(Outcome outcome);

    std::vector<ExtensionItem> inputItems_;
    Outcome outcome_ = Outcome::pending;
};

} // namespace platform
