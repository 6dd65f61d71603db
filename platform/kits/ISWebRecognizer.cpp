/*
 * Answers recognition calls from a script kept in one state shared by all recognizers.
 * cropAndRecognizeImage records the call and settles its script on the caller's thread; a task on
 * the global queue then waits while the service is held and runs the handlers. The mutex guards
 * the script, the records and the held flag, and is free again when the handlers run, so they may
 * use the static hooks.
 */
#include "platform/kits/ISWebRecognizer.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/Image.h"

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

namespace platform {

namespace {

struct State {
    std::mutex m;
    std::condition_variable released;
    bool held = false;
    std::optional<ISWebRecognizer::Script> script;
    std::vector<ISWebRecognizer::Recognition> recognitions;
};

State& state()
{
    static State s;
    return s;
}

// The demo's card: a vCard file, when the run names one that can be read.
std::optional<ISWebRecognizer::Script> scriptFromFile()
{
    const char* path = std::getenv(ISWebRecognizer::kVCardVariable);
    if (!path || !*path)
        return std::nullopt;
    // Binary mode keeps the line ends as they are in the file. An empty file still makes a script,
    // with empty text and no error.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    ISWebRecognizer::Script script;
    script.vcfString.assign(std::istreambuf_iterator<char>(in), {});
    return script;
}

// The service cuts the card out of its surroundings: here a margin of a
// twentieth on every side.
std::shared_ptr<Image> cropToCard(const std::shared_ptr<Image>& image)
{
    if (!image)
        return nullptr;
    const auto size = image->size();
    const double dx = size.width / 20;
    const double dy = size.height / 20;
    // A 400 x 200 picture is cut to 360 x 180 starting at (20, 10). If the cut yields nothing, the
    // whole picture is handed back.
    auto cropped = image->croppedTo({ dx, dy, size.width - 2 * dx, size.height - 2 * dy });
    return cropped ? cropped : image;
}

} // namespace

void ISWebRecognizer::cropAndRecognizeImage(std::shared_ptr<Image> image, CroppedHandler croppedHandler,
    CompletionHandler completionHandler)
{
    std::optional<Script> script;
    {
        auto& s = state();
        std::lock_guard lock(s.m);
        s.recognitions.push_back({ baseURL, userName, password, language, image });
        // The script is copied at the time of the call, so a later setScript or reset does not
        // change the answer of a recognition still waiting.
        script = s.script;
    }
    if (!script)
        script = scriptFromFile();
    if (!script) {
        script.emplace();
        script->crop = false;
        script->error = kNoServiceError;
    }
    DispatchQueue::global().async([image = std::move(image), script = std::move(*script),
                                      croppedHandler = std::move(croppedHandler),
                                      completionHandler = std::move(completionHandler)] {
        {
            auto& s = state();
            std::unique_lock lock(s.m);
            // The predicate lets the task straight through when nothing is held and guards against
            // spurious wake-ups. The block ends right after it to drop the lock before the
            // handlers.
            s.released.wait(lock, [&] { return !s.held; });
        }
        if (script.crop && image && croppedHandler)
            croppedHandler(cropToCard(image));
        if (!completionHandler)
            return;
        if (script.error)
            completionHandler("", script.error);
        else
            completionHandler(script.vcfString, std::nullopt);
    });
}

void ISWebRecognizer::setScript(std::optional<Script> script)
{
    auto& s = state();
    std::lock_guard lock(s.m);
    s.script = std::move(script);
}

std::vector<ISWebRecognizer::Recognition> ISWebRecognizer::recognitions()
{
    auto& s = state();
    std::lock_guard lock(s.m);
    return s.recognitions;
}

void ISWebRecognizer::setHeld(bool held)
{
    auto& s = state();
    {
        std::lock_guard lock(s.m);
        s.held = held;
    }
    // Several recognitions may be waiting, each on its own thread, so all are woken.
    s.released.notify_all();
}

void ISWebRecognizer::reset()
{
    // setHeld takes the same mutex, which is not recursive, so it must come before the lock below.
    setHeld(false);
    auto& s = state();
    std::lock_guard lock(s.m);
    s.script.reset();
    s.recognitions.clear();
}

} // namespace platform
