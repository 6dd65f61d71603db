#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

class KVDProject;

// One titled section of the project list, holding its own copy of the rows.
class KVDTomato {
public:
    using Values = std::vector<std::shared_ptr<KVDProject>>;

    static std::shared_ptr<KVDTomato> title(std::string title, Values values);
    // A section over a reply's array of project dictionaries, which it keeps
    // (the reply is never changed): the rows are the elements that make a
    // project, each made the first time it is asked for. A list of 500
    // projects shows its first frame after making the dozen it shows.
    static std::shared_ptr<KVDTomato> title(std::string title, std::shared_ptr<const Json> dictionaries);

    const std::string& title() const { return title_; }
    // Every row, made now where still waiting.
    const Values& values() const;
    std::size_t count() const { return values_.size(); }
    // Nil past the end.
    std::shared_ptr<KVDProject> objectAtIndexedSubscript(std::size_t index) const;
    void setObjectAtIndexedSubscript(const std::shared_ptr<KVDProject>& project, std::size_t index);

private:
    std::string title_;
    // A row not made yet is null here, with its dictionary beside it.
    mutable Values values_;
    mutable std::vector<const Json*> waiting_;
    std::shared_ptr<const Json> dictionaries_;
};
