#pragma once
#include "files/OAFileCenterRecord.h"

// A document-centre record shown inside one chat conversation: its source is
// only the first receiver.
class ThreadFileCenterRecord : public OAFileCenterRecord {
public:
    using OAFileCenterRecord::OAFileCenterRecord;

    // Thread records, one per dictionary element; nothing for an empty or
    // absent array.
    static std::optional<std::vector<std::shared_ptr<OAFileCenterRecord>>> instancesFromArray(const Json& array);

    // "来自<first receiver>", "" without receivers.
    std::string formatSourceDescription() const override;
};
