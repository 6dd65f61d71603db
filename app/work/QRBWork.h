#pragma once
#include <memory>
#include <optional>
#include <string>

#include "SDK/NetClient/QRBModel.h"

// A work post as the newer screens and the work data manager hold it: the
// server's dictionary kept whole, with the id, the kind and the like list
// read out of it. The kinds below differ only in their objectType code and
// their paths; everything else a screen needs it reads from the dictionary.
class QRBWork : public QRBModel {
public:
    QRBWork();

    // Keeps the dictionary; "objectType", when the dictionary names one,
    // replaces the kind's own code, so that a stored post of another kind
    // is recognised as such.
    void setSerializedDictionary(const Json& dict) override;
    // The kept dictionary with the current like list; absent when the post
    // was never given one.
    Json serializedDictionary() const override;

    // Paths by kind: "reports" 101, "announcements" 104, "posts" 105,
    // "outdoor" 106 (its list "outdoor/my"); nothing for any other kind.
    static std::optional<std::string> detailApiFor_type(const std::string& objectType);
    static std::optional<std::string> listApiFor_type(const std::string& objectType);
    static std::optional<std::string> deleteApiFor_type(const std::string& objectType);
    // A model of the kind's class, nullptr for a kind outside the table or
    // for anything but a non-empty dictionary.
    static std::shared_ptr<QRBWork> modelFor_type(const std::string& objectType, const Json& dict);

    // The like list's entries are the server's like records; a user is in
    // it when an entry (a record's "createdById", or a bare id) names him.
    const Json& likeList() const { return likeList_; }
    bool isLikedBy(const std::string& userId) const;
    // Adds the current user to the like list, or removes every entry of his.
    void toggleLike();

protected:
    explicit QRBWork(const char* objectType, const char* description);

private:
    Json likeList_;
};

// The kinds, each with its fixed objectType code.
class QRBReport : public QRBWork {
public:
    QRBReport();
};

class QRBAnnounce : public QRBWork {
public:
    QRBAnnounce();
};

class QRBShare : public QRBWork {
public:
    QRBShare();
};

class QRBOutdoor : public QRBWork {
public:
    QRBOutdoor();
};
