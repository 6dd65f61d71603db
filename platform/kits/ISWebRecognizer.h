#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Image;

// The card-recognition kit's web recogniser, played by a stand-in with no
// network: it answers from a script a test (or the demo run) sets — the
// card picture cropped to the card, then the vCard text or an error — on a
// thread of the kit, as the real kit does. Without a script it answers the
// vCard file named by QUORBEL_CARD_VCARD, or an error.
class ISWebRecognizer : public std::enable_shared_from_this<ISWebRecognizer> {
public:
    using CroppedHandler = std::function<void(std::shared_ptr<Image> cropped)>;
    // The vCard text, or an error message and no text.
    using CompletionHandler = std::function<void(const std::string& vcfString, const std::optional<std::string>& error)>;

    static std::shared_ptr<ISWebRecognizer> create() { return std::shared_ptr<ISWebRecognizer>(new ISWebRecognizer); }
    ISWebRecognizer(const ISWebRecognizer&) = delete;
    ISWebRecognizer& operator=(const ISWebRecognizer&) = delete;

    std::string baseURL;
    std::string userName;
    std::string password;
    int language = 0;

    // Both handlers run on a kit thread, the cropped one first (not at all
    // when the service finds no card in the picture).
    void cropAndRecognizeImage(std::shared_ptr<Image> image, CroppedHandler croppedHandler,
        CompletionHandler completionHandler);

    // --- Test hooks ---
    struct Script {
        bool crop = true;               // hand back the picture cropped to the card
        std::string vcfString;
        std::optional<std::string> error;
    };
    // The answer to every later recognition; nothing goes back to the file
    // or the error.
    static void setScript(std::optional<Script> script);
    // What each recognition was asked with, in order.
    struct Recognition {
        std::string baseURL;
        std::string userName;
        std::string password;
        int language = 0;
        std::shared_ptr<Image> image;
    };
    static std::vector<Recognition> recognitions();
    // While held, the service answers nothing: recognitions wait on the kit's
    // thread until it is released (reset releases it too).
    static void setHeld(bool held);
    static void reset();
    static constexpr const char* kVCardVariable = "QUORBEL_CARD_VCARD";
    static constexpr const char* kNoServiceError = "识别服务不可用";

private:
    ISWebRecognizer() = default;
};

} // namespace platform
