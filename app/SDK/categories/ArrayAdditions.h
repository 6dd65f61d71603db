#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

// Mapping, filtering and safe indexing of lists: std::vector of any element
// type, and Json arrays (a Json that is no array reads as an empty list).
// Callbacks run in element order on the caller's thread and must not change
// the list.
//
// A mapping callback gives "nothing" as std::nullopt, a null shared_ptr or an
// absent Json (discarded); such results are left out.

namespace qrb_detail {

template <class R>
struct Mapped {
    using type = R;
    static bool present(const R&) { return true; }
    static R take(R&& r) { return std::move(r); }
};
template <class T>
struct Mapped<std::optional<T>> {
    using type = T;
    static bool present(const std::optional<T>& r) { return r.has_value(); }
    static T take(std::optional<T>&& r) { return std::move(*r); }
};
template <class T>
struct Mapped<std::shared_ptr<T>> {
    using type = std::shared_ptr<T>;
    static bool present(const std::shared_ptr<T>& r) { return r != nullptr; }
    static std::shared_ptr<T> take(std::shared_ptr<T>&& r) { return std::move(r); }
};
template <>
struct Mapped<Json> {
    using type = Json;
    static bool present(const Json& r) { return !r.is_discarded(); }
    static Json take(Json&& r) { return std::move(r); }
};

// Elements of a Json array, none for any other Json.
inline const Json::array_t& elements(const Json& list)
{
    static const Json::array_t empty;
    return list.is_array() ? list.get_ref<const Json::array_t&>() : empty;
}
template <class T>
const std::vector<T>& elements(const std::vector<T>& list) { return list; }

// Shared objects compare by their value when their type defines ==, as the
// product's models do (two contacts with one id are the same contact).
template <class T>
bool sameElement(const T& a, const T& b) { return a == b; }
template <class T>
bool sameElement(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b)
{
    if (a == b)
        return true;
    if constexpr (requires(const T& x) { x == x; })
        return a && b && *a == *b;
    return false;
}

} // namespace qrb_detail

template <class List, class F>
auto qrb_mapWithIndex(const List& list, F callback)
{
    const auto& items = qrb_detail::elements(list);
    using R = std::decay_t<decltype(callback(items.front(), std::size_t {}))>;
    using M = qrb_detail::Mapped<R>;
    std::vector<typename M::type> out;
    out.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        R r = callback(items[i], i);
        if (M::present(r))
            out.push_back(M::take(std::move(r)));
    }
    return out;
}

template <class List, class F>
auto qrb_map(const List& list, F callback)
{
    return qrb_mapWithIndex(list, [&](const auto& element, std::size_t) { return callback(element); });
}

template <class List, class F>
auto qrb_filterWithIndex(const List& list, F test)
{
    const auto& items = qrb_detail::elements(list);
    std::decay_t<decltype(items)> out;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (test(items[i], i))
            out.push_back(items[i]);
    if constexpr (std::is_same_v<List, Json>)
        return Json(std::move(out));
    else
        return out;
}

template <class List, class F>
auto qrb_filter(const List& list, F test)
{
    return qrb_filterWithIndex(list, [&](const auto& element, std::size_t) { return test(element); });
}

// The first element the test accepts (the walk stops there); nothing when none.
template <class List, class F>
auto qrb_queryFirstWithIndex(const List& list, F test)
{
    const auto& items = qrb_detail::elements(list);
    using T = typename std::decay_t<decltype(items)>::value_type;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (test(items[i], i))
            return std::optional<T>(items[i]);
    return std::optional<T>();
}

template <class List>
auto qrb_safeObjectAtIndex(const List& list, std::size_t index)
{
    const auto& items = qrb_detail::elements(list);
    using T = typename std::decay_t<decltype(items)>::value_type;
    return index < items.size() ? std::optional<T>(items[index]) : std::optional<T>();
}

// A copy without the element at the index; the whole copy when the index is
// not below the count.
template <class List>
List qrb_safeArrayByRemovingObjectAtIndex(const List& list, std::size_t index)
{
    auto items = qrb_detail::elements(list);
    if (index < items.size())
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    return List(std::move(items));
}

// A copy without every element equal to the value.
template <class T>
std::vector<T> qrb_arrayByRemovingObject(const std::vector<T>& list, const T& value)
{
    std::vector<T> out;
    out.reserve(list.size());
    for (const auto& element : list)
        if (!qrb_detail::sameElement(element, value))
            out.push_back(element);
    return out;
}

// An absent value removes nothing.
inline Json qrb_arrayByRemovingObject(const Json& list, const Json& value)
{
    Json::array_t out;
    for (const auto& element : qrb_detail::elements(list))
        if (value.is_discarded() || element != value)
            out.push_back(element);
    return Json(std::move(out));
}
