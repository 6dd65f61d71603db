// Pictures from the disk cache through the remote-image loader: 100 distinct
// 1500 x 1500 JPEGs stored in the shared image cache, each asked for once by
// its URL (the cache's file read, the lookup and the decode into a bitmap),
// against libjpeg-turbo decoding the same bytes from memory into a bitmap of
// the same format. Goal: the loader keeps at least 0.7 of the bare decoder's
// throughput. Both are timed in this run on this machine.
#include "BenchGoal.h"
#include "BenchTime.h"
#include "media/MLSRemoteImage.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "store/ImageCache.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kPictures = 100;
constexpr int kSide = 1500;
constexpr double kGoalRatio = 0.7;

std::string pictureUrl(int n) { return "https://files.example/bench/p" + std::to_string(n); }

// A photo-like picture: blocks of colour with soft edges, different for each
// seed, so no two files share their bytes.
std::string photoJpeg(int seed)
{
    std::mt19937 random(static_cast<unsigned>(seed) * 7919u + 1u);
    platform::Canvas canvas({ double(kSide), double(kSide) }, 1);
    const int cells = 24;
    const double cell = double(kSide) / cells;
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x)
            canvas.fillEllipse(platform::Rect(x * cell - cell / 3, y * cell - cell / 3, cell * 1.6, cell * 1.6),
                               platform::Color::rgb(int(random() % 256), int(random() % 256), int(random() % 256), 0.8));
    return canvas.makeImage()->jpegData(0.8);
}

double seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The loader answers cached pictures before it returns.
double loaderSeconds(const std::vector<std::string>& urls)
{
    int answered = 0;
    auto start = std::chrono::steady_clock::now();
    for (const auto& url : urls)
        MLSRemoteImage::loadImage2(url, [&](const std::shared_ptr<platform::Image>& image, const std::string&) {
            answered += image && image->pixelWidth() == kSide;
        }, nullptr);
    const double took = seconds(start);
    if (answered != int(urls.size()))
        benchFailed("loader", "a cached picture was not answered at once");
    return took;
}

double turboSeconds(const std::vector<std::string>& jpegs)
{
    tjhandle tj = tjInitDecompress();
    std::vector<unsigned char> pixels(std::size_t(kSide) * kSide * 4);
    auto start = std::chrono::steady_clock::now();
    for (const auto& bytes : jpegs) {
        int width = 0, height = 0, subsampling = 0, colorspace = 0;
        auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        if (tjDecompressHeader3(tj, data, static_cast<unsigned long>(bytes.size()), &width, &height, &subsampling,
                                &colorspace) != 0
            || tjDecompress2(tj, data, static_cast<unsigned long>(bytes.size()), pixels.data(), width, width * 4, height,
                             TJPF_BGRA, 0) != 0)
            benchFailed("libjpeg-turbo", "a picture did not decode");
    }
    const double took = seconds(start);
    tjDestroy(tj);
    return took;
}

struct Corpus {
    std::vector<std::string> urls;
    std::vector<std::string> jpegs;
};

Corpus& corpus()
{
    static Corpus c;
    return c;
}

void BM_LoaderFromDiskCache(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(loaderSeconds(corpus().urls));
    state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_LoaderFromDiskCache)->Unit(benchmark::kMillisecond);

void BM_TurboJpegSameBytes(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(turboSeconds(corpus().jpegs));
    state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_TurboJpegSameBytes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    testsupport::TempHome home;
    ImageCache::setSharedCache(std::make_shared<ImageCache>());
    for (int n = 0; n < kPictures; ++n) {
        corpus().urls.push_back(pictureUrl(n));
        corpus().jpegs.push_back(photoJpeg(n));
        ImageCache::sharedCache().storeDataForURL(corpus().jpegs.back(), corpus().urls.back());
    }
    // Each side once to warm the file cache and the code, then the median of
    // five runs each, interleaved.
    loaderSeconds(corpus().urls);
    turboSeconds(corpus().jpegs);
    BenchRuns loaderRuns, turboRuns;
    double loader = 0, turbo = 0;
    for (int round = 0; round < 5; ++round) {
        loader = loaderRuns.add(loaderSeconds(corpus().urls));
        turbo = turboRuns.add(turboSeconds(corpus().jpegs));
    }
    std::printf("loader: %.1f pictures/s, libjpeg-turbo: %.1f pictures/s\n", kPictures / loader, kPictures / turbo);
    reportGoal("100 cached 1500x1500 JPEGs through the loader, share of libjpeg-turbo's throughput", turbo / loader,
               kGoalRatio, "", GoalKind::AtLeast);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
