#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Image;
}
class OAFileCenterFile;

// The typed content of an outgoing chat message. The send pipeline builds one
// per message with a builder below, fills in what the upload reports and
// turns it into the content JSON text that travels inside the message.
//
// Content JSON per kind (every value a text, plus "version": "1"):
//   text     "text", "type" "0"
//   picture  "width", "height", "length", "id", "url", "type" "1"
//   voice    "duration" ("%f"), "length", "audioType", "id", "type" "2"
//   file     "name", "length", "id", "url", "type" (the reported file type, else "4")
class MsgContent {
public:
    // The kinds as this class numbers them; a message's own content type for
    // a file is "4", here it is 3.
    enum Kind : std::int32_t { Text = 0, Picture = 1, Voice = 2, File = 3 };

    MsgContent() = default;

    static std::shared_ptr<MsgContent> textMsgContent(const std::string& text);
    // Width and height are the picture's size in points, truncated.
    static std::shared_ptr<MsgContent> imageMsgContent(const std::shared_ptr<platform::Image>& image);
    static std::shared_ptr<MsgContent> audioMsgContent(double duration);
    static std::shared_ptr<MsgContent> fileMsgContent(const OAFileCenterFile& file);
    // Reads a content JSON text back; anything unreadable (not JSON, not an
    // object, a "type" it does not know) gives a fresh empty text content.
    static std::shared_ptr<MsgContent> msgContentFromJson(std::string_view text);

    // The content JSON text of the kind.
    std::string buildContent() const;

    std::int32_t contentType() const { return contentType_; }
    void setContentType(std::int32_t v) { contentType_ = v; }
    std::int64_t length() const { return length_; }
    void setLength(std::int64_t v) { length_ = v; }
    const std::string& mediaId() const { return mediaId_; }
    void setMediaId(std::string v) { mediaId_ = std::move(v); }
    const std::string& text() const { return text_; }
    void setText(std::string v) { text_ = std::move(v); }
    std::int64_t width() const { return width_; }
    void setWidth(std::int64_t v) { width_ = v; }
    std::int64_t height() const { return height_; }
    void setHeight(std::int64_t v) { height_ = v; }
    // The picture while it is being sent; never written to JSON.
    const std::shared_ptr<platform::Image>& image() const { return image_; }
    void setImage(std::shared_ptr<platform::Image> v) { image_ = std::move(v); }
    double duration() const { return duration_; }
    void setDuration(double v) { duration_ = v; }
    const std::string& audioType() const { return audioType_; }
    void setAudioType(std::string v) { audioType_ = std::move(v); }
    const std::optional<std::string>& fileName() const { return fileName_; }
    void setFileName(std::optional<std::string> v) { fileName_ = std::move(v); }
    const std::string& url() const { return url_; }
    void setUrl(std::string v) { url_ = std::move(v); }
    const std::optional<std::string>& fileType() const { return fileType_; }
    void setFileType(std::optional<std::string> v) { fileType_ = std::move(v); }

private:
    std::int32_t contentType_ = Text;
    std::int64_t length_ = 0;
    std::string mediaId_;
    std::string text_;
    std::int64_t width_ = 0;
    std::int64_t height_ = 0;
    std::shared_ptr<platform::Image> image_;
    double duration_ = 0;
    std::string audioType_ = "mp3";
    std::optional<std::string> fileName_;
    std::string url_;
    std::optional<std::string> fileType_;
};
