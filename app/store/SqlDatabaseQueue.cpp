#include "store/SqlDatabaseQueue.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "store/SqlDatabase.h"

#include <utility>

namespace {

std::shared_future<bool> alreadyOpened(bool opened)
{
    std::promise<bool> promise;
    promise.set_value(opened);
    return promise.get_future().share();
}

} // namespace

std::shared_ptr<SqlDatabaseQueue> SqlDatabaseQueue::create(const std::string& path, const std::string& label)
{
    auto db = SqlDatabase::open(path);
    if (!db)
        return nullptr;
    auto queue = platform::DispatchQueue::createSerial(label);
    return std::shared_ptr<SqlDatabaseQueue>(new SqlDatabaseQueue(path, std::move(db), std::move(queue)));
}

std::shared_ptr<SqlDatabaseQueue> SqlDatabaseQueue::adopt(std::unique_ptr<SqlDatabase> db, const std::string& label)
{
    if (!db)
        return nullptr;
    auto path = db->path();
    auto queue = platform::DispatchQueue::createSerial(label);
    return std::shared_ptr<SqlDatabaseQueue>(new SqlDatabaseQueue(std::move(path), std::move(db), std::move(queue)));
}

std::shared_ptr<SqlDatabaseQueue> SqlDatabaseQueue::openBehind(const std::string& path, const std::string& label,
                                                               Opener opener)
{
    std::shared_ptr<SqlDatabaseQueue> queue(
        new SqlDatabaseQueue(path, nullptr, platform::DispatchQueue::createSerial(label)));
    auto promise = std::make_shared<std::promise<bool>>();
    queue->opened_ = promise->get_future().share();
    // The first task of the queue: whatever is submitted later runs after it.
    // The queue outlives it, since closing waits for the queue's tasks.
    SqlDatabaseQueue* self = queue.get();
    self->queue_->async([self, promise, opener = std::move(opener)] {
        auto db = opener ? opener() : nullptr;
        const bool opened = db != nullptr;
        if (!opened)
            self->state_.set(&State::openFailed, true);
        self->db_ = std::move(db);
        promise->set_value(opened);
    });
    return queue;
}

SqlDatabaseQueue::SqlDatabaseQueue(std::string path, std::unique_ptr<SqlDatabase> db,
                                   std::shared_ptr<platform::DispatchQueue> queue)
    : path_(std::move(path))
    , db_(std::move(db))
    , queue_(std::move(queue))
    , opened_(alreadyOpened(db_ != nullptr))
{
}

SqlDatabaseQueue::~SqlDatabaseQueue()
{
    close();
}

bool SqlDatabaseQueue::isCurrent() const
{
    return queue_->isCurrent();
}

bool SqlDatabaseQueue::isOpen() const
{
    return state_.withLock([](const State& state) { return !state.closed && !state.openFailed; });
}

bool SqlDatabaseQueue::waitUntilOpened() const
{
    return opened_.get();
}

bool SqlDatabaseQueue::inDatabase(const std::function<void(SqlDatabase&)>& block)
{
    if (queue_->isCurrent()) {
        platform::Log::error("SqlDatabaseQueue", "programming error: database block submitted to its own queue ({})",
                     queue_->label());
        return false;
    }
    bool ran = false;
    queue_->sync([&] {
        // Checked on the queue: close() runs there too, so no block can start
        // on a connection that is going away.
        if (!db_)
            return;
        block(*db_);
        ran = true;
        checkpointLater();
    });
    return ran;
}

void SqlDatabaseQueue::checkpointLater()
{
    if (checkpointQueued_ || !db_ || !db_->checkpointDue())
        return;
    checkpointQueued_ = true;
    queue_->async([self = shared_from_this()] {
        self->checkpointQueued_ = false;
        if (self->db_)
            self->db_->checkpoint();
    });
}

bool SqlDatabaseQueue::inTransaction(const std::function<bool(SqlDatabase&)>& block)
{
    bool committed = false;
    inDatabase([&](SqlDatabase& db) {
        if (!db.beginTransaction())
            return;
        if (block(db))
            committed = db.commit();
        if (!committed && db.inTransaction())
            db.rollback();
    });
    return committed;
}

void SqlDatabaseQueue::async(std::function<void(SqlDatabase&)> block)
{
    if (!block)
        return;
    // The task keeps the queue alive until it has run.
    queue_->async([self = shared_from_this(), block = std::move(block)] {
        if (!self->db_)
            return;
        block(*self->db_);
        self->checkpointLater();
    });
}

void SqlDatabaseQueue::asyncTransaction(std::function<bool(SqlDatabase&)> block)
{
    if (!block)
        return;
    async([block = std::move(block)](SqlDatabase& db) {
        if (!db.beginTransaction())
            return;
        const bool committed = block(db) && db.commit();
        if (!committed && db.inTransaction())
            db.rollback();
    });
}

void SqlDatabaseQueue::close()
{
    // Only the first close goes on: the flag is tested and set in one step.
    if (state_.withLock([](State& state) { return std::exchange(state.closed, true); }))
        return;
    // SQLite folds the log back into the file when the file's last
    // connection closes; a file another connection still has open (an
    // integrity check reading it) would keep its log until its next open,
    // which would begin by reading all of it.
    auto closeConnection = [this] {
        if (db_)
            db_->emptyLog();
        db_.reset();
    };
    if (queue_->isCurrent()) {
        closeConnection();
        return;
    }
    queue_->sync(closeConnection);
}
