#pragma once
#include <mutex>
#include <utility>

// Base of a record whose fields are read on one thread while another replaces
// them: each field is read and written whole under the record's one lock.
class GuardedFields {
protected:
    template <class T>
    T read(const T& field) const
    {
        std::lock_guard guard(lock_);
        return field;
    }
    template <class T>
    void write(T& field, T value)
    {
        std::lock_guard guard(lock_);
        field = std::move(value);
    }

    mutable std::mutex lock_;
};
