/*
 * Keeps a section's rows either as ready projects or as pointers into a shared reply, made into
 * projects on first access. values_ and waiting_ match by index, and a non-null waiting_ entry
 * marks a row still to be made. Making a row updates both, so even const reads change the object.
 */
#include "projects/KVDTomato.h"

#include <nlohmann/json.hpp>

#include "tasks/KVDProject.h"

std::shared_ptr<KVDTomato> KVDTomato::title(std::string title, Values values)
{
    auto tomato = std::make_shared<KVDTomato>();
    tomato->title_ = std::move(title);
    tomato->values_ = std::move(values);
    return tomato;
}

std::shared_ptr<KVDTomato> KVDTomato::title(std::string title, std::shared_ptr<const Json> dictionaries)
{
    auto tomato = std::make_shared<KVDTomato>();
    tomato->title_ = std::move(title);
    if (dictionaries && dictionaries->is_array()) {
        // The elements objectsWithArrayOfDictionaries would make a project of.
        for (const auto& element : *dictionaries)
            if (element.is_object() && !element.empty())
                tomato->waiting_.push_back(&element);
        // Sized before any row exists, so that count() is right from the start: [{"a":1}, {}, 5]
        // gives one row.
        tomato->values_.resize(tomato->waiting_.size());
        // waiting_ points into this array, so the section must hold it.
        tomato->dictionaries_ = std::move(dictionaries);
    }
    return tomato;
}

const KVDTomato::Values& KVDTomato::values() const
{
    for (std::size_t i = 0; i < waiting_.size(); ++i)
        objectAtIndexedSubscript(i);
    return values_;
}

std::shared_ptr<KVDProject> KVDTomato::objectAtIndexedSubscript(std::size_t index) const
{
    if (index >= values_.size())
        return nullptr;
    if (index < waiting_.size() && waiting_[index]) {
        values_[index] = QRBModel::objectWithDictionary<KVDProject>(*waiting_[index]);
        // Cleared so that later reads return the same project instead of building another.
        waiting_[index] = nullptr;
    }
    return values_[index];
}

void KVDTomato::setObjectAtIndexedSubscript(const std::shared_ptr<KVDProject>& project, std::size_t index)
{
    if (index < values_.size()) {
        values_[index] = project;
        // Otherwise the next read would replace the assigned project with one built from the
        // dictionary.
        if (index < waiting_.size())
            waiting_[index] = nullptr;
    } else if (index == values_.size()) {
        // Appended rows have no waiting_ entry, hence the separate bounds checks on waiting_.
        // Indexes further past the end are ignored.
        values_.push_back(project);
    }
}
