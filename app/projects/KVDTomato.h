#pragma once
#include <memory>
#include <string>
#include <vector>

class KVDProject;

// One titled section of the project list, holding its own copy of the rows.
class KVDTomato {
public:
    using Values = std::vector<std::shared_ptr<KVDProject>>;

    static std::shared_ptr<KVDTomato> title(std::string title, Values values);

    const std::string& title() const { return title_; }
    const Values& values() const { return values_; }
    std::size_t count() const { return values_.size(); }
    // Nil past the end.
    std::shared_ptr<KVDProject> objectAtIndexedSubscript(std::size_t index) const;
    void setObjectAtIndexedSubscript(const std::shared_ptr<KVDProject>& project, std::size_t index);

private:
    std::string title_;
    Values values_;
};
