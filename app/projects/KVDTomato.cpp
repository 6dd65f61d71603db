#include "projects/KVDTomato.h"

std::shared_ptr<KVDTomato> KVDTomato::title(std::string title, Values values)
{
    auto tomato = std::make_shared<KVDTomato>();
    tomato->title_ = std::move(title);
    tomato->values_ = std::move(values);
    return tomato;
}

std::shared_ptr<KVDProject> KVDTomato::objectAtIndexedSubscript(std::size_t index) const
{
    return index < values_.size() ? values_[index] : nullptr;
}

void KVDTomato::setObjectAtIndexedSubscript(const std::shared_ptr<KVDProject>& project, std::size_t index)
{
    if (index < values_.size())
        values_[index] = project;
    else if (index == values_.size())
        values_.push_back(project);
}
