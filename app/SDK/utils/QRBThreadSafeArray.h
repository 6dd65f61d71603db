#pragma once
#include <algorithm>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "SDK/categories/ArrayAdditions.h"
#include "platform/foundation/Guarded.h"

// A list shared between threads: the product's container over a
// platform::Guarded list, every operation one step under its lock, so the
// contact directory can rebuild its lists on a background queue while screens
// read them. The lock is recursive, as the product's interface promises: a
// callback run under it may read the same container again on the same thread.
//
// Compound work (clear and refill, read then write, a walk that must see one
// state) goes inside lockAndDo(), or between lock().lock() and unlock().
// Elements compare as the list additions compare them: shared objects by
// their value when their type defines ==.
// Bad indexes are refused (nothing happens, nothing is returned) instead of
// failing the process.
template <class T>
class QRBThreadSafeArray {
public:
    QRBThreadSafeArray() = default;
    explicit QRBThreadSafeArray(std::vector<T> items) : arr_(std::move(items)) { }
    // A copy is a new container with its own lock and a snapshot of the items.
    QRBThreadSafeArray(const QRBThreadSafeArray& other) : arr_(other.array()) { }
    QRBThreadSafeArray& operator=(const QRBThreadSafeArray& other)
    {
        if (this != &other)
            setArray(other.array());
        return *this;
    }

    // --- Reading ---
    std::size_t count() const { return arr_.withLock([&](auto& items) { return items.size(); }); }
    std::optional<T> objectAtIndex(std::size_t index) const
    {
        return arr_.withLock([&](auto& items) { return index < items.size() ? std::optional<T>(items[index]) : std::nullopt; });
    }
    std::optional<T> firstObject() const { return objectAtIndex(0); }
    std::optional<T> lastObject() const
    {
        return arr_.withLock([&](auto& items) { return items.empty() ? std::nullopt : std::optional<T>(items.back()); });
    }
    bool containsObject(const T& value) const { return indexOfObject(value).has_value(); }
    std::optional<std::size_t> indexOfObject(const T& value) const
    {
        return arr_.withLock([&](auto& items) -> std::optional<std::size_t> {
            for (std::size_t i = 0; i < items.size(); ++i)
                if (qrb_detail::sameElement(items[i], value))
                    return i;
            return std::nullopt;
        });
    }
    // The index of the first element the test accepts; the lock is held
    // through every call of the test.
    std::optional<std::size_t> indexOfObjectPassingTest(const std::function<bool(const T&, std::size_t)>& test) const
    {
        return arr_.withLock([&](auto& items) -> std::optional<std::size_t> {
            for (std::size_t i = 0; i < items.size(); ++i)
                if (test(items[i], i))
                    return i;
            return std::nullopt;
        });
    }
    // A plain snapshot, not guarded afterwards.
    std::vector<T> array() const { return arr_.withLock([&](auto& items) { return items; }); }

    // Holds the lock from the first element to the last. Setting `stop` ends
    // the walk. The block must not change this container.
    void enumerateObjectsUsingBlock(const std::function<void(const T&, std::size_t, bool& stop)>& block) const
    {
        arr_.withLock([&](const std::vector<T>& items) {
            bool stop = false;
            for (std::size_t i = 0; i < items.size() && !stop; ++i)
                block(items[i], i, stop);
        });
    }

    // --- Changes ---
    void addObject(T value) { arr_.withLock([&](auto& items) { items.push_back(std::move(value)); }); }
    void addObjectsFromArray(const std::vector<T>& values)
    {
        arr_.withLock([&](auto& items) { items.insert(items.end(), values.begin(), values.end()); });
    }
    bool insertObject(T value, std::size_t index)
    {
        return arr_.withLock([&](auto& items) {
            if (index > items.size())
                return false;
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), std::move(value));
            return true;
        });
    }
    bool replaceObjectAtIndex(std::size_t index, T value)
    {
        return arr_.withLock([&](auto& items) {
            if (index >= items.size())
                return false;
            items[index] = std::move(value);
            return true;
        });
    }
    bool removeObjectAtIndex(std::size_t index)
    {
        return arr_.withLock([&](auto& items) {
            if (index >= items.size())
                return false;
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
            return true;
        });
    }
    void removeLastObject()
    {
        arr_.withLock([&](auto& items) {
            if (!items.empty())
                items.pop_back();
        });
    }
    // Removes every element equal to the value.
    void removeObject(const T& value)
    {
        arr_.withLock([&](auto& items) { std::erase_if(items, [&](const T& e) { return qrb_detail::sameElement(e, value); }); });
    }
    void removeObjectsInArray(const std::vector<T>& values)
    {
        arr_.withLock([&](auto& items) {
            std::erase_if(items, [&](const T& e) {
                return std::any_of(values.begin(), values.end(), [&](const T& v) { return qrb_detail::sameElement(e, v); });
            });
        });
    }
    void removeAllObjects() { arr_.withLock([&](auto& items) { items.clear(); }); }
    void setArray(std::vector<T> values) { arr_.withLock([&](auto& items) { items = std::move(values); }); }
    void sortUsingComparator(const std::function<bool(const T&, const T&)>& less)
    {
        arr_.withLock([&](auto& items) { std::stable_sort(items.begin(), items.end(), less); });
    }

    // --- Lock access ---
    void lockAndDo(const std::function<void()>& block) const
    {
        arr_.withLock([&](const std::vector<T>&) {
            if (block)
                block();
        });
    }
    std::recursive_mutex& lock() const { return arr_.mutex(); }

    // Same elements in the same order: the other container's snapshot is
    // compared under this one's lock, so no two locks are ever held together.
    bool operator==(const QRBThreadSafeArray& other) const
    {
        if (this == &other)
            return true;
        const auto theirs = other.array();
        return arr_.withLock([&](const std::vector<T>& items) {
            return std::equal(items.begin(), items.end(), theirs.begin(), theirs.end(),
                [](const T& a, const T& b) { return qrb_detail::sameElement(a, b); });
        });
    }

private:
    platform::Guarded<std::vector<T>, std::recursive_mutex> arr_;
};
