#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

// A dictionary shared between threads: every operation runs under the
// container's one recursive lock (the contact directory's lookup tables by id
// live in one while they are rebuilt in the background). Compound work goes
// inside lockAndDo().
template <class K, class V>
class QRBThreadSafeDictionary {
public:
    QRBThreadSafeDictionary() = default;
    explicit QRBThreadSafeDictionary(std::map<K, V> entries) : dic_(std::move(entries)) { }
    // A copy is a new container with its own lock and a snapshot.
    QRBThreadSafeDictionary(const QRBThreadSafeDictionary& other) : dic_(other.dictionary()) { }
    QRBThreadSafeDictionary& operator=(const QRBThreadSafeDictionary& other)
    {
        if (this != &other)
            setDictionary(other.dictionary());
        return *this;
    }

    // --- Reading ---
    std::size_t count() const { return locked([&] { return dic_.size(); }); }
    std::optional<V> objectForKey(const K& key) const
    {
        return locked([&]() -> std::optional<V> {
            auto it = dic_.find(key);
            return it == dic_.end() ? std::nullopt : std::optional<V>(it->second);
        });
    }
    std::vector<K> allKeys() const
    {
        return locked([&] {
            std::vector<K> keys;
            keys.reserve(dic_.size());
            for (const auto& [k, v] : dic_)
                keys.push_back(k);
            return keys;
        });
    }
    std::vector<V> allValues() const
    {
        return locked([&] {
            std::vector<V> values;
            values.reserve(dic_.size());
            for (const auto& [k, v] : dic_)
                values.push_back(v);
            return values;
        });
    }
    // The keys whose entries the test accepts; the lock is held through every
    // call of the test.
    std::vector<K> keysOfEntriesPassingTest(const std::function<bool(const K&, const V&)>& test) const
    {
        return locked([&] {
            std::vector<K> keys;
            for (const auto& [k, v] : dic_)
                if (test(k, v))
                    keys.push_back(k);
            return keys;
        });
    }
    // A plain snapshot, not guarded afterwards.
    std::map<K, V> dictionary() const { return locked([&] { return dic_; }); }

    // Holds the lock throughout; setting `stop` ends the walk. The block must
    // not change this container.
    void enumerateKeysAndObjectsUsingBlock(const std::function<void(const K&, const V&, bool& stop)>& block) const
    {
        std::lock_guard guard(lock_);
        bool stop = false;
        for (auto it = dic_.begin(); it != dic_.end() && !stop; ++it)
            block(it->first, it->second, stop);
    }

    // --- Changes ---
    void setObject(V value, const K& key) { locked([&] { dic_.insert_or_assign(key, std::move(value)); }); }
    void removeObjectForKey(const K& key) { locked([&] { dic_.erase(key); }); }
    void removeObjectsForKeys(const std::vector<K>& keys)
    {
        locked([&] {
            for (const auto& k : keys)
                dic_.erase(k);
        });
    }
    void addEntriesFromDictionary(const std::map<K, V>& entries)
    {
        locked([&] {
            for (const auto& [k, v] : entries)
                dic_.insert_or_assign(k, v);
        });
    }
    void removeAllObjects() { locked([&] { dic_.clear(); }); }
    void setDictionary(std::map<K, V> entries) { locked([&] { dic_ = std::move(entries); }); }

    // --- Lock access ---
    void lockAndDo(const std::function<void()>& block) const
    {
        std::lock_guard guard(lock_);
        if (block)
            block();
    }
    std::recursive_mutex& lock() const { return lock_; }

    // Locks in address order, so opposite comparisons at once cannot deadlock.
    bool operator==(const QRBThreadSafeDictionary& other) const
    {
        if (this == &other)
            return true;
        auto& first = this < &other ? lock_ : other.lock_;
        auto& second = this < &other ? other.lock_ : lock_;
        std::scoped_lock guard(first, second);
        return dic_ == other.dic_;
    }

private:
    template <class F>
    auto locked(F f) const
    {
        std::lock_guard guard(lock_);
        return f();
    }

    std::map<K, V> dic_;
    mutable std::recursive_mutex lock_;
};
