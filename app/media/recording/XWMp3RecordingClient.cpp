#include "media/recording/XWMp3RecordingClient.h"

#include "media/recording/XWMp3EncodeOperation.h"
#include "media/recording/XWRecordBufferList.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Sandbox.h"

#include <cstdio>
#include <filesystem>

XWMp3RecordingClient& XWMp3RecordingClient::sharedClient()
{
    static XWMp3RecordingClient client;
    return client;
}

XWMp3RecordingClient::XWMp3RecordingClient()
    : recordingQueue_(std::make_shared<XWRecordBufferList>())
    , opetaionQueue_(platform::DispatchQueue::createSerial("XWMp3RecordingClient"))
{
    recorder_.setRecordQueue(recordingQueue_);
}

XWMp3RecordingClient::~XWMp3RecordingClient()
{
    stop();
    // The queue's thread finishes the last file before it ends.
    opetaionQueue_.reset();
}

void XWMp3RecordingClient::start()
{
    if (bRecording_)
        return;
    bRecording_ = true;
    // Each recording has a list of its own: the operation of the previous
    // one may still be draining its list, and a shared list would mix the
    // two files.
    recordingQueue_ = std::make_shared<XWRecordBufferList>();
    recorder_.setRecordQueue(recordingQueue_);
    recorder_.startRecording();

    recordingMp3File_ = currentMp3File_.empty() ? freshDefaultFile() : currentMp3File_;
    auto operation = std::make_shared<XWMp3EncodeOperation>();
    operation->setCurrentMp3File(recordingMp3File_);
    operation->setRecordQueue(recordingQueue_);
    operation->setDelegate(delegate_);
    encodeOperation_ = operation;
    opetaionQueue_->async([operation] { operation->main(); });
}

void XWMp3RecordingClient::stop()
{
    if (!bRecording_)
        return;
    bRecording_ = false;
    recorder_.stopRecording();
    encodeOperation_->setSetToStopped(true);
}

std::string XWMp3RecordingClient::freshDefaultFile() const
{
    // Two recordings within one second would share the date's name; the
    // later one gets a number rather than overwrite the earlier.
    std::string path = XWMp3EncodeOperation::defaultMp3File();
    std::string stem = path.substr(0, path.size() - 4);
    for (int n = 2; path == recordingMp3File_ || std::filesystem::exists(path); ++n)
        path = stem + " " + std::to_string(n) + ".mp3";
    // Taken at once, so that the next recording sees the name in use even
    // before this one's encoder has started.
    platform::Sandbox::createPrivateFile(path);
    return path;
}
