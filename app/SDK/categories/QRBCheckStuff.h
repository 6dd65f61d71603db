#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

// Kind tests that guard every use of server data and of objects handed
// between screens. The class to test against is the template argument:
//   qrb_isKind<std::string>(value)      a text
//   qrb_isKind<Json::object_t>(value)   a dictionary
//   qrb_isKind<Json::array_t>(value)    an array
//   qrb_isKind<double>(value)           a number
//   qrb_isKind<Contact>(sharedPtr)      an object of the class or a subclass
// qrb_isValid is the same test, made stricter for texts (non-empty) and for
// classes that define `static bool qrb_isValid(const std::shared_ptr<T>&)`.

namespace qrb_detail {

template <class K>
bool jsonIsKind(const Json& value)
{
    if constexpr (std::is_same_v<K, std::string>)
        return value.is_string();
    else if constexpr (std::is_same_v<K, Json::object_t>)
        return value.is_object();
    else if constexpr (std::is_same_v<K, Json::array_t>)
        return value.is_array();
    else if constexpr (std::is_same_v<K, bool>)
        return value.is_boolean();
    else if constexpr (std::is_arithmetic_v<K>)
        return value.is_number();
    else
        return false;
}

} // namespace qrb_detail

template <class K>
bool qrb_isKind(const Json& value)
{
    return qrb_detail::jsonIsKind<K>(value);
}

template <class K, class E>
bool qrb_isKind(const std::shared_ptr<E>& object)
{
    return dynamic_cast<const K*>(object.get()) != nullptr;
}

// An array whose elements all pass qrb_isKind<K>; an empty array passes.
template <class K>
bool qrb_areKind(const Json& value)
{
    if (!value.is_array())
        return false;
    for (const auto& element : value)
        if (!qrb_isKind<K>(element))
            return false;
    return true;
}

template <class K, class E>
bool qrb_areKind(const std::vector<std::shared_ptr<E>>& objects)
{
    for (const auto& object : objects)
        if (!qrb_isKind<K>(object))
            return false;
    return true;
}

template <class K>
bool qrb_isValid(const Json& value)
{
    if constexpr (std::is_same_v<K, std::string>)
        return value.is_string() && !value.get_ref<const std::string&>().empty();
    else
        return qrb_isKind<K>(value);
}

template <class K, class E>
bool qrb_isValid(const std::shared_ptr<E>& object)
{
    if constexpr (requires { K::qrb_isValid(object); })
        return K::qrb_isValid(object);
    else
        return qrb_isKind<K>(object);
}

template <class K>
bool qrb_areValid(const Json& value)
{
    if (!value.is_array())
        return false;
    for (const auto& element : value)
        if (!qrb_isValid<K>(element))
            return false;
    return true;
}

template <class K, class E>
bool qrb_areValid(const std::vector<std::shared_ptr<E>>& objects)
{
    for (const auto& object : objects)
        if (!qrb_isValid<K>(object))
            return false;
    return true;
}

// qrb_notNil: the value when it is of the kind, else a new empty one.
template <class K>
Json qrb_notNil(const Json& value)
{
    if (qrb_isKind<K>(value))
        return value;
    if constexpr (std::is_same_v<K, std::string>)
        return Json("");
    else if constexpr (std::is_same_v<K, Json::object_t>)
        return Json::object();
    else if constexpr (std::is_same_v<K, Json::array_t>)
        return Json::array();
    else
        return Json(K {});
}
