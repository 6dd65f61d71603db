#pragma once
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

// Base of the older models, each built from one dictionary of a reply. The
// base reads nothing; subclasses take the dictionary in their constructor.
class QZModel {
public:
    QZModel() = default;
    explicit QZModel(const Json& /*dict*/) { }
    virtual ~QZModel() = default;

    // One model per element of an array, in order, each element handed over
    // as it is; an empty list for anything that is no array.
    template <class M>
    static std::vector<std::shared_ptr<M>> objectsWithArrayOfDictionaries(const Json& array)
    {
        std::vector<std::shared_ptr<M>> models;
        if (!array.is_array())
            return models;
        models.reserve(array.size());
        for (const auto& element : array)
            if (auto model = std::make_shared<M>(element))
                models.push_back(std::move(model));
        return models;
    }
};
