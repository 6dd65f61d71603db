// Makes the demo world's voice messages: real MP3 files, one for every whole
// number of seconds a voice message can last (1 to 60), encoded with LAME
// the way the app records (8 kHz mono, 16 kbit/s) from a generated chime, so
// that playing a seeded voice message in the demo plays a sound.
//   quorbel_generate_demo_voices --out DIR
// writes DIR/voice-<seconds>s.mp3.
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// DemoWorld.cpp reads the files by these names.
constexpr int kLongestSeconds = 60;

std::string fileName(int seconds)
{
    return "voice-" + std::to_string(seconds) + "s.mp3";
}

constexpr int kRate = 8000;
constexpr double kPi = 3.14159265358979323846;

// Two short notes a second, faded in and out so that they do not click:
// a message of any length sounds like a voice message being played, not
// like silence or a test tone.
std::vector<short> chime(int seconds)
{
    std::vector<short> pcm(static_cast<std::size_t>(seconds) * kRate);
    struct Note {
        double start, length, hertz;
    };
    constexpr Note notes[] = { { 0.05, 0.30, 523.25 }, { 0.45, 0.30, 659.25 } };
    constexpr double fade = 0.03;
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double inSecond = t - std::floor(t);
        double v = 0;
        for (const auto& note : notes) {
            const double at = inSecond - note.start;
            if (at < 0 || at >= note.length)
                continue;
            const double envelope = std::min({ 1.0, at / fade, (note.length - at) / fade });
            v += envelope * std::sin(2 * kPi * note.hertz * t);
        }
        pcm[i] = static_cast<short>(std::lround(v * 9000));
    }
    return pcm;
}

bool encode(const std::vector<short>& pcm, std::string& mp3)
{
    lame_global_flags* gf = lame_init();
    if (!gf)
        return false;
    lame_set_in_samplerate(gf, kRate);
    lame_set_out_samplerate(gf, kRate);
    lame_set_num_channels(gf, 1);
    lame_set_mode(gf, MONO);
    lame_set_brate(gf, 16);
    lame_set_quality(gf, 5);
    // No Xing/Info frame: every frame is sound.
    lame_set_bWriteVbrTag(gf, 0);
    bool ok = lame_init_params(gf) >= 0;
    if (ok) {
        std::vector<unsigned char> out(pcm.size() * 5 / 4 + 7200);
        std::vector<short> samples = pcm;
        const int n = lame_encode_buffer(gf, samples.data(), samples.data(), static_cast<int>(samples.size()), out.data(),
            static_cast<int>(out.size()));
        ok = n >= 0;
        if (ok) {
            mp3.assign(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(n));
            const int tail = lame_encode_flush(gf, out.data(), static_cast<int>(out.size()));
            ok = tail >= 0;
            if (ok)
                mp3.append(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(tail));
        }
    }
    lame_close(gf);
    return ok && !mp3.empty();
}

} // namespace

int main(int argc, char** argv)
{
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc)
            out = argv[++i];
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: %s --out DIR\n", argv[0]);
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    for (int seconds = 1; seconds <= kLongestSeconds; ++seconds) {
        std::string mp3;
        const auto path = std::filesystem::path(out) / fileName(seconds);
        if (!encode(chime(seconds), mp3)) {
            std::fprintf(stderr, "cannot encode %s\n", path.c_str());
            return 1;
        }
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(mp3.data(), static_cast<std::streamsize>(mp3.size()));
        file.close();
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
