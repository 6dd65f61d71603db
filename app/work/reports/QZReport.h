#pragma once
#include <memory>
#include <string>
#include <vector>

#include "SDK/NetClient/QZModel.h"

class Contact;
class WorkFile;

// One work report as the report lists read it. A member of the wrong kind
// reads as empty, so a row always has texts to show. Read-only value.
class QZReport : public QZModel {
public:
    using Contacts = std::vector<std::shared_ptr<Contact>>;

    explicit QZReport(const Json& dict);

    const std::string& reportId() const { return reportId_; }
    const std::string& title() const { return title_; }
    const std::shared_ptr<Contact>& createdByUser() const { return createdByUser_; }
    const std::string& content() const { return content_; }
    const std::vector<std::shared_ptr<WorkFile>>& files() const { return files_; }
    const Contacts& toUsers() const { return toUsers_; }
    const Contacts& toScope() const { return toScope_; }
    // The type's name in lists: "一般汇报", "日报", "周报" or "月报".
    const std::string& type() const { return type_; }
    // Milliseconds since 1970, as the server sent them.
    const std::string& time() const { return time_; }

    // Reports are the same report when their ids are.
    bool operator==(const QZReport& other) const { return reportId_ == other.reportId_; }
    std::size_t hash() const;

private:
    std::string reportId_, title_, content_, type_, time_;
    std::shared_ptr<Contact> createdByUser_;
    std::vector<std::shared_ptr<WorkFile>> files_;
    Contacts toUsers_, toScope_;
};
