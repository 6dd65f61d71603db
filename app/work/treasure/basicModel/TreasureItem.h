#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

class Contact;
class WorkFile;

// One favourite as the list request returns it: who saved what and when,
// with the saved object's copy read by the kind's own class. Items are made
// by the class name the favourites' type table gives their code, through a
// registry of item factories, so that the table alone decides what a code
// reads as. Values set once at creation; main thread.
class TreasureItem {
public:
    using Factory = std::function<std::shared_ptr<TreasureItem>()>;

    virtual ~TreasureItem();

    // The item of the favourite, or nothing: a code without a row in the
    // type table, a favourite that is not an object or is rejected.
    static std::shared_ptr<TreasureItem> treasureWithDictionary(const Json& dict);
    // Items of the list in order; what makes no item is left out (elements
    // that are not objects included).
    static std::vector<std::shared_ptr<TreasureItem>> treasuresWithDictionaries(const Json& dicts);

    // The item classes by name; the built-in kinds are there from the start.
    static void registerItemClass(const std::string& className, Factory factory);
    static std::shared_ptr<TreasureItem> makeItemOfClass(const std::string& className);

    // Reads the favourite; false rejects it (no id, no save time, no author,
    // no code or no payload member at all).
    bool initWithDictionary(const Json& dict);
    // Reads the kind's own fields from the payload.
    virtual void configWithDictionary(const Json& payload);

    const std::string& treasureId() const { return treasureId_; }
    const std::string& createdAt() const { return createdAt_; }
    const std::shared_ptr<Contact>& objectCreatedByIdInfo() const { return objectCreatedByIdInfo_; }
    const std::string& objectId() const { return objectId_; }
    const std::string& objectType() const { return objectType_; }
    // The save time as "yyyy-M-d HH:mm" in local time.
    const std::string& dateCreated() const { return dateCreated_; }
    const std::shared_ptr<Contact>& keng_createdByIdInfo() const { return kengCreatedByIdInfo_; }
    const Json& rawDict() const;

    // Kind tests: the code and the class the type table names for it.
    bool isReport() const;
    bool isTask() const;
    bool isAnnouncement() const;
    bool isPost() const;
    bool isOutdoor() const;
    bool isText() const;
    bool isAudio() const;
    bool isImage() const;
    bool isFile() const;
    bool isLink() const;

protected:
    TreasureItem();
    bool isKind(const char* code) const;

private:
    std::string treasureId_;
    std::string createdAt_;
    std::shared_ptr<Contact> objectCreatedByIdInfo_;
    std::string objectId_;
    std::string objectType_;
    std::string dateCreated_;
    std::shared_ptr<Contact> kengCreatedByIdInfo_;
    std::shared_ptr<const Json> rawDict_;
};

// A work report, announcement or share post.
class TreasureWorkItem : public TreasureItem {
public:
    static std::shared_ptr<TreasureItem> create() { return std::shared_ptr<TreasureWorkItem>(new TreasureWorkItem); }
    void configWithDictionary(const Json& payload) override;
    const std::string& title() const { return title_; }
    const std::string& content() const { return content_; }
    // The "attachments" that are non-empty texts forming an address.
    const std::vector<std::string>& imagesURLs() const { return imagesURLs_; }
    // "attachments" as sent (texts of it only; other values count as absent).
    const std::vector<std::string>& imagesUrlStrings() const { return imagesUrlStrings_; }
    const std::vector<std::shared_ptr<WorkFile>>& files() const { return files_; }

protected:
    TreasureWorkItem() = default;

private:
    std::string title_;
    std::string content_;
    std::vector<std::string> imagesURLs_;
    std::vector<std::string> imagesUrlStrings_;
    std::vector<std::shared_ptr<WorkFile>> files_;
};

class TreasureTaskItem : public TreasureWorkItem {
public:
    static std::shared_ptr<TreasureItem> create() { return std::shared_ptr<TreasureTaskItem>(new TreasureTaskItem); }
    void configWithDictionary(const Json& payload) override;
    // "dueDate" when it is a text.
    const std::optional<std::string>& dueTo() const { return dueTo_; }
    // Whole seconds since 1970.
    std::optional<std::int64_t> dueDate() const { return dueDate_; }

private:
    TreasureTaskItem() = default;
    std::optional<std::string> dueTo_;
    std::optional<std::int64_t> dueDate_;
};

class TreasureOutdoorItem : public TreasureWorkItem {
public:
    static constexpr const char* kNoPlaceText = "地点不可用";
    static std::shared_ptr<TreasureItem> create() { return std::shared_ptr<TreasureOutdoorItem>(new TreasureOutdoorItem); }
    void configWithDictionary(const Json& payload) override;
    const std::string& poiTitle() const { return poiTitle_; }
    const std::string& poiAddress() const { return poiAddress_; }

private:
    TreasureOutdoorItem() = default;
    std::string poiTitle_;
    std::string poiAddress_;
};

class TreasureTextItem : public TreasureItem {
public:
    static std::shared_ptr<TreasureItem> create() { return std::shared_ptr<TreasureTextItem>(new TreasureTextItem); }
    void configWithDictionary(const Json& payload) override;
    const std::string& text() const { return text_; }

private:
    TreasureTextItem() = default;
    std::string text_;
};

class TreasureImageItem : public TreasureItem {
public:
    static std::shared_ptr<TreasureItem> create() { return std::shared_ptr<TreasureImageItem>(new TreasureImageItem); }
    void configWithDictionary(const Json& payload) override;
    const std::string& originalImageUrl() const { return originalImageUrl_; }
    const std::string& originalImageURL() const { return originalImageUrl_; }
    // The small size variant: the address followed by "/small".
    std::string smallImageURL() const { return originalImageUrl_.empty() ? std::string() : originalImageUrl_ + "/small"; }

private:
    TreasureImageItem() = default;
    std::string originalImageUrl_;
};

class TreasureFileItem : public TreasureItem {
public:
    static std::shared_ptr<TreasureItem> create() { return std::shared_ptr<TreasureFileItem>(new TreasureFileItem); }
    void configWithDictionary(const Json& payload) override;
    const std::shared_ptr<WorkFile>& file() const { return file_; }

private:
    TreasureFileItem() = default;
    std::shared_ptr<WorkFile> file_;
};

class TreasureAudioItem : public TreasureItem {
public:
    static std::shared_ptr<TreasureItem> create() { return std::shared_ptr<TreasureAudioItem>(new TreasureAudioItem); }
    void configWithDictionary(const Json& payload) override;
    // "duration" with one decimal ("%.1f").
    const std::string& audioDuration() const { return audioDuration_; }
    const std::string& audioId() const { return audioId_; }
    // The recording's address: the file base followed by the id. An id that
    // is an address itself is taken only when it is http(s) under the file
    // base, so a favourite cannot point the player at any host; else "".
    const std::string& audioUrl() const { return audioUrl_; }
    // The recording's size in bytes ("length"), 0 when unknown.
    std::int64_t audioLength() const { return audioLength_; }

private:
    TreasureAudioItem() = default;
    std::string audioDuration_;
    std::string audioId_;
    std::string audioUrl_;
    std::int64_t audioLength_ = 0;
};

class TreasureLinkItem : public TreasureItem {
public:
    static std::shared_ptr<TreasureItem> create() { return std::shared_ptr<TreasureLinkItem>(new TreasureLinkItem); }
    void configWithDictionary(const Json& payload) override;
    const std::string& linkUrl() const { return linkUrl_; }
    const std::string& linkTitle() const { return linkTitle_; }

private:
    TreasureLinkItem() = default;
    std::string linkUrl_;
    std::string linkTitle_;
};
