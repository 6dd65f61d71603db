#pragma once
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "platform/foundation/Guarded.h"

class SqlDatabase;
namespace platform {
class DispatchQueue;
}

// The serial database queue of one file: one connection, used only from the
// queue's own thread. Callers on any thread submit a block and wait for it;
// blocks of one queue run one at a time in submission order.
class SqlDatabaseQueue : public std::enable_shared_from_this<SqlDatabaseQueue> {
public:
    using Opener = std::function<std::unique_ptr<SqlDatabase>()>;

    // Opens the queue's connection; nothing when the file cannot be opened.
    static std::shared_ptr<SqlDatabaseQueue> create(const std::string& path, const std::string& label);
    // Takes over a connection that is already open (and keyed): the store
    // checks a file on the connection it then keeps, so the key derivation
    // runs once per open. Nothing for no connection.
    static std::shared_ptr<SqlDatabaseQueue> adopt(std::unique_ptr<SqlDatabase> db, const std::string& label);
    // Returns at once and makes the connection on the queue's own thread:
    // the opener's key derivation and checks run there while the caller goes
    // on (the store opens its four files side by side this way). Every block
    // submitted afterwards waits for the opener; when it gives no connection
    // the queue closes itself and those blocks do nothing.
    static std::shared_ptr<SqlDatabaseQueue> openBehind(const std::string& path, const std::string& label,
                                                        Opener opener);
    ~SqlDatabaseQueue();
    SqlDatabaseQueue(const SqlDatabaseQueue&) = delete;
    SqlDatabaseQueue& operator=(const SqlDatabaseQueue&) = delete;

    const std::string& path() const { return path_; }

    // Runs the block on the queue with its connection and waits for it. False
    // when the queue is closed, or when called from the queue's own thread (a
    // block never submits to its own queue: that could only deadlock).
    bool inDatabase(const std::function<void(SqlDatabase&)>& block);
    // The same inside one transaction, committed when the block returns true
    // and rolled back otherwise. Returns whether it committed.
    bool inTransaction(const std::function<bool(SqlDatabase&)>& block);
    // Queues the block without waiting for it (nothing runs once closed).
    void async(std::function<void(SqlDatabase&)> block);
    // The same inside one transaction, committed when the block returns true
    // and rolled back otherwise.
    void asyncTransaction(std::function<bool(SqlDatabase&)> block);

    // Waits until the connection is made (at once for a queue not opened
    // behind); whether there is one.
    bool waitUntilOpened() const;

    // Waits for the running block, then closes the connection with its log
    // emptied. Later submissions do nothing.
    void close();
    // False once closed, and once an open behind gave no connection.
    bool isOpen() const;
    bool isCurrent() const;

private:
    SqlDatabaseQueue(std::string path, std::unique_ptr<SqlDatabase> db, std::shared_ptr<platform::DispatchQueue> queue);

    // After each block (queue's thread): a log grown past its threshold is
    // folded back into the file by a block of its own, after the caller's
    // work rather than inside it.
    void checkpointLater();

    std::string path_;
    std::unique_ptr<SqlDatabase> db_;  // used on the queue's thread only
    bool checkpointQueued_ = false;    // queue's thread only
    std::shared_ptr<platform::DispatchQueue> queue_;
    std::shared_future<bool> opened_;
    struct State {
        bool closed = false;
        bool openFailed = false;
    };
    platform::Guarded<State> state_;
};
