// The game heard as a player hears it: the munch binary plays the feeding scene in a window (Xvfb)
// with OpenAL Soft writing its mixed output to a WAV file, and the recording's levels are checked
// around the moments the script does things.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <vector>

#include "support/TempDir.h"
#include "support/XServer.h"

namespace {

namespace fs = std::filesystem;

using testsupport::ReadFile;

// The mix as mono samples in -1..1. OpenAL Soft writes 16-bit or float samples, with a plain or an
// extensible format header.
struct Recording {
    int rate = 0;
    std::vector<float> mono;

    bool Load(const fs::path& file, std::string& why) {
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto u16 = [&](size_t at) { return static_cast<unsigned>(b[at] | b[at + 1] << 8); };
        auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
        if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
            std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
            why = "not a WAV file (" + std::to_string(b.size()) + " bytes)";
            return false;
        }
        unsigned format = 0, channels = 0, bits = 0;
        for (size_t at = 12; at + 8 <= b.size();) {
            uint32_t size = u32(at + 4);
            size_t body = at + 8;
            if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
                format = u16(body);
                channels = u16(body + 2);
                rate = static_cast<int>(u32(body + 4));
                bits = u16(body + 14);
                if (format == 0xFFFE && size >= 26) format = u16(body + 24);  // the sub-format
            } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
                // The writer may not have filled in the size of a file still open: take what is there.
                size_t end = std::min(b.size(), size ? body + size : b.size());
                if (channels == 0 || rate <= 0 ||
                    !((format == 1 && bits == 16) || (format == 3 && bits == 32))) {
                    why = "unexpected sample format";
                    return false;
                }
                size_t frame = channels * bits / 8;
                for (size_t p = body; p + frame <= end; p += frame) {
                    float sum = 0;
                    for (unsigned c = 0; c < channels; ++c) {
                        size_t s = p + c * bits / 8;
                        if (bits == 16) {
                            sum += static_cast<float>(static_cast<int16_t>(u16(s))) / 32768.0f;
                        } else {
                            uint32_t raw = u32(s);
                            float f;
                            std::memcpy(&f, &raw, 4);
                            sum += f;
                        }
                    }
                    mono.push_back(sum / static_cast<float>(channels));
                }
                return true;
            }
            at = body + size + (size & 1);
        }
        why = "no sound data";
        return false;
    }
    double Seconds() const { return rate ? static_cast<double>(mono.size()) / rate : 0; }
    // The loudest 20 ms (RMS) between two times.
    double Loudest(double from, double to) const {
        const size_t step = static_cast<size_t>(rate / 50);
        size_t a = static_cast<size_t>(std::max(0.0, from) * rate), b = static_cast<size_t>(to * rate);
        b = std::min(b, mono.size());
        double best = 0;
        for (size_t i = a; i + step <= b; i += step / 2) {
            double sq = 0;
            for (size_t k = i; k < i + step; ++k) sq += static_cast<double>(mono[k]) * mono[k];
            best = std::max(best, std::sqrt(sq / static_cast<double>(step)));
        }
        return best;
    }
    // The quietest 100 ms (RMS) between two times.
    double Quietest(double from, double to) const {
        const size_t step = static_cast<size_t>(rate / 10);
        size_t a = static_cast<size_t>(std::max(0.0, from) * rate),
               b = std::min(mono.size(), static_cast<size_t>(to * rate));
        double least = 1e9;
        for (size_t i = a; i + step <= b; i += step / 2) {
            double sq = 0;
            for (size_t k = i; k < i + step; ++k) sq += static_cast<double>(mono[k]) * mono[k];
            least = std::min(least, std::sqrt(sq / static_cast<double>(step)));
        }
        return least;
    }
    // Stretches of sound (20 ms steps above `threshold` RMS) separated by at least `gap` seconds of
    // quiet: [start, end] in seconds.
    std::vector<std::pair<double, double>> Bursts(double threshold, double gap) const {
        std::vector<std::pair<double, double>> out;
        const size_t step = static_cast<size_t>(rate / 50);
        for (size_t i = 0; i + step <= mono.size(); i += step) {
            double sq = 0;
            for (size_t k = i; k < i + step; ++k) sq += static_cast<double>(mono[k]) * mono[k];
            if (std::sqrt(sq / static_cast<double>(step)) < threshold) continue;
            double t = static_cast<double>(i) / rate, end = t + 0.02;
            if (!out.empty() && t - out.back().second < gap)
                out.back().second = end;
            else
                out.push_back({t, end});
        }
        return out;
    }
};

// Levels (RMS of the mono mix, full scale 1).
constexpr double kHeard = 0.02;    // an effect or the tune, clearly
constexpr double kSilent = 0.002;  // nothing but rounding

class ListenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(server_.display().empty()) << "Xvfb did not start (scripts/deps.sh test installs it)";
        // A player with money to spend, so the purchases happen.
        fs::create_directories(data() / "GD");
        std::string save =
            R"({"AddMergable":0,"Coins":100.0,"HighScore":0,"InCome":0,"LastActivatedItem":"apple",)"
            R"("Level":1,"SpeedUp":0,"UnlockedPlayers":[],"UnlockedShopItems":["apple"],"Version":1,"Weight":0.0})";
        std::string write = "echo '" + save + "' | " + MUNCH_BINARY_DIR + "/app/munch save write " +
                            (data() / "GD" / "ZP.dat").string();
        ASSERT_EQ(std::system(write.c_str()), 0);
        // The game's own assets, with the sounds that come by themselves (bites, ball credits) made
        // silent, so what the script does is heard alone.
        fs::copy(fs::path(MUNCH_TEST_FIXTURES) / ".." / "assets", assets(), fs::copy_options::recursive);
        for (const char* clip : {"Bite", "BallCredit"})
            std::ofstream(assets() / "audio" / (std::string(clip) + ".json")) << R"({ "length": 0.25 })";
    }
    fs::path data() const { return dir_.path() / "data"; }
    fs::path assets() const { return dir_.path() / "assets"; }

    // Plays in real time (the recording runs on the clock) and returns the recording.
    Recording Play(const std::string& script, double seconds, const std::string& prefs = "") {
        if (!prefs.empty()) std::ofstream(data() / "prefs.json") << prefs;
        fs::path wav = dir_.path() / "mix.wav", conf = dir_.path() / "alsoft.conf";
        std::ofstream(conf) << "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\n"
                               "frequency=44100\n[wave]\nfile="
                            << wav.string() << "\n";
        fs::remove(wav);
        fs::path scriptFile = dir_.path() / "script.txt", out = dir_.path() / "out.json",
                 err = dir_.path() / "err.txt";
        std::ofstream(scriptFile) << script;
        std::string cmd =
            "env -u ALSOFT_DRIVERS DISPLAY=" + server_.display() + " ALSOFT_CONF=" + conf.string() +
            " ASAN_OPTIONS=detect_leaks=0 timeout 120 " + MUNCH_BINARY_DIR + "/app/munch --json --assets " +
            assets().string() + " --data-dir " + data().string() + " --script " + scriptFile.string() +
            " --seconds " + std::to_string(seconds) + " > " + out.string() + " 2> " + err.string();
        EXPECT_EQ(std::system(cmd.c_str()), 0) << ReadFile(err);
        summary_ = nlohmann::json::parse(ReadFile(out), nullptr, false);
        EXPECT_FALSE(summary_.is_discarded()) << ReadFile(err);
        if (!summary_.is_discarded()) {
            EXPECT_EQ(summary_["window"]["sound"], true) << ReadFile(err);
            EXPECT_EQ(summary_["actions"]["ignored"].size(), 0u) << summary_["actions"].dump();
        }
        Recording rec;
        std::string why;
        EXPECT_TRUE(rec.Load(wav, why)) << why;
        return rec;
    }

    // "X Y", the centre of a shown control in the 540 x 960 window (pixels from the bottom-left
    // corner) after `script`, as the headless run lays it out; "" when it is not shown.
    std::string Centre(const std::string& name, const std::string& script = "") {
        fs::path scriptFile = dir_.path() / "layout.txt", out = dir_.path() / "layout.json";
        std::ofstream(scriptFile) << script;
        std::string cmd = std::string(MUNCH_BINARY_DIR) +
                          "/app/munch --headless --json --size 540x960 --seconds 1" + " --assets " +
                          assets().string() + " --data-dir " + (dir_.path() / "layout-data").string() +
                          " --script " + scriptFile.string() + " > " + out.string() + " 2> /dev/null";
        if (std::system(cmd.c_str()) != 0) return "";
        nlohmann::json summary = nlohmann::json::parse(ReadFile(out), nullptr, false);
        if (summary.is_discarded() || !summary.contains("controls")) return "";
        for (const auto& c : summary["controls"])
            if (c.value("name", "") == name) {
                const auto& r = c["rect"];
                return std::to_string(r[0].get<double>() + r[2].get<double>() / 2) + " " +
                       std::to_string(r[1].get<double>() + r[3].get<double>() / 2);
            }
        return "";
    }

    testsupport::XServer server_;
    testsupport::TempDir dir_;
    nlohmann::json summary_;
};

TEST_F(ListenTest, TapsASaleAndPurchasesAreHeardWhenTheyHappen) {
    // Music off, so between the player's actions there is silence.
    const char* prefs = R"({"ints": {"MusicPreference": 0}})";
    struct Moment {
        const char* what;
        double at;
        double lasts;  // how long the sound is heard, about
    } moments[] = {{"the upgrades opened", 1.0, 0.06},
                   {"three taps on the food", 2.5, 0.6},
                   {"a sale", 4.5, 0.7},
                   {"an upgrade bought", 6.0, 0.55},
                   {"a food bought", 7.5, 0.8}};
    std::string script = "1.0 start\n2.5 tap\n2.7 tap\n2.9 tap\n4.5 sell\n6.0 buy Income\n7.5 buyfood\n";
    Recording rec = Play(script, 9.0, prefs);
    ASSERT_GT(rec.Seconds(), 8.0);
    EXPECT_EQ(summary_["upgrades"]["Income"]["level"], 2);

    // One stretch of sound for each moment, in order, and silence around them. The recording starts
    // when the sound opens, just before the scene, so the first sound tells how far game time is
    // from the recording's; a busy machine's frames may lag a little more by each later moment.
    auto bursts = rec.Bursts(kSilent, 0.3);
    ASSERT_EQ(bursts.size(), std::size(moments)) << ::testing::PrintToString(bursts);
    double offset = bursts[0].first - moments[0].at;
    ASSERT_GT(offset, -0.1);
    ASSERT_LT(offset, 3.0);
    // The most game time can have lagged behind the clock: what the recording ran beyond the game.
    const double slack = 0.4 + std::max(0.0, rec.Seconds() - (9.0 + offset));
    for (size_t i = 0; i < std::size(moments); ++i) {
        const Moment& m = moments[i];
        SCOPED_TRACE(m.what);
        double lag = bursts[i].first - (m.at + offset);
        EXPECT_GT(lag, -0.1);
        EXPECT_LT(lag, slack);
        EXPECT_GT(bursts[i].second - bursts[i].first, m.lasts * 0.5);
        EXPECT_LT(bursts[i].second - bursts[i].first, m.lasts + slack);
        EXPECT_GT(rec.Loudest(bursts[i].first, bursts[i].second), kHeard);
    }
}

TEST_F(ListenTest, TheTunePlaysFromTheStartAndTheMusicSwitchPausesAndResumesIt) {
    // Where the gear and the music switch are in the 540 x 960 window, from the headless run's layout.
    std::string gear = Centre("Canvas/Settings/Gear");
    ASSERT_FALSE(gear.empty());
    std::string music =
        Centre("Canvas/Settings/Panel/Music", "0.1 press " + gear + "\n0.2 release " + gear + "\n");
    ASSERT_FALSE(music.empty());
    std::string script = "2.0 press " + gear + "\n2.1 release " + gear + "\n3.0 press " + music +
                         "\n3.1 release " + music + "\n5.5 press " + music + "\n5.6 release " + music + "\n";
    Recording rec = Play(script, 7.5);
    ASSERT_GT(rec.Seconds(), 7.0);
    // The tune from the start until the switch at 3 s, silence, and the tune again from 5.5 s (the
    // button clicks fall within the tune). The recording starts when the sound opens, just before
    // the scene; a busy machine's frames may lag the game behind the clock.
    auto bursts = rec.Bursts(kSilent, 0.3);
    ASSERT_EQ(bursts.size(), 2u) << ::testing::PrintToString(bursts);
    const double offset = bursts[0].first;
    EXPECT_LT(offset, 3.0) << "the tune starts late";
    const double slack = 0.4 + std::max(0.0, rec.Seconds() - (7.5 + offset));
    EXPECT_GT(bursts[0].second - offset, 3.0 - 0.1);
    EXPECT_LT(bursts[0].second - offset, 3.0 + slack);
    EXPECT_GT(bursts[1].first - offset, 5.5 - 0.1);
    EXPECT_LT(bursts[1].first - offset, 5.5 + slack);
    EXPECT_GT(bursts[1].second - bursts[1].first, 1.5) << "the tune stopped again";
    // Heard all the time while on: no silent stretch of 100 ms.
    EXPECT_GT(rec.Quietest(bursts[0].first + 0.1, bursts[0].second - 0.1), kSilent);
    EXPECT_GT(rec.Loudest(bursts[0].first, bursts[0].second), kHeard);
    EXPECT_GT(rec.Quietest(bursts[1].first + 0.1, bursts[1].first + 1.5), kSilent);
    nlohmann::json prefs = nlohmann::json::parse(ReadFile(data() / "prefs.json"), nullptr, false);
    EXPECT_EQ(prefs["ints"]["MusicPreference"], 1);
}

}  // namespace
