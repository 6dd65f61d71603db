#pragma once
#include <algorithm>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "SDK/categories/ArrayAdditions.h"

// A list shared between threads: every operation runs under the container's
// one recursive lock, so the contact directory can rebuild its lists on a
// background queue while screens read them. The lock is recursive: a callback
// run under it may read the same container again on the same thread.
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
    std::size_t count() const { return locked([&] { return arr_.size(); }); }
    std::optional<T> objectAtIndex(std::size_t index) const
    {
        return locked([&] { return index < arr_.size() ? std::optional<T>(arr_[index]) : std::nullopt; });
    }
    std::optional<T> firstObject() const { return objectAtIndex(0); }
    std::optional<T> lastObject() const
    {
        return locked([&] { return arr_.empty() ? std::nullopt : std::optional<T>(arr_.back()); });
    }
    bool containsObject(const T& value) const { return indexOfObject(value).has_value(); }
    std::optional<std::size_t> indexOfObject(const T& value) const
    {
        return locked([&]() -> std::optional<std::size_t> {
            for (std::size_t i = 0; i < arr_.size(); ++i)
                if (qrb_detail::sameElement(arr_[i], value))
                    return i;
            return std::nullopt;
        });
    }
    // The index of the first element the test accepts; the lock is held
    // through every call of the test.
    std::optional<std::size_t> indexOfObjectPassingTest(const std::function<bool(const T&, std::size_t)>& test) const
    {
        return locked([&]() -> std::optional<std::size_t> {
            for (std::size_t i = 0; i < arr_.size(); ++i)
                if (test(arr_[i], i))
                    return i;
            return std::nullopt;
        });
    }
    // A plain snapshot, not guarded afterwards.
    std::vector<T> array() const { return locked([&] { return arr_; }); }

    // Holds the lock from the first element to the last. Setting `stop` ends
    // the walk. The block must not change this container.
    void enumerateObjectsUsingBlock(const std::function<void(const T&, std::size_t, bool& stop)>& block) const
    {
        std::lock_guard guard(lock_);
        bool stop = false;
        for (std::size_t i = 0; i < arr_.size() && !stop; ++i)
            block(arr_[i], i, stop);
    }

    // --- Changes ---
    void addObject(T value) { locked([&] { arr_.push_back(std::move(value)); }); }
    void addObjectsFromArray(const std::vector<T>& values)
    {
        locked([&] { arr_.insert(arr_.end(), values.begin(), values.end()); });
    }
    bool insertObject(T value, std::size_t index)
    {
        return locked([&] {
            if (index > arr_.size())
                return false;
            arr_.insert(arr_.begin() + static_cast<std::ptrdiff_t>(index), std::move(value));
            return true;
        });
    }
    bool replaceObjectAtIndex(std::size_t index, T value)
    {
        return locked([&] {
            if (index >= arr_.size())
                return false;
            arr_[index] = std::move(value);
            return true;
        });
    }
    bool removeObjectAtIndex(std::size_t index)
    {
        return locked([&] {
            if (index >= arr_.size())
                return false;
            arr_.erase(arr_.begin() + static_cast<std::ptrdiff_t>(index));
            return true;
        });
    }
    void removeLastObject()
    {
        locked([&] {
            if (!arr_.empty())
                arr_.pop_back();
        });
    }
    // Removes every element equal to the value.
    void removeObject(const T& value)
    {
        locked([&] { std::erase_if(arr_, [&](const T& e) { return qrb_detail::sameElement(e, value); }); });
    }
    void removeObjectsInArray(const std::vector<T>& values)
    {
        locked([&] {
            std::erase_if(arr_, [&](const T& e) {
                return std::any_of(values.begin(), values.end(), [&](const T& v) { return qrb_detail::sameElement(e, v); });
            });
        });
    }
    void removeAllObjects() { locked([&] { arr_.clear(); }); }
    void setArray(std::vector<T> values) { locked([&] { arr_ = std::move(values); }); }
    void sortUsingComparator(const std::function<bool(const T&, const T&)>& less)
    {
        locked([&] { std::stable_sort(arr_.begin(), arr_.end(), less); });
    }

    // --- Lock access ---
    void lockAndDo(const std::function<void()>& block) const
    {
        std::lock_guard guard(lock_);
        if (block)
            block();
    }
    std::recursive_mutex& lock() const { return lock_; }

    // Same elements in the same order. Two containers are locked in address
    // order so that comparing A with B and B with A at once cannot deadlock.
    bool operator==(const QRBThreadSafeArray& other) const
    {
        if (this == &other)
            return true;
        auto& first = this < &other ? lock_ : other.lock_;
        auto& second = this < &other ? other.lock_ : lock_;
        std::scoped_lock guard(first, second);
        return std::equal(arr_.begin(), arr_.end(), other.arr_.begin(), other.arr_.end(),
            [](const T& a, const T& b) { return qrb_detail::sameElement(a, b); });
    }

private:
    template <class F>
    auto locked(F f) const
    {
        std::lock_guard guard(lock_);
        return f();
    }

    std::vector<T> arr_;
    mutable std::recursive_mutex lock_;
};
