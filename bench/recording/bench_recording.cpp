// Voice recording throughput: ten minutes of sound through the recording
// client (microphone queue, buffer hand-over, volume reports, encoder, file)
// against a bare LAME loop encoding the same samples in the same 0.1 s pieces
// to a file. Goal: the client keeps at least 0.9 of the bare loop's
// throughput, so the machinery around the encoder costs next to nothing.
#include "BenchGoal.h"
#include "BenchTime.h"
#include "media/recording/XWMp3RecordingClient.h"
#include "media/recording/XWVolumeDelegate.h"
#include "platform/devices/Microphone.h"
#include "platform/devices/PcmTape.h"
#include "platform/foundation/Sandbox.h"
#include "support/TestHome.h"

#include <benchmark/benchmark.h>
#include <lame/lame.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 8000;
constexpr std::size_t kSamples = static_cast<std::size_t>(10 * 60 * kRate);
constexpr std::size_t kPiece = 800;
constexpr double kGoalRatio = 0.9;

// Speech-like: a few wandering tones with some noise.
const std::vector<std::int16_t>& tenMinutes()
{
    static const std::vector<std::int16_t> samples = [] {
        std::vector<std::int16_t> s(kSamples);
        std::mt19937 rng(25);
        std::normal_distribution<double> noise(0, 600);
        for (std::size_t i = 0; i < kSamples; ++i) {
            double t = static_cast<double>(i) / kRate;
            double pitch = 180 + 60 * std::sin(2 * std::numbers::pi * 0.7 * t);
            double v = 6000 * std::sin(2 * std::numbers::pi * pitch * t) + 2500 * std::sin(2 * std::numbers::pi * 3.1 * pitch * t)
                + noise(rng);
            s[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
        }
        return s;
    }();
    return samples;
}

// The same settings as the client's encoder, with nothing around it.
std::size_t bareLame(const std::string& path)
{
    const auto& samples = tenMinutes();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        benchFailed("bare LAME loop", "cannot open " + path);
    lame_global_flags* lame = lame_init();
    lame_set_num_channels(lame, 1);
    lame_set_in_samplerate(lame, static_cast<int>(kRate));
    lame_set_brate(lame, 16);
    lame_set_mode(lame, JOINT_STEREO);
    lame_set_quality(lame, 5);
    if (lame_init_params(lame) < 0)
        benchFailed("bare LAME loop", "lame_init_params failed");
    std::vector<unsigned char> mp3(kPiece * 5 / 4 + 7200);
    std::size_t bytes = 0;
    for (std::size_t at = 0; at < samples.size(); at += kPiece) {
        int n = static_cast<int>(std::min(kPiece, samples.size() - at));
        short* pcm = const_cast<short*>(samples.data() + at);
        int written = lame_encode_buffer(lame, pcm, pcm, n, mp3.data(), static_cast<int>(mp3.size()));
        if (written > 0)
            bytes += std::fwrite(mp3.data(), 1, static_cast<std::size_t>(written), file);
    }
    int written = lame_encode_flush(lame, mp3.data(), static_cast<int>(mp3.size()));
    if (written > 0)
        bytes += std::fwrite(mp3.data(), 1, static_cast<std::size_t>(written), file);
    std::fclose(file);
    lame_close(lame);
    return bytes;
}

struct BenchRecordingDone : XWVolumeDelegate {
    std::atomic<int> volumes { 0 };
    double duration = -1;
    void XWVolumeChange(std::int32_t) override { volumes.fetch_add(1, std::memory_order_relaxed); }
    void XWRecordDidFinish(double seconds) override { duration = seconds; }
};

// The ten minutes on a tape in the microphone, made before the clock starts:
// the bare loop too has its samples in memory already.
std::shared_ptr<platform::PcmTape> tenMinuteTape()
{
    auto tape = platform::PcmTape::create(tenMinutes());
    platform::Microphone::setSource(tape->source());
    return tape;
}

// One recording of the tape; answers its duration.
double throughClient(XWMp3RecordingClient& client, const std::shared_ptr<platform::PcmTape>& tape,
    const std::string& path)
{
    auto done = std::make_shared<BenchRecordingDone>();
    client.setDelegate(done);
    client.setCurrentMp3File(path);
    client.start();
    if (!testsupport::runUntil([&] { return tape->isFinished(); }, 600))
        benchFailed("recording client", "the microphone was not drained");
    client.stop();
    if (!testsupport::runUntil([&] { return done->duration >= 0; }, 600))
        benchFailed("recording client", "no end of recording reported");
    return done->duration;
}

double secondsOf(const std::function<void()>& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BareLameTenMinutes(benchmark::State& state)
{
    std::string path = platform::Sandbox::documents() + "/bare.mp3";
    for (auto _ : state)
        benchmark::DoNotOptimize(bareLame(path));
    state.counters["audio s/s"] = benchmark::Counter(600.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void RecordingClientTenMinutes(benchmark::State& state)
{
    XWMp3RecordingClient client;
    std::string path = platform::Sandbox::documents() + "/client.mp3";
    for (auto _ : state) {
        state.PauseTiming();
        auto tape = tenMinuteTape();
        state.ResumeTiming();
        benchmark::DoNotOptimize(throughClient(client, tape, path));
    }
    state.counters["audio s/s"] = benchmark::Counter(600.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BareLameTenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RecordingClientTenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    testsupport::TempHome home;
    tenMinutes();
    XWMp3RecordingClient client;
    std::string clientPath = platform::Sandbox::documents() + "/goal-client.mp3";
    std::string barePath = platform::Sandbox::documents() + "/goal-bare.mp3";
    // Alternating rounds, the median of each, so that a busy moment of the
    // machine does not land on one side only.
    BenchRuns bareRuns, clientRuns;
    double medianBare = 0, medianClient = 0;
    for (int round = 0; round < 5; ++round) {
        medianBare = bareRuns.add(secondsOf([&] { bareLame(barePath); }));
        double duration = 0;
        auto tape = tenMinuteTape();
        medianClient = clientRuns.add(secondsOf([&] { duration = throughClient(client, tape, clientPath); }));
        if (std::abs(duration - 600) > 1e-6)
            benchFailed("recording client", "reported " + std::to_string(duration) + " s for ten minutes");
    }
    reportGoal("ten minutes of audio through the recording client, throughput relative to a bare LAME loop",
        medianBare / medianClient, kGoalRatio, "", GoalKind::AtLeast);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::Microphone::setSource(nullptr);
    return 0;
}
