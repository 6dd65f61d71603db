#pragma once
#include <functional>
#include <mutex>

namespace platform {

class HttpClient;

// Handle of one request in flight, returned by every HttpClient start. All
// members are safe from any thread.
//
// cancel() before the completion has run makes the completion run (once, on
// main) with a cancelled error, even when the reply had already arrived;
// after the completion ran it does nothing.
class HttpOperation {
public:
    // Made by HttpClient; `wake` tells the transfer thread to look at cancels.
    explicit HttpOperation(std::function<void()> wake);
    HttpOperation(const HttpOperation&) = delete;
    HttpOperation& operator=(const HttpOperation&) = delete;

    void cancel();
    bool isCancelled() const;
    // The completion has run.
    bool isFinished() const;

private:
    friend class HttpClient;
    // Claims the one delivery; false when it already happened.
    bool beginDelivery(bool& cancelled);

    mutable std::mutex mutex_;
    std::function<void()> wake_;
    bool cancelled_ = false;
    bool finished_ = false;
};

} // namespace platform
