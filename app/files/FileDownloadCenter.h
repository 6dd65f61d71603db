#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform {
class HttpOperation;
}
class WorkFile;

// Downloads of files into the download cache, one per cache path: a second
// screen showing the same file joins the download under way instead of
// writing the same file beside it. A download lands in a temporary file and
// replaces the cached copy only once complete; a failed one leaves the copy
// that was there. Main thread only.
class FileDownloadCenter {
public:
    using Ticket = int;
    // Fraction done, 0 to 1.
    using Progress = std::function<void(float fraction)>;
    // The cached copy is complete at the file's cache path.
    using Done = std::function<void(bool succeeded)>;

    static FileDownloadCenter& shared();

    FileDownloadCenter() = default;
    FileDownloadCenter(const FileDownloadCenter&) = delete;
    FileDownloadCenter& operator=(const FileDownloadCenter&) = delete;

    // Downloads the file's address into its cache path, or joins the download
    // of that path under way. 0 (and no call) for a file without an address.
    Ticket download(const WorkFile& file, Progress progress, Done done);
    // The ticket's holder no longer listens; the download stops when nobody
    // does.
    void cancel(Ticket ticket);
    bool isDownloading(const std::string& cachePath) const { return jobs_.count(cachePath) > 0; }

private:
    struct Waiter {
        Progress progress;
        Done done;
    };
    struct Job {
        std::shared_ptr<platform::HttpOperation> operation;
        std::map<Ticket, Waiter> waiters;
    };
    void finish(const std::string& path, bool succeeded);

    std::map<std::string, Job> jobs_;
    std::map<Ticket, std::string> pathOfTicket_;
    Ticket lastTicket_ = 0;
};
