/*
 * Runs one transfer per cache path and shares its progress and result among the tickets waiting on
 * that path. download() files the caller as a waiter and starts a transfer only when the path has
 * no job yet. finish() and cancel() take waiters and jobs out again, keeping jobs_ and
 * pathOfTicket_ in step.
 */
#include "files/FileDownloadCenter.h"

#include "SDK/NetClient/FilesOnDisk.h"
#include "SDK/NetClient/QZClient.h"
#include "files/WorkFile.h"
#include "platform/net/HttpOperation.h"

#include <filesystem>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

FileDownloadCenter& FileDownloadCenter::shared()
{
    static FileDownloadCenter* center = new FileDownloadCenter();
    return *center;
}

FileDownloadCenter::Ticket FileDownloadCenter::download(const WorkFile& file, Progress progress, Done done)
{
    if (file.urlStr().empty())
        return 0;
    const std::string path = file.cachePath();
    // Tickets count up from 1, which leaves 0 free to mean that nothing was started.
    const Ticket ticket = ++lastTicket_;
    pathOfTicket_[ticket] = path;
    auto [job, fresh] = jobs_.try_emplace(path);
    job->second.waiters[ticket] = { std::move(progress), std::move(done) };
    if (!fresh)
        return ticket;

    std::error_code error;
    fs::create_directories(fileCacheDirectory(), error);
    fs::permissions(fileCacheDirectory(), fs::perms::owner_all, error);
    auto operation = QZClient::instance().downloadFileWithOption(nullptr, file.urlStr(), path,
        [this, path](bool succeeded) { finish(path, succeeded); },
        [this, path](float fraction, float) {
            auto it = jobs_.find(path);
            if (it == jobs_.end())
                return;
            // Walks a copy of the waiters, because a progress callback may cancel a ticket and so
            // change or remove the job's own map.
            for (auto& [id, waiter] : std::map(it->second.waiters))
                if (waiter.progress)
                    waiter.progress(fraction);
        },
        file.length());
    // Looked up again because finish() may have removed the job already, if the transfer ended
    // before the call returned.
    if (auto running = jobs_.find(path); running != jobs_.end())
        running->second.operation = std::move(operation);
    return ticket;
}

void FileDownloadCenter::finish(const std::string& path, bool succeeded)
{
    auto it = jobs_.find(path);
    if (it == jobs_.end())
        return;
    // The waiters leave the job before their callbacks run, so a callback that downloads the same
    // path again starts a new job.
    auto waiters = std::move(it->second.waiters);
    jobs_.erase(it);
    for (auto& [ticket, waiter] : waiters) {
        pathOfTicket_.erase(ticket);
        if (waiter.done)
            waiter.done(succeeded);
    }
}

void FileDownloadCenter::cancel(Ticket ticket)
{
    auto found = pathOfTicket_.find(ticket);
    if (found == pathOfTicket_.end())
        return;
    const std::string path = found->second;
    pathOfTicket_.erase(found);
    auto job = jobs_.find(path);
    if (job == jobs_.end())
        return;
    job->second.waiters.erase(ticket);
    if (!job->second.waiters.empty())
        return;
    // The job goes first, so a finish() set off by the cancelling finds nothing and calls nobody.
    auto operation = std::move(job->second.operation);
    jobs_.erase(job);
    if (operation)
        operation->cancel();
}
