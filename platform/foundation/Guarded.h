#pragma once
#include <mutex>
#include <utility>

namespace platform {

// The one way this code base shares state between threads: the state and its
// lock live together in a Guarded<T>, and the state is reachable only while
// the lock is held.
//
//   Guarded<Counts> counts_;
//   counts_.withLock([&](Counts& c) { c.unread = c.unread + 1; });  // read-modify-write: one critical section
//   int unread = counts_.get(&Counts::unread);                      // one field, copied out
//   Counts all = counts_.get();                                     // a consistent snapshot
//   if (auto c = counts_.lock(); c->unread > 0) c->unread = 0;      // a view holds the lock while it lives
//
// A record whose fields several threads share keeps them in one struct behind
// one Guarded (`Guarded<Fields> fields_`): plain getters and setters go
// through get(&Fields::x) and set(&Fields::x, v); anything that reads and then
// writes, or changes fields that belong together, is one withLock() call.
//
// Rules:
// - Call nothing out while holding it: no hook, callback, delegate or
//   notification, and no wait for another thread (a database queue, the main
//   loop). Take what you need, let go, then call.
// - The lock is not recursive: code running under it works on the T& it was
//   handed and never takes the same lock again. (Guarded<T,
//   std::recursive_mutex> is there only for product interfaces that promise
//   re-entry, such as QRBThreadSafeArray.)
// - Where two are held at once, the outer one is documented beside the inner
//   (a conversation list before its conversations) and always taken first.
// - A lone flag or counter may be a std::atomic instead, as long as every
//   change is a single atomic operation (store, exchange, fetch_add, a
//   compare_exchange loop) and never a load followed by a store.
//
// It lives in the platform's foundation, the lowest layer, so that the
// platform, the client's core and store, every feature and the share extension
// all use the same one.
template <class T, class Mutex = std::mutex>
class Guarded {
public:
    // Holds the lock for as long as it lives; reach the value through -> and *.
    template <class V>
    class View {
    public:
        V* operator->() const { return value_; }
        V& operator*() const { return *value_; }

    private:
        friend class Guarded;
        View(Mutex& mutex, V& value) : lock_(mutex), value_(&value) { }
        std::unique_lock<Mutex> lock_;
        V* value_;
    };

    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) { }
    // A copy is a new value with a lock of its own, taken from a snapshot.
    Guarded(const Guarded& other) : value_(other.get()) { }
    Guarded& operator=(const Guarded& other)
    {
        if (this != &other)
            set(other.get());
        return *this;
    }

    // Runs fn(T&) under the lock and gives back its result by value, so no
    // reference into the state outlives the lock.
    template <class F>
    auto withLock(F&& fn)
    {
        std::lock_guard guard(mutex_);
        return std::forward<F>(fn)(value_);
    }
    template <class F>
    auto withLock(F&& fn) const
    {
        std::lock_guard guard(mutex_);
        return std::forward<F>(fn)(static_cast<const T&>(value_));
    }

    View<T> lock() { return View<T>(mutex_, value_); }
    View<const T> lock() const { return View<const T>(mutex_, value_); }

    T get() const
    {
        std::lock_guard guard(mutex_);
        return value_;
    }
    void set(T value)
    {
        std::lock_guard guard(mutex_);
        value_ = std::move(value);
    }
    // Puts a new value in place and gives back the old one, in one step.
    T exchange(T value)
    {
        std::lock_guard guard(mutex_);
        std::swap(value_, value);
        return value;
    }

    // One member of a guarded struct.
    template <class M>
    M get(M T::*member) const
    {
        std::lock_guard guard(mutex_);
        return value_.*member;
    }
    template <class M, class V>
    void set(M T::*member, V&& value)
    {
        std::lock_guard guard(mutex_);
        value_.*member = std::forward<V>(value);
    }

    // The lock itself, for a product interface that hands it out (see
    // QRBThreadSafeArray::lock). Everything else uses withLock() or lock().
    Mutex& mutex() const { return mutex_; }

private:
    mutable Mutex mutex_;
    T value_ {};
};

} // namespace platform
