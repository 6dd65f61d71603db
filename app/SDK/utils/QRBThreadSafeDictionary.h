#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/Guarded.h"

// A dictionary shared between threads: the product's container over a
// platform::Guarded map, every operation one step under its recursive lock
// (the contact directory's lookup tables by id live in one while they are
// rebuilt in the background). Compound work goes inside lockAndDo().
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
    std::size_t count() const { return dic_.withLock([&](auto& items) { return items.size(); }); }
    std::optional<V> objectForKey(const K& key) const
    {
        return dic_.withLock([&](auto& items) -> std::optional<V> {
            auto it = items.find(key);
            return it == items.end() ? std::nullopt : std::optional<V>(it->second);
        });
    }
    std::vector<K> allKeys() const
    {
        return dic_.withLock([&](auto& items) {
            std::vector<K> keys;
            keys.reserve(items.size());
            for (const auto& [k, v] : items)
                keys.push_back(k);
            return keys;
        });
    }
    std::vector<V> allValues() const
    {
        return dic_.withLock([&](auto& items) {
            std::vector<V> values;
            values.reserve(items.size());
            for (const auto& [k, v] : items)
                values.push_back(v);
            return values;
        });
    }
    // The keys whose entries the test accepts; the lock is held through every
    // call of the test.
    std::vector<K> keysOfEntriesPassingTest(const std::function<bool(const K&, const V&)>& test) const
    {
        return dic_.withLock([&](auto& items) {
            std::vector<K> keys;
            for (const auto& [k, v] : items)
                if (test(k, v))
                    keys.push_back(k);
            return keys;
        });
    }
    // A plain snapshot, not guarded afterwards.
    std::map<K, V> dictionary() const { return dic_.withLock([&](auto& items) { return items; }); }

    // Holds the lock throughout; setting `stop` ends the walk. The block must
    // not change this container.
    void enumerateKeysAndObjectsUsingBlock(const std::function<void(const K&, const V&, bool& stop)>& block) const
    {
        dic_.withLock([&](const std::map<K, V>& items) {
            bool stop = false;
            for (auto it = items.begin(); it != items.end() && !stop; ++it)
                block(it->first, it->second, stop);
        });
    }

    // --- Changes ---
    void setObject(V value, const K& key) { dic_.withLock([&](auto& items) { items.insert_or_assign(key, std::move(value)); }); }
    void removeObjectForKey(const K& key) { dic_.withLock([&](auto& items) { items.erase(key); }); }
    void removeObjectsForKeys(const std::vector<K>& keys)
    {
        dic_.withLock([&](auto& items) {
            for (const auto& k : keys)
                items.erase(k);
        });
    }
    void addEntriesFromDictionary(const std::map<K, V>& entries)
    {
        dic_.withLock([&](auto& items) {
            for (const auto& [k, v] : entries)
                items.insert_or_assign(k, v);
        });
    }
    void removeAllObjects() { dic_.withLock([&](auto& items) { items.clear(); }); }
    void setDictionary(std::map<K, V> entries) { dic_.withLock([&](auto& items) { items = std::move(entries); }); }

    // --- Lock access ---
    void lockAndDo(const std::function<void()>& block) const
    {
        dic_.withLock([&](const std::map<K, V>&) {
            if (block)
                block();
        });
    }
    std::recursive_mutex& lock() const { return dic_.mutex(); }

    // The other dictionary's snapshot is compared under this one's lock, so
    // no two locks are ever held together.
    bool operator==(const QRBThreadSafeDictionary& other) const
    {
        if (this == &other)
            return true;
        const auto theirs = other.dictionary();
        return dic_.withLock([&](const std::map<K, V>& items) { return items == theirs; });
    }

private:
    platform::Guarded<std::map<K, V>, std::recursive_mutex> dic_;
};
