/*
 * Passes buffers between threads in arrival order under one mutex, with a condition variable that
 * wakes the taker on append and on close.
 */
#include "media/recording/XWRecordBufferList.h"

void XWRecordBufferList::append(Buffer buffer)
{
    std::lock_guard lock(m_);
    buffers_.push_back(std::move(buffer));
    cv_.notify_all();
}

void XWRecordBufferList::removeAll()
{
    std::lock_guard lock(m_);
    buffers_.clear();
}

void XWRecordBufferList::close()
{
    std::lock_guard lock(m_);
    closed_ = true;
    cv_.notify_all();
}

bool XWRecordBufferList::isClosed() const
{
    std::lock_guard lock(m_);
    return closed_;
}

std::size_t XWRecordBufferList::count() const
{
    std::lock_guard lock(m_);
    return buffers_.size();
}

std::optional<XWRecordBufferList::Buffer> XWRecordBufferList::takeFirst()
{
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return closed_ || !buffers_.empty(); });
    // Closing discards nothing: with two buffers left at the close, two more calls return them and
    // the third returns nothing.
    if (buffers_.empty())
        return std::nullopt;
    Buffer first = std::move(buffers_.front());
    buffers_.pop_front();
    return first;
}
