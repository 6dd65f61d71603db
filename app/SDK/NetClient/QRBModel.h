#pragma once
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

// Base of the newer models: built from a reply's dictionary, keeping the
// dictionary it came from and able to give one back. A subclass overrides
// setSerializedDictionary (calling the base first, then reading its own
// members) and serializedDictionary, and sets its kind's chineseDescription
// and objectType.
class QRBModel {
public:
    QRBModel() = default;
    virtual ~QRBModel() = default;

    // Keeps the dictionary as debugRequestData and reads objectId from "id".
    virtual void setSerializedDictionary(const Json& dict);
    // The model as a dictionary; the base has none (absent).
    virtual Json serializedDictionary() const;

    // A new M for a non-empty dictionary, else nullptr.
    template <class M>
    static std::shared_ptr<M> objectWithDictionary(const Json& dict);
    // objectWithDictionary per element in order, skipping elements that are no
    // dictionary or give no model. Nothing (an empty list) when no model came
    // out or the value is no array.
    template <class M>
    static std::vector<std::shared_ptr<M>> objectsWithArrayOfDictionaries(const Json& array);
    template <class M>
    static std::shared_ptr<M> fromDict(const Json& dict) { return objectWithDictionary<M>(dict); }
    template <class M>
    static std::vector<std::shared_ptr<M>> fromDicts(const Json& array) { return objectsWithArrayOfDictionaries<M>(array); }
    // When every element is an M: their dictionaries in order, absent ones
    // skipped; otherwise an empty array.
    template <class M, class E>
    static Json toDicts(const std::vector<std::shared_ptr<E>>& models);
    // An M with a non-empty objectId.
    template <class M, class E>
    static bool isValid(const std::shared_ptr<E>& object);
    // Every element valid; an empty list passes.
    template <class M, class E>
    static bool areValid(const std::vector<std::shared_ptr<E>>& objects);

    const std::string& chineseDescription() const { return chineseDescription_; }
    const std::string& objectId() const { return objectId_; }
    void setObjectId(std::string objectId) { objectId_ = std::move(objectId); }
    const std::string& objectType() const { return objectType_; }
    void setObjectType(std::string objectType) { objectType_ = std::move(objectType); }
    const Json& debugRequestData() const { return debugRequestData_; }
    void setDebugRequestData(Json dict) { debugRequestData_ = std::move(dict); }

protected:
    void setChineseDescription(std::string text) { chineseDescription_ = std::move(text); }
    // As setSerializedDictionary, but debugRequestData leaves out the named
    // members: a model whose nested lists become models of their own (a
    // team's projects, a project's people) does not hold them twice.
    void setSerializedDictionaryWithout(const Json& dict, std::initializer_list<std::string_view> nested);

private:
    std::string chineseDescription_;
    std::string objectId_;
    std::string objectType_;
    Json debugRequestData_;
};

std::string qrbModelIdOf(const Json& dict);

template <class M>
std::shared_ptr<M> QRBModel::objectWithDictionary(const Json& dict)
{
    if (!dict.is_object() || dict.empty())
        return nullptr;
    auto model = std::make_shared<M>();
    model->setObjectId(qrbModelIdOf(dict));
    model->setSerializedDictionary(dict);
    return model;
}

template <class M>
std::vector<std::shared_ptr<M>> QRBModel::objectsWithArrayOfDictionaries(const Json& array)
{
    std::vector<std::shared_ptr<M>> models;
    if (!array.is_array())
        return models;
    for (const auto& element : array)
        if (element.is_object())
            if (auto model = objectWithDictionary<M>(element))
                models.push_back(std::move(model));
    return models;
}

template <class M, class E>
Json QRBModel::toDicts(const std::vector<std::shared_ptr<E>>& models)
{
    Json dicts = Json::array();
    for (const auto& model : models)
        if (!dynamic_cast<const M*>(model.get()))
            return Json::array();
    for (const auto& model : models) {
        Json dict = model->serializedDictionary();
        if (!dict.is_discarded() && !dict.is_null())
            dicts.push_back(std::move(dict));
    }
    return dicts;
}

template <class M, class E>
bool QRBModel::isValid(const std::shared_ptr<E>& object)
{
    auto* model = dynamic_cast<const M*>(object.get());
    return model && !model->objectId().empty();
}

template <class M, class E>
bool QRBModel::areValid(const std::vector<std::shared_ptr<E>>& objects)
{
    for (const auto& object : objects)
        if (!isValid<M>(object))
            return false;
    return true;
}
