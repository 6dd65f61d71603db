#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "SDK/NetClient/QZModel.h"
#include "contacts/PackedIds.h"
#include "platform/foundation/Guarded.h"

class FlatJsonObject;

// One member of the organisation as the directory holds him: contact data,
// account status and roles, read from the address-book item the server sends.
//
// Account status travels as a text: "0" not activated (invited, never signed
// in), "1" activated, "2" blocked, "3" deleted. Roles are texts: "1"
// administrator, "4" announcement administrator; "root" "1" marks the
// organisation's super administrator. A deleted user stays in the directory
// so old names still resolve; lists leave him out (isUserVisible).
//
// The directory builds and replaces records on background threads while
// screens read them on the main thread, so the fields sit behind the record's
// one lock (platform::Guarded) and are read and written as a whole.
class QPAddressBookUser : public QZModel, public std::enable_shared_from_this<QPAddressBookUser> {
public:
    // The empty user: every text empty, status "1" (activated).
    QPAddressBookUser();
    // Texts are taken only when they are texts; "id", "root" and "type" also
    // take other values in their printed form. No status (or an empty one)
    // reads as "1".
    explicit QPAddressBookUser(const Json& dict);
    // The same user from an item in the flat form (texts and arrays of texts),
    // read without a tree; nothing when "id", "root" or "type" is an array,
    // whose printed form only the general reader gives.
    static std::shared_ptr<QPAddressBookUser> fromFlatItem(const FlatJsonObject& item);
    QPAddressBookUser(const QPAddressBookUser&) = delete;
    QPAddressBookUser& operator=(const QPAddressBookUser&) = delete;

    // The directory's user of the id; an empty user (never nothing) for an
    // unknown id or while no directory is open.
    static std::shared_ptr<QPAddressBookUser> getUserWithId(const std::string& userId);
    // A user with a non-empty id.
    static bool qrb_isValid(const std::shared_ptr<const QZModel>& object);

    // The dictionary the JSON writer emits: only the fields that are not
    // empty, "avatar" from thumbnail(); the roles are not written.
    Json proxyForJson() const;

    // --- Account ---
    bool isCurrentUser() const;
    bool isUnActivated() const { return status() == kStatusUnActivated; }
    bool isActivated() const { return status() == kStatusActivated; }
    bool isBlocked() const { return status() == kStatusBlocked; }
    // Asked of every member at each listing and search: answered from a
    // flag kept with the status, without the record's lock.
    bool isDeleted() const { return deleted_.load(std::memory_order_relaxed); }
    // The one visibility rule of the directory: everybody but the deleted.
    bool isUserVisible() const { return !isDeleted(); }
    bool isAdmin() const;
    bool isAnnounceAdmin() const;
    // Has roles, none of them the administrator's.
    bool isNormal() const;
    bool isRoot() const { return root() == "1"; }
    // The system assistant: type "5", or the assistant's fixed name.
    bool isSecretary() const;
    // Adds the administrator role (once) or removes every copy of it.
    void SetAsAdmin(bool admin);

    // Name of the status badge image, "" for none. The super administrator
    // outranks every other badge, a blocked or not activated account outranks
    // the administrator's.
    std::string getStatusImagePath() const;
    std::string getCellStatusImagePath() const { return getStatusImagePath(); }

    // --- Administrator requests (main thread) ---
    // Toggles the administrator role on the server (PUT "contacts/<id>"); on
    // success the record follows. The completion runs once either way.
    void makeChangeAdminRoleRequest(std::function<void()> completion);
    // Marks the account deleted on the server (POST "contacts/status"); on
    // success the record's status becomes "3". The completion gets whether
    // it worked.
    void deleteAccount(std::function<void(bool deleted)> completion);

    // --- Fields ---
    // The signed-in user's own record answers his current avatar, so a
    // picture changed in the profile shows everywhere at once.
    std::string thumbnail() const;
    void setThumbnail(std::string v) { setText(kTextThumbnail, v); }
    std::string userID() const { return text(kTextUserID); }
    void setUserID(std::string v) { setText(kTextUserID, v); }
    std::string fullName() const { return text(kTextFullName); }
    void setFullName(std::string v) { setText(kTextFullName, v); }
    std::string name() const { return rare(&RareFields::name); }
    void setName(std::string v) { setRare(&RareFields::name, std::move(v)); }
    std::string jobTitle() const { return text(kTextJobTitle); }
    void setJobTitle(std::string v) { setText(kTextJobTitle, v); }
    std::string email() const { return text(kTextEmail); }
    void setEmail(std::string v) { setText(kTextEmail, v); }
    std::string mobile() const { return text(kTextMobile); }
    void setMobile(std::string v) { setText(kTextMobile, v); }
    // The landline number.
    std::string phone() const { return rare(&RareFields::phone); }
    void setPhone(std::string v) { setRare(&RareFields::phone, std::move(v)); }
    std::string status() const { return text(kTextStatus); }
    void setStatus(std::string v)
    {
        const bool deleted = v == kStatusDeleted;
        setText(kTextStatus, v);
        if (deleted_.exchange(deleted, std::memory_order_relaxed) != deleted)
            visibilityChanges_.fetch_add(1, std::memory_order_acq_rel);
    }
    // Raised whenever a record's deleted flag turns, after the flag has: a
    // list that left deleted members out is current while this stands.
    static std::uint64_t visibilityChanges() { return visibilityChanges_.load(std::memory_order_acquire); }
    std::string introduction() const { return rare(&RareFields::introduction); }
    void setIntroduction(std::string v) { setRare(&RareFields::introduction, std::move(v)); }
    // As the server sent it; null when absent.
    Json sex() const;
    void setSex(Json v);
    std::string root() const { return rare(&RareFields::root); }
    void setRoot(std::string v) { setRare(&RareFields::root, std::move(v)); }
    Json managerId() const;
    void setManagerId(Json v);
    std::string qqId() const { return rare(&RareFields::qqId); }
    void setQqId(std::string v) { setRare(&RareFields::qqId, std::move(v)); }
    // Milliseconds since 1970 as decimal text.
    std::string birthday() const { return rare(&RareFields::birthday); }
    void setBirthday(std::string v) { setRare(&RareFields::birthday, std::move(v)); }
    std::string joinAt() const { return rare(&RareFields::joinAt); }
    void setJoinAt(std::string v) { setRare(&RareFields::joinAt, std::move(v)); }
    std::vector<std::string> roles() const { return fields_.withLock([](const Fields& f) { return f.roles.toVector(); }); }
    void setRoles(const std::vector<std::string>& v);
    std::string pinyinName() const { return text(kTextPinyinName); }
    void setPinyinName(std::string v) { setText(kTextPinyinName, v); }
    std::string firstPinyin() const { return text(kTextFirstPinyin); }
    void setFirstPinyin(std::string v) { setText(kTextFirstPinyin, v); }
    // The texts a directory search matches (initials, pinyin, mobile, name)
    // handed to `read` under one lock, so a search over every member copies
    // none of them.
    template <class F>
    auto readSearchTexts(F&& read) const
    {
        return fields_.withLock([&](const Fields& f) {
            return read(f.texts.get(kTextFirstPinyin), f.texts.get(kTextPinyinName), f.texts.get(kTextMobile),
                f.texts.get(kTextFullName));
        });
    }
    // The directory item type: "1" an ordinary user, "5" the system assistant.
    std::string type() const { return text(kTextType); }
    void setType(std::string v) { setText(kTextType, v); }

    static constexpr const char* kStatusUnActivated = "0";
    static constexpr const char* kStatusActivated = "1";
    static constexpr const char* kStatusBlocked = "2";
    static constexpr const char* kStatusDeleted = "3";
    static constexpr const char* kRoleAdmin = "1";
    static constexpr const char* kRoleAnnounceAdmin = "4";

private:
    // Builds the fields from a reader of either form.
    template <class Source>
    void fill(const Source& source);
    bool hasRole(const char* role) const;

    // What few members fill in: held apart, so the tens of thousands of
    // records of a large organisation carry one pointer for them.
    struct RareFields {
        std::string name;
        std::string phone;
        std::string introduction;
        Json sex;
        std::string root;
        Json managerId;
        std::string qqId;
        std::string birthday;
        std::string joinAt;
    };
    // Copied with the record's fields (a snapshot copies everything).
    struct RareHolder {
        std::unique_ptr<RareFields> fields;
        RareHolder() = default;
        RareHolder(const RareHolder& other) : fields(other.fields ? std::make_unique<RareFields>(*other.fields) : nullptr) { }
        RareHolder& operator=(const RareHolder& other)
        {
            fields = other.fields ? std::make_unique<RareFields>(*other.fields) : nullptr;
            return *this;
        }
        RareHolder(RareHolder&&) noexcept = default;
        RareHolder& operator=(RareHolder&&) noexcept = default;
        ~RareHolder();
    };
    // The texts nearly every member has, one after another in one text, each
    // found by where it ends: a record holds one allocation for all of them
    // rather than a text (and often an allocation) each, and a directory of
    // tens of thousands of members takes that much less memory to restore.
    enum Text : std::uint8_t {
        kTextThumbnail,
        kTextUserID,
        kTextFullName,
        kTextJobTitle,
        kTextEmail,
        kTextMobile,
        kTextStatus,
        kTextPinyinName,
        kTextFirstPinyin,
        kTextType,
        kTextCount
    };
    class PackedTexts {
    public:
        std::string_view get(Text which) const
        {
            const std::uint32_t start = which == 0 ? 0 : ends_[which - 1];
            return std::string_view(bytes_).substr(start, ends_[which] - start);
        }
        void set(Text which, std::string_view value)
        {
            const std::uint32_t start = which == 0 ? 0 : ends_[which - 1];
            const std::uint32_t length = ends_[which] - start;
            bytes_.replace(start, length, value);
            for (std::size_t i = which; i < kTextCount; ++i)
                ends_[i] = ends_[i] - length + static_cast<std::uint32_t>(value.size());
        }
        // Every text at once, in the order of Text, in one allocation.
        void assign(const std::array<std::string_view, kTextCount>& values)
        {
            std::size_t size = 0;
            for (const auto& value : values)
                size += value.size();
            bytes_.clear();
            bytes_.reserve(size);
            for (std::size_t i = 0; i < kTextCount; ++i) {
                bytes_.append(values[i]);
                ends_[i] = static_cast<std::uint32_t>(bytes_.size());
            }
        }

    private:
        std::string bytes_;
        std::array<std::uint32_t, kTextCount> ends_ {};
    };
    struct Fields {
        Fields() { texts.set(kTextStatus, kStatusActivated); }
        PackedTexts texts;
        PackedIds roles;
        RareHolder rare;
    };
    std::string text(Text which) const
    {
        return fields_.withLock([which](const Fields& f) { return std::string(f.texts.get(which)); });
    }
    void setText(Text which, std::string_view value)
    {
        fields_.withLock([&](Fields& f) { f.texts.set(which, value); });
    }
    template <class T>
    T rare(T RareFields::*member) const
    {
        return fields_.withLock([&](const Fields& f) { return f.rare.fields ? (*f.rare.fields).*member : T(); });
    }
    template <class T>
    void setRare(T RareFields::*member, T value)
    {
        fields_.withLock([&](Fields& f) {
            if (!f.rare.fields)
                f.rare.fields = std::make_unique<RareFields>();
            (*f.rare.fields).*member = std::move(value);
        });
    }
    platform::Guarded<Fields> fields_;
    std::atomic<bool> deleted_ { false };
    static inline std::atomic<std::uint64_t> visibilityChanges_ { 0 };
};
