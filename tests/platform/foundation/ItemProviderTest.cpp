/*
 * Checks what item providers answer when many loads are started at once. Providers from a table
 * are each asked 40 times; the callbacks collect item, error and thread under a mutex, and the
 * test looks at the answers once no load is in flight.
 */
#include "platform/foundation/ExtensionContext.h"
#include "support/TestHome.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using platform::ItemProvider;

namespace {

struct Answer {
    std::optional<Json> item;
    std::string error;
    std::thread::id thread;
};

} // namespace

// Loads answer on a worker thread, never on the caller's, with the item or
// an error; many at once all answer, however few worker threads there are.
TEST(ItemProviderTest, LoadsAnswerOffTheCallersThreadWithTheItemOrAnError)
{
    struct Case {
        const char* what;
        std::vector<std::string> types;
        const char* asked;
        bool loads;
        bool answers;
    };
    // The first flag tells whether the type asked for fits what the provider offers, the second
    // whether its loader finds anything. A file URL counts as a URL and a JPEG as an image. The
    // text row fails on its type alone, since its loader would have an item.
    const Case cases[] = {
        { "a URL asked as a URL", { "public.url" }, platform::kUTTypeURL, true, true },
        { "a file URL asked as a URL", { "public.file-url" }, platform::kUTTypeURL, true, true },
        { "a JPEG asked as an image", { "public.jpeg" }, platform::kUTTypeImage, true, true },
        { "a text asked as a URL", { "public.plain-text" }, platform::kUTTypeURL, false, true },
        { "a loader that finds nothing", { "public.url" }, platform::kUTTypeURL, true, false },
    };
    constexpr int kLoadsEach = 40;
    std::mutex mutex;
    std::vector<std::vector<Answer>> answers(std::size(cases));
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        // Copied into the loader, which may run on a worker thread after this round of the loop is
        // over.
        const bool finds = cases[c].answers;
        auto provider = ItemProvider::create(cases[c].types, [finds]() -> std::optional<Json> {
            if (!finds)
                return std::nullopt;
            return Json("https://example.com/a");
        });
        // The callback takes c by value, because the loop moves on before the answers are in. The
        // outer list already has its full size, so callbacks only add to their own row.
        for (int i = 0; i < kLoadsEach; ++i)
            provider->loadItemForTypeIdentifier(cases[c].asked, [&, c](const std::optional<Json>& item, const std::string& error) {
                std::lock_guard lock(mutex);
                answers[c].push_back({ item, error, std::this_thread::get_id() });
            });
    }
    // Has to come before the checks, which read the answers without the mutex.
    ASSERT_TRUE(testsupport::runUntil([&] { return ItemProvider::loadsInFlight() == 0; }));
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        SCOPED_TRACE(cases[c].what);
        ASSERT_EQ(answers[c].size(), std::size_t(kLoadsEach));
        for (const auto& answer : answers[c]) {
            EXPECT_NE(answer.thread, std::this_thread::get_id());
            // An item needs both flags, and an answer carries either an item or an error text, so
            // one value decides both checks.
            const bool item = cases[c].loads && cases[c].answers;
            EXPECT_EQ(answer.item.has_value(), item);
            EXPECT_EQ(answer.error.empty(), item);
        }
    }
}
