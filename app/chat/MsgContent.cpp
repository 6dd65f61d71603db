/*
 * Builds the content of a chat message and converts it to and from the JSON text that carries it.
 * Each builder fills in what is known before sending, the setters add what comes later, and
 * buildContent writes out only the members of the current kind. msgContentFromJson goes the other
 * way, parsing numbers out of JSON strings. Kind and JSON type part ways for files: kind 3 is
 * written as "4" or the reported file type, and only "4" is read back as a file.
 */
#include "chat/MsgContent.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "SDK/NetClient/JsonAccess.h"
#include "SDK/categories/StringToNumber.h"
#include "files/OAFileCenterFile.h"
#include "platform/graphics/Image.h"

namespace {

// Formats in two passes, first measuring and then writing, so 12.5 becomes "12.500000".
std::string sixDecimals(double value)
{
    // "%f" writes every digit before the point: a duration of 1e300 takes
    // over 300 characters, and a fixed buffer would cut the number short.
    const int length = std::snprintf(nullptr, 0, "%f", value);
    // snprintf reports a failure as a negative length, which must not reach the size cast below.
    if (length <= 0)
        return "0.000000";
    std::string text(static_cast<std::size_t>(length), '\0');
    // The extra 1 is for the terminator, which lands on the string's own closing null: "12.500000"
    // has 9 characters and needs 10.
    std::snprintf(text.data(), text.size() + 1, "%f", value);
    return text;
}

} // namespace

std::shared_ptr<MsgContent> MsgContent::textMsgContent(const std::string& text)
{
    auto content = std::make_shared<MsgContent>();
    content->contentType_ = Text;
    content->text_ = text;
    return content;
}

std::shared_ptr<MsgContent> MsgContent::imageMsgContent(const std::shared_ptr<platform::Image>& image)
{
    auto content = std::make_shared<MsgContent>();
    content->contentType_ = Picture;
    content->image_ = image;
    // A null image is accepted and leaves width and height at 0.
    if (image) {
        const auto size = image->size();
        content->width_ = static_cast<std::int64_t>(size.width);
        content->height_ = static_cast<std::int64_t>(size.height);
    }
    return content;
}

std::shared_ptr<MsgContent> MsgContent::audioMsgContent(double duration)
{
    auto content = std::make_shared<MsgContent>();
    // Length and media id keep their defaults until set, and the audio type stays "mp3".
    content->contentType_ = Voice;
    content->duration_ = duration;
    return content;
}

std::shared_ptr<MsgContent> MsgContent::fileMsgContent(const OAFileCenterFile& file)
{
    auto content = std::make_shared<MsgContent>();
    // The file type stays unset here, so buildContent writes "4" unless setFileType supplies
    // another.
    content->contentType_ = File;
    content->length_ = file.fileSize();
    content->fileName_ = file.fileName();
    content->mediaId_ = file.fileID();
    content->url_ = file.fileUrl();
    return content;
}

std::shared_ptr<MsgContent> MsgContent::msgContentFromJson(std::string_view text)
{
    auto content = std::make_shared<MsgContent>();
    const Json dict = dictionaryWithJsonString(text);
    // The result is never null: the fresh object is already a text content with empty text, and an
    // unknown type falls through the chain below to the same result.
    if (!isDictionary(dict))
        return content;
    const std::string type = jsonStringAtPath(dict, "type");
    if (type == "0") {
        content->contentType_ = Text;
        content->text_ = jsonStringAtPath(dict, "text");
    } else if (type == "1") {
        // The address is not read back: a rebuilt picture content is
        // addressed by its media id alone.
        content->contentType_ = Picture;
        content->width_ = integerValue(jsonStringAtPath(dict, "width"));
        content->height_ = integerValue(jsonStringAtPath(dict, "height"));
        content->length_ = integerValue(jsonStringAtPath(dict, "length"));
        content->mediaId_ = jsonStringAtPath(dict, "id");
    } else if (type == "2") {
        content->contentType_ = Voice;
        content->duration_ = doubleValue(jsonStringAtPath(dict, "duration"));
        content->length_ = integerValue(jsonStringAtPath(dict, "length"));
        content->audioType_ = jsonStringAtPath(dict, "audioType");
        content->mediaId_ = jsonStringAtPath(dict, "id");
    } else if (type == "4") {
        // JSON type "4" becomes kind 3; the file type is left unset, so building this content
        // again writes "4".
        content->contentType_ = File;
        content->length_ = integerValue(jsonStringAtPath(dict, "length"));
        content->fileName_ = jsonStringAtPath(dict, "name");
        content->mediaId_ = jsonStringAtPath(dict, "id");
        content->url_ = jsonStringAtPath(dict, "url");
    }
    return content;
}

std::string MsgContent::buildContent() const
{
    Json dict = Json::object();
    // The kind is a plain integer that setContentType can set to anything; a value outside the
    // four kinds gives an object holding only "version".
    switch (contentType_) {
    case Text:
        dict["text"] = text_;
        dict["type"] = "0";
        break;
    case Picture:
        dict["width"] = std::to_string(width_);
        dict["height"] = std::to_string(height_);
        dict["length"] = std::to_string(length_);
        dict["id"] = mediaId_;
        dict["type"] = "1";
        dict["url"] = url_;
        break;
    case Voice:
        dict["duration"] = sixDecimals(duration_);
        dict["length"] = std::to_string(length_);
        dict["audioType"] = audioType_;
        dict["type"] = "2";
        dict["id"] = mediaId_;
        break;
    case File:
        // A file whose name is not known yet still gets a well-formed
        // content: readers expect every member of the kind to be a text.
        dict["name"] = fileName_.value_or("");
        dict["length"] = std::to_string(length_);
        dict["id"] = mediaId_;
        // An upload that reports an empty type says nothing about it.
        dict["type"] = fileType_ && !fileType_->empty() ? *fileType_ : std::string("4");
        dict["url"] = url_;
        break;
    default:
        break;
    }
    dict["version"] = "1";
    return jsonStringFromObject(dict);
}
