#include "platform/Sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

namespace platform {

namespace {

void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutTag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

constexpr float kTau = 6.2831853f;

// To the nearest whole number, halves away from zero (as lround), for |x| <= 32767: the cut toward
// zero and the exact remainder, without a library call per sample.
int16_t Round(float x) {
    const auto whole = static_cast<int>(x);
    const float rest = x - static_cast<float>(whole);
    return static_cast<int16_t>(whole + (rest >= 0.5f ? 1 : rest <= -0.5f ? -1 : 0));
}

// A mono buffer notes are added into; with `wrap`, what passes the end continues at the start (loops).
struct Mix {
    int rate;
    std::vector<float> s;
    bool wrap = false;
    Mix(int r, float seconds)
        : rate(r), s(static_cast<size_t>(std::max(1.0f, seconds * static_cast<float>(r))), 0.0f) {}

    // A note's samples depend only on its shape, not on where it starts, so a note played again (the
    // tune repeats its chords and melody notes) is added from the samples made the first time: the
    // same values added in the same order, at a fraction of the work.
    using Shape = std::tuple<float (*)(float, float), float, float, float, float, float>;
    std::map<Shape, std::vector<float>> made;

    void Note(float start, float length, float freq, float gain, float attack, float release,
              float (*wave)(float, float)) {
        auto [it, fresh] = made.try_emplace(Shape{wave, length, freq, gain, attack, release});
        std::vector<float>& note = it->second;
        if (fresh) {
            auto count = static_cast<long>((length + release) * static_cast<float>(rate));
            note.resize(static_cast<size_t>(std::max(0L, count)));
            for (long i = 0; i < count; ++i) {
                float t = static_cast<float>(i) / static_cast<float>(rate);
                float env = t < attack   ? t / attack
                            : t < length ? 1.0f
                                         : std::max(0.0f, 1.0f - (t - length) / release);
                note[static_cast<size_t>(i)] = gain * env * wave(freq, t);
            }
        }
        auto first = static_cast<long>(start * static_cast<float>(rate));
        const auto size = static_cast<long>(s.size());
        const auto count = static_cast<long>(note.size());
        // Straight up to the end of the buffer (no test per sample), then what wraps to the start.
        long i = std::max(0L, -first);
        for (const long inside = std::min(count, size - first); i < inside; ++i)
            s[static_cast<size_t>(first + i)] += note[static_cast<size_t>(i)];
        if (!wrap) return;
        for (; i < count; ++i) s[static_cast<size_t>((first + i) % size)] += note[static_cast<size_t>(i)];
    }
    void Sweep(float start, float length, float f0, float f1, float gain, float noise = 0) {
        uint32_t state = 22222u;
        float phase = 0;
        auto first = static_cast<long>(start * static_cast<float>(rate));
        auto count = static_cast<long>(length * static_cast<float>(rate));
        for (long i = 0; i < count && first + i < static_cast<long>(s.size()); ++i) {
            float t = static_cast<float>(i) / static_cast<float>(count);
            float f = f0 + (f1 - f0) * t;
            phase += kTau * f / static_cast<float>(rate);
            state = state * 1664525u + 1013904223u;
            float n = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
            float env = std::min(1.0f, t * 20.0f) * (1.0f - t);
            s[static_cast<size_t>(first + i)] += gain * env * ((1 - noise) * std::sin(phase) + noise * n);
        }
    }
    Pcm Done(float peak = 0.8f) const {
        float m = 0;
        for (float v : s) m = std::max(m, std::fabs(v));
        float k = m > peak ? peak / m : 1.0f;
        Pcm pcm;
        pcm.rate = rate;
        pcm.samples.reserve(s.size());
        for (float v : s) pcm.samples.push_back(Round(std::clamp(v * k, -1.0f, 1.0f) * 32767.0f));
        return pcm;
    }
};

float Bell(float f, float t) {
    return std::sin(kTau * f * t) * 0.7f + std::sin(kTau * f * 2.0f * t) * 0.3f * std::exp(-6 * t);
}
float Triangle(float f, float t) {
    float x = std::fmod(f * t, 1.0f);
    return 4.0f * std::fabs(x - 0.5f) - 1.0f;
}
float SoftSquare(float f, float t) {
    return std::tanh(3.0f * std::sin(kTau * f * t)) * 0.6f;
}

float Midi(int note) {
    return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f);
}

Pcm Tune(float seconds, int rate) {
    // Eight bars at 120 beats a minute, C G Am F C G F G: bass on the beats, a plucked arpeggio in
    // eighths and a small pentatonic melody; notes that pass the end sound on at the start.
    Mix m(rate, seconds);
    m.wrap = true;
    const float beat = 0.5f;
    const int roots[8] = {48, 43, 45, 41, 48, 43, 41, 43};
    const bool minor[8] = {false, false, true, false, false, false, false, false};
    const int melody[32] = {76, 74, 72, 74, 74, 71, 67, 71, 72, 76, 79, 76, 77, 76, 74, 72,
                            76, 74, 72, 79, 74, 71, 74, 67, 72, 69, 72, 77, 74, 76, 74, 71};
    float barLength = beat * 4;
    int bars = std::max(1, static_cast<int>(seconds / barLength));
    for (int bar = 0; bar < bars; ++bar) {
        int root = roots[bar % 8];
        int third = root + (minor[bar % 8] ? 3 : 4), fifth = root + 7;
        float t0 = static_cast<float>(bar) * barLength;
        for (int b = 0; b < 4; ++b)
            m.Note(t0 + static_cast<float>(b) * beat, 0.3f, Midi(root - 12 + (b % 2 ? 7 : 0)), 0.30f, 0.01f,
                   0.1f, Triangle);
        const int arp[8] = {root, third, fifth, third + 12, fifth, third, root + 12, fifth};
        for (int e = 0; e < 8; ++e)
            m.Note(t0 + static_cast<float>(e) * beat * 0.5f, 0.08f, Midi(arp[e] + 12), 0.10f, 0.005f, 0.25f,
                   Bell);
        for (int k = 0; k < 4; ++k) {
            int note = melody[(bar * 4 + k) % 32];
            m.Note(t0 + static_cast<float>(k) * beat, beat * 0.7f, Midi(note), 0.12f, 0.02f, 0.15f,
                   SoftSquare);
        }
    }
    return m.Done(0.6f);
}

}  // namespace

std::vector<uint8_t> EncodeWav(const Pcm& pcm) {
    std::vector<uint8_t> b;
    auto data = static_cast<uint32_t>(pcm.samples.size() * 2);
    b.reserve(44 + data);
    PutTag(b, "RIFF");
    Put32(b, 36 + data);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, static_cast<uint16_t>(pcm.channels));
    Put32(b, static_cast<uint32_t>(pcm.rate));
    Put32(b, static_cast<uint32_t>(pcm.rate * pcm.channels * 2));
    Put16(b, static_cast<uint16_t>(pcm.channels * 2));
    Put16(b, 16);
    PutTag(b, "data");
    Put32(b, data);
    for (int16_t s : pcm.samples) Put16(b, static_cast<uint16_t>(s));
    return b;
}

bool DecodeWav(const std::vector<uint8_t>& b, Pcm& out, std::string& error) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        error = "not a WAV file";
        return false;
    }
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        uint32_t size = Get32(b, at + 4);
        size_t body = at + 8;
        if (size > b.size() - body) {
            error = "a chunk runs past the end of the file";
            return false;
        }
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
            format = Get16(b, body);
            channels = Get16(b, body + 2);
            rate = Get32(b, body + 4);
            bits = Get16(b, body + 14);
            haveFormat = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            if (!haveFormat) {
                error = "the data comes before the format";
                return false;
            }
            if (format != 1 || (bits != 8 && bits != 16) || channels < 1 || channels > 2 || rate == 0 ||
                rate > 384000) {
                error = "only uncompressed 8 or 16 bit PCM in one or two channels is read";
                return false;
            }
            out.rate = static_cast<int>(rate);
            out.channels = channels;
            out.samples.clear();
            if (bits == 16) {
                for (size_t i = 0; i + 1 < size; i += 2)
                    out.samples.push_back(static_cast<int16_t>(Get16(b, body + i)));
            } else {
                for (size_t i = 0; i < size; ++i)
                    out.samples.push_back(static_cast<int16_t>((static_cast<int>(b[body + i]) - 128) * 256));
            }
            // Whole frames only.
            out.samples.resize(out.samples.size() - out.samples.size() % static_cast<size_t>(channels));
            return true;
        }
        at = body + size + (size & 1);
    }
    error = "no sound data";
    return false;
}

namespace {

using Wave = float (*)(float freq, float t);

// One part of an effect: tones (a wave at MIDI notes under an attack-hold-release envelope, each note
// `step` seconds after the one before) or, without a wave, a sweep from one frequency to another with
// a share of noise.
struct Part {
    Wave wave = nullptr;
    float start = 0, length = 0, gain = 0;
    std::vector<int> notes = {};
    float step = 0;
    float attack = 0, release = 0;
    float from = 0, to = 0, noise = 0;
};

struct Recipe {
    const char* name;
    float seconds;
    float peak = 0.8f;             // the loudest sample, when the parts add up to more
    std::vector<Part> parts = {};  // an effect's parts; the tune is made by Tune
    Pcm (*make)(float seconds, int rate) = nullptr;

    Pcm Make(float length, int rate) const {
        if (make) return make(length, rate);
        Mix m(rate, length);
        for (const Part& p : parts) {
            if (!p.wave) {
                m.Sweep(p.start, p.length, p.from, p.to, p.gain, p.noise);
                continue;
            }
            for (size_t k = 0; k < p.notes.size(); ++k)
                m.Note(p.start + p.step * static_cast<float>(k), p.length, Midi(p.notes[k]), p.gain, p.attack,
                       p.release, p.wave);
        }
        return m.Done(peak);
    }
};

// Notes one after another, `step` apart, alike but for their pitch: a run of coins, a fanfare.
Part Run(Wave wave, float start, float step, float length, std::vector<int> notes, float gain, float attack,
         float release) {
    return {.wave = wave,
            .start = start,
            .length = length,
            .gain = gain,
            .notes = std::move(notes),
            .step = step,
            .attack = attack,
            .release = release};
}
Part Tone(Wave wave, float start, float length, int note, float gain, float attack, float release) {
    return Run(wave, start, 0, length, {note}, gain, attack, release);
}
Part Sweep(float start, float length, float from, float to, float gain, float noise) {
    return {.start = start, .length = length, .gain = gain, .from = from, .to = to, .noise = noise};
}

// Effects: short, with a quick attack so they land on the moment they are played.
const Recipe kRecipes[] = {
    {.name = "tune", .seconds = 16.0f, .make = [](float seconds, int rate) { return Tune(seconds, rate); }},
    {"coin",
     0.45f,
     0.8f,
     {Tone(Bell, 0.0f, 0.06f, 83, 0.5f, 0.002f, 0.1f), Tone(Bell, 0.07f, 0.12f, 88, 0.5f, 0.002f, 0.25f)}},
    // A ball's credit: one soft high bell, so a stream of them twinkles instead of clattering.
    {"credit", 0.25f, 0.5f, {Tone(Bell, 0.0f, 0.03f, 91, 0.5f, 0.002f, 0.2f)}},
    // A sale: a quick run of coins up to a bright chord.
    {"sale",
     0.7f,
     0.8f,
     {Run(Bell, 0.0f, 0.06f, 0.05f, {79, 83, 86, 91}, 0.45f, 0.002f, 0.3f),
      Tone(SoftSquare, 0.24f, 0.15f, 79, 0.3f, 0.005f, 0.3f),
      Tone(SoftSquare, 0.24f, 0.15f, 86, 0.25f, 0.005f, 0.3f)}},
    {"purchase", 0.6f, 0.8f, {Run(SoftSquare, 0.0f, 0.08f, 0.08f, {72, 76, 79, 84}, 0.4f, 0.003f, 0.2f)}},
    // An upgrade: a rising sweep under two power-up notes.
    {"upgrade",
     0.55f,
     0.8f,
     {Sweep(0.0f, 0.25f, 300, 900, 0.35f, 0.0f), Tone(SoftSquare, 0.12f, 0.1f, 79, 0.4f, 0.003f, 0.25f),
      Tone(SoftSquare, 0.22f, 0.12f, 84, 0.4f, 0.003f, 0.25f)}},
    // A food bought: a little fanfare of bells.
    {"unlock",
     0.8f,
     0.8f,
     {Run(Bell, 0.0f, 0.09f, 0.07f, {72, 79}, 0.45f, 0.003f, 0.25f),
      Tone(Bell, 0.09f * 2, 0.25f, 84, 0.45f, 0.003f, 0.25f)}},
    // A food made active: two notes, like picking something up.
    {"equip",
     0.35f,
     0.8f,
     {Tone(Triangle, 0.0f, 0.05f, 69, 0.45f, 0.003f, 0.12f),
      Tone(Triangle, 0.07f, 0.08f, 76, 0.45f, 0.003f, 0.18f)}},
    {"bite",
     0.25f,
     0.8f,
     {Sweep(0.0f, 0.08f, 300, 120, 0.7f, 0.8f), Sweep(0.1f, 0.1f, 250, 90, 0.6f, 0.85f)}},
    // A tap on the food: a short soft thump with a little pitch, quieter than a bite.
    {"tap", 0.12f, 0.55f, {Sweep(0.0f, 0.09f, 520, 260, 0.6f, 0.15f)}},
    {"pop", 0.15f, 0.8f, {Sweep(0.0f, 0.12f, 900, 250, 0.8f, 0.05f)}},
    {"click", 0.06f, 0.8f, {Sweep(0.0f, 0.04f, 1800, 1200, 0.6f, 0.3f)}},
    {"win",
     1.0f,
     0.8f,
     {Run(Bell, 0.0f, 0.1f, 0.09f, {67, 72, 76, 79}, 0.35f, 0.005f, 0.2f),
      Tone(Bell, 0.1f * 4, 0.4f, 84, 0.35f, 0.005f, 0.2f)}},
    {"lose", 0.8f, 0.8f, {Sweep(0.0f, 0.7f, 440, 110, 0.6f, 0.1f)}},
    {"whoosh", 0.35f, 0.8f, {Sweep(0.0f, 0.3f, 200, 900, 0.5f, 0.9f)}},
};

const Recipe* FindRecipe(std::string_view name) {
    for (const Recipe& r : kRecipes)
        if (name == r.name) return &r;
    return nullptr;
}

}  // namespace

const std::vector<std::string>& SoundRecipes() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Recipe& r : kRecipes) out.emplace_back(r.name);
        return out;
    }();
    return names;
}

float RecipeSeconds(std::string_view recipe) {
    const Recipe* r = FindRecipe(recipe);
    return r ? r->seconds : 0.0f;
}

namespace {

// Sounds made ahead of their first play, by recipe, length and rate. Each is made once; a play that
// comes before it is done waits for it, so no sound starts late or goes missing.
struct Prepared {
    std::mutex lock;
    std::map<std::tuple<std::string, float, int>, std::shared_future<Pcm>> sounds;
    std::vector<std::future<void>> workers;
    ~Prepared() {
        for (auto& w : workers) w.wait();
    }
};

Prepared& PreparedSounds() {
    static Prepared prepared;
    return prepared;
}

}  // namespace

void PrepareSounds(const std::vector<std::string>& recipes, int rate) {
    std::vector<std::pair<const Recipe*, std::promise<Pcm>>> work;
    Prepared& p = PreparedSounds();
    std::lock_guard<std::mutex> hold(p.lock);
    for (const std::string& name : recipes) {
        const Recipe* r = FindRecipe(name);
        if (!r) continue;
        auto key = std::make_tuple(std::string(r->name), r->seconds, rate);
        if (p.sounds.contains(key)) continue;
        std::promise<Pcm> promise;
        p.sounds.emplace(key, promise.get_future().share());
        work.emplace_back(r, std::move(promise));
    }
    if (work.empty()) return;
    p.workers.push_back(std::async(std::launch::async, [work = std::move(work), rate]() mutable {
        for (auto& [r, promise] : work) promise.set_value(r->Make(r->seconds, rate));
    }));
}

bool Synthesize(std::string_view recipe, float seconds, Pcm& out, int rate) {
    const Recipe* r = FindRecipe(recipe);
    if (!r) return false;
    const float length = seconds > 0 ? seconds : r->seconds;
    std::shared_future<Pcm> made;
    {
        Prepared& p = PreparedSounds();
        std::lock_guard<std::mutex> hold(p.lock);
        if (auto it = p.sounds.find(std::make_tuple(std::string(r->name), length, rate));
            it != p.sounds.end())
            made = it->second;
    }
    out = made.valid() ? made.get() : r->Make(length, rate);
    return true;
}

}  // namespace platform
