#include "store/SqlDatabaseQueue.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "store/SqlDatabase.h"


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

SqlDatabaseQueue::SqlDatabaseQueue(std::string path, std::unique_ptr<SqlDatabase> db,
                                   std::shared_ptr<platform::DispatchQueue> queue)
    : path_(std::move(path))
    , db_(std::move(db))
    , queue_(std::move(queue))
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
    std::lock_guard lock(stateLock_);
    return !closed_;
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
    });
    return ran;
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

void SqlDatabaseQueue::close()
{
    {
        std::lock_guard lock(stateLock_);
        if (closed_)
            return;
        closed_ = true;
    }
    if (queue_->isCurrent()) {
        db_.reset();
        return;
    }
    queue_->sync([this] { db_.reset(); });
}
