// What the platform makes itself: sounds (WAV files in and out, the synthesised clips and tune),
// pictures for sprites without files, particles for the engine's particle systems, and shaders that
// stay within what both desktop GLSL 3.30 and GLSL ES 3.00 accept.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "engine/GameObject.h"
#include "engine/Particles.h"
#include "engine/World.h"
#include "platform/FrameGrab.h"
#include "platform/GlObjects.h"
#include "platform/ParticleSim.h"
#include "platform/Pictures.h"
#include "platform/Shaders.h"
#include "platform/Sound.h"
#include "support/TempDir.h"

namespace {

// Root mean square over sample indices from `from` up to but not including `to`. The end is
// clamped to the clip, so asking past it is fine, and an empty or reversed range gives 0 instead
// of a division by zero. It counts single samples, not frames, so interleaved channels would be
// mixed into one figure.
double Rms(const platform::Pcm& pcm, size_t from, size_t to) {
    double sum = 0;
    to = std::min(to, pcm.samples.size());
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(pcm.samples[i]) * pcm.samples[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

TEST(SoundTest, WavFilesRoundTrip) {
    platform::Pcm pcm;
    pcm.rate = 11025;
    pcm.channels = 2;
    // Three stereo frames that include both ends of the 16-bit range: 32767 and -32768 would show
    // a clamp or a lost sign that small values hide.
    pcm.samples = {0, 1, -1, 32767, -32768, 1234};
    platform::Pcm back;
    std::string error;
    ASSERT_TRUE(platform::DecodeWav(platform::EncodeWav(pcm), back, error)) << error;
    EXPECT_EQ(back.rate, 11025);
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.samples, pcm.samples);
}

TEST(SoundTest, FilesThatAreNotPlainPcmAreRefused) {
    platform::Pcm pcm;
    pcm.samples.assign(100, 5);
    // Each bad file below starts from this valid one and differs in one way, so a refusal can only
    // come from that damage.
    std::vector<uint8_t> good = platform::EncodeWav(pcm);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The 100 samples take 200 bytes, so cutting 50 leaves a file whose header announces more data
    // than follows.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 50);
    std::vector<uint8_t> compressed = good;
    // In the plain header the RIFF part takes 12 bytes and the "fmt " tag with its size another 8,
    // so the format code's low byte is at offset 20.
    compressed[20] = 3;  // format 3: floating point
    std::vector<uint8_t> notWav = good;
    notWav[0] = 'X';
    for (const Case& c : {Case{"truncated", truncated}, Case{"compressed", compressed},
                          Case{"not a wav", notWav}, Case{"empty", {}}}) {
        // A new error string for each case, so a message left by an earlier case cannot pass for
        // this one's.
        platform::Pcm out;
        std::string error;
        EXPECT_FALSE(platform::DecodeWav(c.bytes, out, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(SoundTest, EveryRecipeIsAudibleAndAsLongAsAsked) {
    for (const std::string& recipe : platform::SoundRecipes()) {
        SCOPED_TRACE(recipe);
        platform::Pcm own;
        // A length of 0 asks for the recipe's own length, which has to agree with what
        // RecipeSeconds reports without making any samples here.
        ASSERT_TRUE(platform::Synthesize(recipe, 0, own));
        EXPECT_NEAR(own.Seconds(), platform::RecipeSeconds(recipe), 0.001f);
        EXPECT_GT(own.Seconds(), 0.03f);
        // 500 is about 1.5% of full scale: low enough for a soft effect, high enough to fail a
        // clip that is silent or nearly so.
        EXPECT_GT(Rms(own, 0, own.samples.size()), 500);
        int peak = 0;
        // The level is taken as an int because the size of -32768 is 32768, which a 16-bit value
        // cannot hold.
        for (int16_t s : own.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_LT(peak, 32000);  // no clipping
        platform::Pcm asked;
        // An explicit length overrides the recipe's own, whether that is shorter or longer.
        ASSERT_TRUE(platform::Synthesize(recipe, 0.42f, asked));
        EXPECT_NEAR(asked.Seconds(), 0.42f, 0.001f);
    }
}

// The samples of every recipe, at its own length and at another, as an FNV-1a hash: the recipes'
// sounds are a fixed part of the game, so a change to how they are made must not change them.
uint64_t SampleHash(const platform::Pcm& pcm) {
    uint64_t h = 1469598103934665603ull;
    for (int16_t s : pcm.samples)
        for (int k = 0; k < 2; ++k) {
            // Feeds the low byte first, then the high one, by shifting and not by reading memory,
            // so the hash does not depend on the machine's byte order. Going through uint16_t
            // keeps the sign out of the shift: -2 is 0xFFFE and gives FE, then FF.
            h ^= static_cast<uint8_t>(static_cast<uint16_t>(s) >> (8 * k));
            h *= 1099511628211ull;
        }
    return h;
}

TEST(SoundTest, EveryRecipeMakesTheSameSamples) {
    // For each recipe, first the hash at its own length, then the hash at 0.42 seconds, both at
    // the default rate. The comparison is exact, so a change in rounding somewhere in the
    // synthesis shows up as much as a change of melody. These values are to be replaced only when
    // a sound is changed on purpose.
    const std::map<std::string, std::pair<uint64_t, uint64_t>> expected = {
        {"bite", {13725064744956518557ull, 5451498138467020741ull}},
        {"click", {17863741606572520830ull, 1978193572551631966ull}},
        {"coin", {8455966680243870542ull, 17122508958665919942ull}},
        {"credit", {15337061689288447138ull, 6931183214753218610ull}},
        {"equip", {4381949013915623969ull, 6489325812419867233ull}},
        {"lose", {9947527110212728881ull, 3631251515601605273ull}},
        {"pop", {15494280339569893746ull, 4082597397099150738ull}},
        {"purchase", {1319234593993412908ull, 17870014540780875379ull}},
        {"sale", {10898738125085461868ull, 10758071994013406310ull}},
        {"tap", {8829312949587617260ull, 7920367461703733516ull}},
        {"tune", {11812241378957271384ull, 2045990684287144364ull}},
        {"unlock", {4460937733608434014ull, 2330224836158434753ull}},
        {"upgrade", {268512091825994743ull, 1474016526583498527ull}},
        {"whoosh", {4202377904803686272ull, 6667440067523118976ull}},
        {"win", {4777751204645550304ull, 3178272896456199318ull}}};
    std::map<std::string, std::pair<uint64_t, uint64_t>> made;
    for (const std::string& recipe : platform::SoundRecipes()) {
        platform::Pcm own, other;
        ASSERT_TRUE(platform::Synthesize(recipe, 0, own));
        ASSERT_TRUE(platform::Synthesize(recipe, 0.42f, other));
        made[recipe] = {SampleHash(own), SampleHash(other)};
    }
    // Comparing whole maps also fails when a recipe was added or removed without its hashes, and
    // reports the mismatches together instead of stopping at the first.
    EXPECT_EQ(made, expected);
}

// An effect has died away before its clip ends: a note still sounding when the samples stop
// ends in a click. (The tune loops, so its end runs into its start instead.)
TEST(SoundTest, EveryEffectFadesOutBeforeItsClipEnds) {
    for (const std::string& recipe : platform::SoundRecipes()) {
        if (recipe == "tune") continue;
        SCOPED_TRACE(recipe);
        platform::Pcm pcm;
        ASSERT_TRUE(platform::Synthesize(recipe, 0, pcm));
        ASSERT_GT(pcm.samples.size(), 0u);
        int peak = 0, tail = 0;
        // Index where the last 5 ms begin: a two-hundredth of the rate, for example 55 samples at
        // 11025 in a single channel. The min stops the unsigned subtraction from wrapping when a
        // clip is shorter than that; `last` is then 0 and the whole clip counts as tail.
        const size_t last = pcm.samples.size() - std::min(pcm.samples.size(), size_t(pcm.rate / 200));
        for (size_t i = 0; i < pcm.samples.size(); ++i) {
            const int level = std::abs(int(pcm.samples[i]));
            peak = std::max(peak, level);
            if (i >= last) tail = std::max(tail, level);
        }
        // The tail may reach 5% of the clip's own peak, so quiet and loud effects are judged
        // alike: a peak of 20000 allows 1000. The division is in whole numbers, so a peak below 20
        // would demand complete silence.
        EXPECT_LE(tail, peak / 20) << "its last 5 ms peak at " << tail << " of " << peak;
    }
}

// Sounds made ahead on a worker thread are the ones made on demand, and a play that asks before
// they are done gets them whole.
TEST(SoundTest, SoundsMadeAheadAreTheSameAsSoundsMadeOnDemand) {
    std::map<std::string, std::vector<int16_t>> onDemand;
    for (const std::string& recipe : platform::SoundRecipes()) {
        platform::Pcm pcm;
        ASSERT_TRUE(platform::Synthesize(recipe, 0, pcm));
        onDemand[recipe] = pcm.samples;
    }
    const int rate = 11025;  // a rate no other test asks for, so nothing is made before this
    std::vector<std::string> names = platform::SoundRecipes();
    // An unknown name goes in among the real ones: it must not upset the preparing of the others,
    // and the end of the test checks that it is still refused.
    names.push_back("no such recipe");
    platform::PrepareSounds(names, rate);
    platform::PrepareSounds(names, rate);  // asked twice: made once, still there
    for (const std::string& recipe : platform::SoundRecipes()) {
        SCOPED_TRACE(recipe);
        platform::Pcm ahead, fresh;
        // Nothing waits for the preparation to finish, so the first of these calls may well arrive
        // while sounds are still being made.
        ASSERT_TRUE(platform::Synthesize(recipe, 0, ahead, rate));
        // The same sound asked for by its length in seconds instead of by 0. Both ways of asking
        // must give identical samples, not just equal durations.
        ASSERT_TRUE(platform::Synthesize(recipe, platform::RecipeSeconds(recipe), fresh, rate));
        EXPECT_EQ(ahead.rate, rate);
        EXPECT_NEAR(ahead.Seconds(), platform::RecipeSeconds(recipe), 0.001f);
        EXPECT_EQ(ahead.samples, fresh.samples);
    }
    platform::Pcm out;
    EXPECT_FALSE(platform::Synthesize("no such recipe", 0, out, rate));
}

TEST(SoundTest, SoundsAreChosenByRecipeNeverByName) {
    // The match is exact: "Coin" differs from the recipe "coin" only in its capital, and "tune "
    // from "tune" only in the trailing space.
    platform::Pcm out;
    // Names that once picked a sound by their words are not recipes.
    for (const char* name : {"Coin", "BackgroundMusic", "SellMoney", "", "tune "}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(platform::Synthesize(name, 0, out));
        // A length of 0 is how RecipeSeconds says that it does not know a name, which the check of
        // the game's clips below relies on.
        EXPECT_EQ(platform::RecipeSeconds(name), 0.0f);
    }
}

TEST(SoundTest, TheGameClipsNameKnownRecipesAndTheirOwnLength) {
    // The engine waits by the length an asset gives; it must be the length the platform makes.
    namespace fs = std::filesystem;
    // The assets are found relative to the fixtures folder, so this reads the game's real files
    // and not copies made for the test.
    fs::path folder = fs::path(MUNCH_TEST_FIXTURES) / ".." / "assets" / "audio";
    int clips = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path());
        // With exceptions turned off, a malformed file parses to a discarded value, which is not
        // an object. The next assertion then fails under the trace that names the file, where a
        // throw would lose it.
        nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(doc.is_object());
        ASSERT_TRUE(doc.contains("recipe") || doc.contains("file"));
        // A clip that gives a file instead of a recipe has nothing synthesised to compare its
        // length with.
        if (!doc.contains("recipe")) continue;
        std::string recipe = doc["recipe"].get<std::string>();
        EXPECT_GT(platform::RecipeSeconds(recipe), 0.0f) << recipe;
        // An asset without a length reads as 0 and fails here, since the recipe's length was just
        // expected to be above 0.
        EXPECT_NEAR(doc.value("length", 0.0), platform::RecipeSeconds(recipe), 0.001);
        ++clips;
    }
    // Without this, a folder in which no asset names a recipe would let the test pass having
    // compared nothing.
    EXPECT_GT(clips, 0);
}

// Every clip a scene names has an asset that says how to make it: nothing is left silent by a typo.
void CollectClips(const nlohmann::json& node, std::set<std::string>& out) {
    if (node.is_object()) {
        // Both spellings of the key are looked for. A clip counts only if its value is an object
        // with a name, so a null or empty reference is passed over and not reported as a missing
        // asset.
        for (const char* key : {"clip", "Clip"})
            if (auto it = node.find(key); it != node.end() && it->is_object() && it->contains("name"))
                out.insert((*it)["name"].get<std::string>());
        // Goes on into each value, the clip objects included, so the depth at which a component
        // holds its clip does not matter. The set keeps a name used in several places once.
        for (const auto& [key, value] : node.items()) CollectClips(value, out);
    } else if (node.is_array()) {
        for (const auto& value : node) CollectClips(value, out);
    }
}

TEST(SoundTest, EveryClipTheScenesNameHasItsAsset) {
    namespace fs = std::filesystem;
    fs::path assets = fs::path(MUNCH_TEST_FIXTURES) / ".." / "assets";
    for (const char* scene : {"Feeding", "Runner"}) {
        SCOPED_TRACE(scene);
        std::ifstream in(assets / "scenes" / (std::string(scene) + ".json"));
        std::set<std::string> clips;
        // This parse does throw on a missing or malformed scene, which fails the test; a scene
        // that cannot be read is not taken for one without clips.
        CollectClips(nlohmann::json::parse(in), clips);
        // An empty set would make the loop below pass without a check, for instance if the scenes
        // came to store their clips under another key.
        EXPECT_FALSE(clips.empty());
        for (const std::string& clip : clips)
            EXPECT_TRUE(fs::exists(assets / "audio" / (clip + ".json"))) << clip;
    }
}

TEST(SoundTest, TheTuneLoopsWithoutASilentGap) {
    platform::Pcm tune;
    ASSERT_TRUE(platform::Synthesize("tune", 0, tune));
    EXPECT_NEAR(tune.Seconds(), 16, 0.01);
    // Sound right at both ends: notes that pass the end go on at the start.
    size_t tenth = static_cast<size_t>(tune.rate / 10);
    // The first and last tenth of a second are measured separately, since a fade at either end
    // would be heard as a gap each time the tune comes round.
    EXPECT_GT(Rms(tune, 0, tenth), 300);
    EXPECT_GT(Rms(tune, tune.samples.size() - tenth, tune.samples.size()), 300);
    int16_t peak = 0;
    for (int16_t s : tune.samples) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
    EXPECT_LT(peak, 32000);  // no clipping
}

TEST(PicturesTest, PicturesComeFromTheirRecipeKeyOnly) {
    platform::Picture p;
    EXPECT_TRUE(platform::MakePicture("Apple", p, 16));
    for (const char* guess : {"apple", "FoodApple", "HandUp", "ButtonGreen", ""}) {
        platform::Picture none;
        EXPECT_FALSE(platform::MakePicture(guess, none, 16)) << guess << ": keys are exact, not guessed";
        // A refused key must leave the picture empty, so a caller cannot go on with something half
        // painted.
        EXPECT_EQ(none.width, 0);
    }
}

TEST(PicturesTest, PicturesHaveShapesNotBlocks) {
    for (std::string_view recipe : platform::PictureRecipes()) {
        SCOPED_TRACE(std::string(recipe));
        platform::Picture p;
        ASSERT_TRUE(platform::MakePicture(recipe, p, 64));
        ASSERT_EQ(p.width, 64);
        ASSERT_EQ(p.rgba.size(), 64u * 64u * 4u);
        size_t opaque = 0, clear = 0;
        // Starts at 3 and steps by 4 to visit only the alpha byte of each RGBA texel.
        for (size_t i = 3; i < p.rgba.size(); i += 4) {
            // Alpha from 20 to 200 counts as neither opaque nor clear, so soft edges do not tip
            // the balance either way.
            opaque += p.rgba[i] > 200 ? 1 : 0;
            clear += p.rgba[i] < 20 ? 1 : 0;
        }
        // At least a tenth of the 4096 texels must be solid, which means more than 409.
        EXPECT_GT(opaque, 64u * 64u / 10) << "mostly see-through";
        // The panel is a background meant to fill its square, so it alone is excused from having
        // more than 204 clear texels.
        if (recipe != "Panel") {
            EXPECT_GT(clear, 64u * 64u / 20) << "a filled square";
        }
    }
    // Interface shapes are white so the image colour tints them; foods keep their own colours.
    platform::Picture panel, apple;
    ASSERT_TRUE(platform::MakePicture("Panel", panel, 32));
    // Byte offset of the texel in column 16 of row 16: (16 * 32 + 16) * 4 = 2112, its red channel.
    size_t centre = (16 * 32 + 16) * 4;
    EXPECT_EQ(panel.rgba[centre], 255);
    ASSERT_TRUE(platform::MakePicture("Apple", apple, 64));
    // Column 32 of row 36, slightly below the middle. The offset points at red and the one after
    // it at green; requiring red to lead by more than 60 rules out white and grey as well as
    // green.
    size_t mid = (36 * 64 + 32) * 4;
    EXPECT_GT(apple.rgba[mid], apple.rgba[mid + 1] + 60);  // red
}

TEST(PicturesTest, SkippingFarTilesLeavesTheSameBytes) {
    // The painting leaves out tiles a shape cannot reach, judged by how fast each recipe's
    // distances change; a bound set too low for a recipe drops pixels at some size. Sizes that are
    // not a multiple of the tiles check the partial tiles at the edges.
    for (std::string_view recipe : platform::PictureRecipes())
        for (int size : {8, 21, 64, 128, 203}) {
            // The trace carries both recipe and size, because a bound that is too tight may show
            // at one size and not at another.
            SCOPED_TRACE(std::string(recipe) + " at " + std::to_string(size));
            platform::Picture fast, full;
            ASSERT_TRUE(platform::MakePicture(recipe, fast, size));
            ASSERT_TRUE(platform::MakePictureEveryPixel(recipe, full, size));
            ASSERT_EQ(fast.width, full.width);
            EXPECT_TRUE(fast.rgba == full.rgba);
        }
}

TEST(PicturesTest, EveryFoodHasAPictureOfItsOwn) {
    // Pairwise: the colours of two food pictures, premultiplied by their cover, differ clearly.
    const char* foods[] = {"Apple", "Banana",       "Sandwich", "Donut",        "Burger",
                           "Pizza", "FriedChicken", "Cake",     "SushiPlatter", "RoastTurkey"};
    std::vector<platform::Picture> pictures;
    for (const char* food : foods) {
        platform::Picture p;
        ASSERT_TRUE(platform::MakePicture(food, p, 48)) << food;
        // A failed assertion leaves the test before this line, so pictures[i] always belongs to
        // foods[i], which the message below depends on.
        pictures.push_back(std::move(p));
    }
    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t j = i + 1; j < pictures.size(); ++j) {
            double diff = 0;
            const auto &a = pictures[i].rgba, &b = pictures[j].rgba;
            // Each colour is scaled by its alpha before comparing, so the colour stored in a fully
            // clear texel adds nothing. Without that, two pictures that look the same could differ
            // by what their invisible texels hold.
            for (size_t k = 0; k < a.size(); k += 4)
                for (size_t c = 0; c < 3; ++c)
                    diff += std::abs(a[k + c] * a[k + 3] / 255.0 - b[k + c] * b[k + 3] / 255.0);
            // Turns the sum into a mean per colour byte, over 48 * 48 * 3 = 6912 of them, so the
            // limit of 20 is on the 0 to 255 scale.
            diff /= static_cast<double>(a.size() / 4 * 3);
            EXPECT_GT(diff, 20.0) << foods[i] << " and " << foods[j] << " look alike";
        }
}

// The smaller mipmap levels, made on the CPU: each texel the picture sampled bilinearly at its centre.
TEST(PicturesTest, PicturesMadeAheadAreTheSameAsPicturesMadeOnDemand) {
    const int size = 40;  // a size no other test asks for
    std::map<std::string_view, std::vector<uint8_t>> onDemand;
    for (std::string_view recipe : platform::PictureRecipes()) {
        platform::Picture p;
        ASSERT_TRUE(platform::MakePicture(recipe, p, size));
        // Kept from before anything is made ahead at this size, as the reference for both later
        // requests.
        onDemand[recipe] = p.rgba;
    }
    platform::MakePicturesAhead(size, 3);
    platform::MakePicturesAhead(size, 3);  // asked twice: made once
    for (std::string_view recipe : platform::PictureRecipes()) {
        SCOPED_TRACE(recipe);
        platform::Picture ahead, again, other;
        ASSERT_TRUE(platform::MakePicture(recipe, ahead, size));
        // The second request for the same picture checks that the first did not take the prepared
        // bytes away with it.
        ASSERT_TRUE(platform::MakePicture(recipe, again, size));
        EXPECT_EQ(ahead.width, size);
        EXPECT_EQ(ahead.rgba, onDemand[recipe]);
        EXPECT_EQ(again.rgba, onDemand[recipe]) << "a picture made ahead serves every caller";
        // Only one size was made ahead; another must be painted at that size and not answered with
        // the prepared one.
        ASSERT_TRUE(platform::MakePicture(recipe, other, 24));
        EXPECT_EQ(other.width, 24) << "other sizes are painted as asked";
    }
    platform::Picture none;
    EXPECT_FALSE(platform::MakePicture("no such recipe", none, size));
}

// A bake as the file holds it, built by hand so a test can damage any part of it: the tag, the
// pictures' size and count, each key as its length and its bytes, then `texels` bytes.
std::string BakeBytes(uint32_t size, const std::vector<std::string>& keys, size_t texels,
                      std::string tag = "munch-pictures-1\n", std::optional<uint32_t> count = {}) {
    // Appends a number as four bytes, lowest first, whatever the machine's own order: 1000 becomes
    // E8 03 00 00.
    auto word = [](std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    std::string out = tag;
    word(out, size);
    // The count normally matches the keys, but a test can pass another to make the header
    // contradict what follows it.
    word(out, count.value_or(static_cast<uint32_t>(keys.size())));
    for (const std::string& key : keys) {
        word(out, static_cast<uint32_t>(key.size()));
        out += key;
    }
    // The same filler byte throughout, enough where only the amount of texels matters. A test that
    // needs to tell pictures apart passes 0 and appends its own.
    out.append(texels, '\x7f');
    return out;
}

TEST(BakedPicturesTest, ABakeHandsOutThePaintedPicturesByteForByte) {
    // The bake at the renderer's size and at one no other test asks for; every recipe, the same
    // bytes MakePicture paints (which equal every pixel evaluated, see above).
    testsupport::TempDir dir;
    for (int size : {128, 40}) {
        SCOPED_TRACE(size);
        const std::string file = (dir.path() / ("pictures-" + std::to_string(size))).string();
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before Read opens it.
        std::ofstream(file, std::ios::binary) << platform::BakePictures(size);
        platform::BakedPictures baked;
        std::string error;
        ASSERT_TRUE(baked.Read(file, size, error)) << error;
        EXPECT_EQ(baked.Size(), size);
        for (std::string_view recipe : platform::PictureRecipes()) {
            SCOPED_TRACE(std::string(recipe));
            platform::Picture painted;
            ASSERT_TRUE(platform::MakePicture(recipe, painted, size));
            std::vector<uint8_t> texels;
            ASSERT_TRUE(baked.Texels(recipe, texels, error)) << error;
            EXPECT_TRUE(texels == painted.rgba);
        }
        std::vector<uint8_t> none;
        // The bytes handed out must equal the painted ones, but a key the bake does not hold is a
        // plain no: false, with the error left empty. A caller tells by the error whether to paint
        // the picture or to report a damaged file.
        EXPECT_FALSE(baked.Texels("apple", none, error)) << "keys are exact";
        EXPECT_FALSE(baked.Texels("", none, error));
        EXPECT_TRUE(error.empty()) << error;
    }
}

TEST(BakedPicturesTest, ABakeOfSomeRecipesLeavesTheOthersToBePainted) {
    testsupport::TempDir dir;
    const std::string file = (dir.path() / "two").string();
    // The texels in the order of the keys: the first picture's all 1, the second's all 2.
    std::string bytes = BakeBytes(8, {"Gear", "Panel"}, 0);
    // One picture of 8 by 8 texels takes 8 * 8 * 4 = 256 bytes. Different fillers show whether
    // each key is matched to its own block, which equal bytes could not.
    bytes.append(8 * 8 * 4, '\1');
    bytes.append(8 * 8 * 4, '\2');
    std::ofstream(file, std::ios::binary) << bytes;
    platform::BakedPictures baked;
    std::string error;
    ASSERT_TRUE(baked.Read(file, 8, error)) << error;
    std::vector<uint8_t> gear, panel, apple;
    ASSERT_TRUE(baked.Texels("Gear", gear, error)) << error;
    ASSERT_TRUE(baked.Texels("Panel", panel, error)) << error;
    EXPECT_EQ(gear, std::vector<uint8_t>(8 * 8 * 4, 1));
    EXPECT_EQ(panel, std::vector<uint8_t>(8 * 8 * 4, 2));
    EXPECT_FALSE(baked.Texels("Apple", apple, error));
    EXPECT_TRUE(error.empty()) << "a picture the bake lacks is painted, not an error: " << error;
}

TEST(BakedPicturesTest, APictureCutFromTheFileAfterItsIndexWasReadIsSaidAndNotHandedOut) {
    testsupport::TempDir dir;
    const std::string file = (dir.path() / "pictures").string();
    std::ofstream(file, std::ios::binary) << BakeBytes(8, {"Gear", "Panel"}, 2 * 8 * 8 * 4);
    platform::BakedPictures baked;
    std::string error;
    ASSERT_TRUE(baked.Read(file, 8, error)) << error;
    // One byte is cut from the end after Read has accepted the file. Gear's 256 bytes come first
    // and are still whole, while Panel is left with 255, so only Panel may fail.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 1);
    std::vector<uint8_t> texels;
    EXPECT_TRUE(baked.Texels("Gear", texels, error)) << error;
    EXPECT_FALSE(baked.Texels("Panel", texels, error));
    // Unlike a key the bake never had, this failure must set an error, and it must name the
    // picture.
    EXPECT_NE(error.find("\"Panel\""), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

TEST(BakedPicturesTest, AMissingDamagedOrWrongSizedBakeIsRefusedInOneLineAndNothingIsKept) {
    const size_t each = 8 * 8 * 4;
    std::string valid = BakeBytes(8, {"Gear", "Panel"}, 2 * each);
    std::string longKey = BakeBytes(8, {"Gear"}, each);
    // The length field follows the 17 bytes of the tag and two 4-byte numbers, so its low byte is
    // at 25. Setting it to 255 replaces the true length of 4.
    longKey[17 + 8] = '\xff';  // the key's length, far past the file's end
    struct Case {
        const char* what;
        std::optional<std::string> bytes;  // none: no file at all
        int size;                          // the size asked for
        const char* says;
    };
    // Each case pairs a damaged file with a piece of the message that must result, so a refusal
    // for the wrong reason fails too. The valid file has two pictures, hence 512 bytes of texels.
    // The header cut at 17 + 6 keeps the size but only half of the count. "Pamel" is as long as
    // "Panel", so the layout stays right and only the name is wrong.
    const Case cases[] = {
        {"no file", std::nullopt, 8, "cannot read the baked pictures"},
        {"an empty file", std::string(), 8, "do not start as a bake"},
        {"a folder", std::nullopt, 8, "not a regular file"},
        {"a font atlas", "munch-font-atlas-1\n" + valid.substr(17), 8, "do not start as a bake"},
        {"another version", BakeBytes(8, {"Gear"}, each, "munch-pictures-2\n"), 8, "do not start as a bake"},
        {"a header cut short", valid.substr(0, 17 + 6), 8, "header is cut short"},
        {"another size", valid, 128, "8 texels across, not 128"},
        {"a texel short", valid.substr(0, valid.size() - 1), 8, "bytes of texels, not 512"},
        {"a texel too many", valid + "x", 8, "bytes of texels, not 512"},
        {"more pictures than recipes", BakeBytes(8, {"Gear"}, each, "munch-pictures-1\n", 1000), 8,
         "more than the"},
        {"a key cut short", longKey, 8, "cut short or too long"},
        {"a key no recipe has", BakeBytes(8, {"Gear", "Pamel"}, 2 * each), 8, "picture 2 has no recipe"},
        {"a key given twice", BakeBytes(8, {"Gear", "Gear"}, 2 * each), 8, "\"Gear\" is given twice"},
    };
    testsupport::TempDir dir;
    const std::string good = (dir.path() / "good").string();
    std::ofstream(good, std::ios::binary) << valid;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = (dir.path() / "bake").string();
        // The path is reused, so whatever the previous case left there has to go first: a leftover
        // file would spoil the case without one, and a leftover folder would keep the next file
        // from being written.
        std::filesystem::remove_all(file);
        if (c.bytes) std::ofstream(file, std::ios::binary) << *c.bytes;
        // The folder case carries no bytes, just like the missing file, and is told apart by its
        // label; the view compares the text and not the pointers.
        if (std::string_view(c.what) == "a folder") std::filesystem::create_directory(file);
        platform::BakedPictures baked;
        std::string error;
        // A good bake is loaded into the same object first. Otherwise finding it empty after the
        // refusal would prove nothing, since it started empty.
        ASSERT_TRUE(baked.Read(good, 8, error)) << error;
        EXPECT_FALSE(baked.Read(file, c.size, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find(file), std::string::npos) << "the line names the file: " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_TRUE(baked.Empty()) << "what an earlier read took is dropped too";
        std::vector<uint8_t> texels;
        // The good bake did hold "Gear", so a picture handed out here would be a stale one.
        EXPECT_FALSE(baked.Texels("Gear", texels, error));
    }
}

TEST(PicturesTest, MipmapLevelsAverageTheLargerLevel) {
    struct Case {
        const char* what;
        int width, height;
        std::vector<uint8_t> rgba;
        int outWidth, outHeight;
        std::vector<uint8_t> expected;
    };
    // Channels are averaged on their own, without weighting by alpha. In the first case red is (0
    // + 100 + 200 + 100) / 4 = 100, and blue is (255 + 255 + 0 + 0) / 4 = 127.5, which rounds up
    // to 128. In the last, the sums 1, 2, 3 and 5 over four give 0.25, 0.5, 0.75 and 1.25, hence
    // 0, 1, 1 and 1.
    const std::vector<Case> cases = {
        {"a 2x2 block becomes its mean, channel by channel",
         2,
         2,
         {0, 10, 255, 255, 100, 20, 255, 0, 200, 30, 0, 255, 100, 40, 0, 0},
         1,
         1,
         {100, 25, 128, 128}},
        {"even sizes halve in both directions",
         4,
         2,
         {0, 0, 0, 0, 8, 8, 8, 8, 16, 16, 16, 16, 24, 24, 24, 24,
          0, 0, 0, 0, 8, 8, 8, 8, 16, 16, 16, 16, 24, 24, 24, 24},
         2,
         1,
         {4, 4, 4, 4, 20, 20, 20, 20}},
        {"a one-texel-wide strip keeps its width",
         1,
         2,
         {10, 20, 30, 40, 30, 40, 50, 60},
         1,
         1,
         {20, 30, 40, 50}},
        {"an odd size rounds down and samples between texels",
         3,
         1,
         {0, 0, 0, 0, 90, 90, 90, 90, 180, 180, 180, 180},
         1,
         1,
         {90, 90, 90, 90}},
        {"a 1x1 picture stays 1x1", 1, 1, {1, 2, 3, 4}, 1, 1, {1, 2, 3, 4}},
        {"means between two values round to the nearer, halves upwards",
         2,
         2,
         {0, 0, 0, 1, 1, 1, 1, 1, 0, 1, 2, 1, 0, 0, 0, 2},
         1,
         1,
         {0, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out = platform::HalveRgba(c.rgba, c.width, c.height);
        // The output carries no width or height, so its size is checked against the expected ones:
        // four bytes per texel.
        ASSERT_EQ(out.size(), static_cast<size_t>(c.outWidth * c.outHeight * 4));
        EXPECT_EQ(out, c.expected);
    }
}

TEST(CaptureTest, SuperSizeEnlargesEveryPixel) {
    // One red texel beside one blue. Enlarged three times, columns 0 to 2 are red and 3 to 5 blue,
    // in three equal rows.
    engine::FramePixels in{2, 1, {255, 0, 0, 255, 0, 0, 255, 255}};
    engine::FramePixels out = platform::Enlarge(in, 3);
    ASSERT_EQ(out.width, 6);
    ASSERT_EQ(out.height, 3);
    EXPECT_EQ(out.rgba[0], 255);            // far left: red
    EXPECT_EQ(out.rgba[(5) * 4 + 2], 255);  // far right: blue
    // A factor of 1 must give the bytes back unchanged.
    EXPECT_EQ(platform::Enlarge(in, 1).rgba, in.rgba);
}

class ParticleSimTest : public ::testing::Test {
protected:
    void SetUp() override { world_.MakeCurrent(); }
    // Adds a particle system that emits nothing by itself: it does not play on awake and is
    // stopped, so a particle appears only after the test calls Emit or Play. The reference stays
    // good only while the object lives in world_. The lifetime of 1 second, speed of 2 and limit
    // of 50 are the numbers the tests below count on.
    engine::ParticleSystem& System() {
        auto& go = world_.CreateObject("Sparks");
        auto& ps = go.AddComponent<engine::ParticleSystem>();
        ps.main.playOnAwake = false;
        ps.Stop();
        ps.main.startLifetime = 1;
        ps.main.startSpeed = 2;
        ps.main.maxParticles = 50;
        return ps;
    }
    engine::World world_;
};

TEST_F(ParticleSimTest, BurstsFollowEmitAndAreCappedByMaxParticles) {
    engine::ParticleSystem& ps = System();
    platform::ParticleSim sim;
    sim.Step(world_, 0.01f);
    EXPECT_EQ(sim.ParticleCount(), 0u);
    ps.Emit(10);
    sim.Step(world_, 0.01f);
    EXPECT_EQ(sim.ParticleCount(), 10u);
    // 10 alive and 100 more asked for would make 110; the limit of 50 holds for the total, not for
    // each burst.
    ps.Emit(100);
    sim.Step(world_, 0.01f);
    EXPECT_EQ(sim.ParticleCount(), 50u);
    // They fly up and die after their lifetime.
    const platform::Particle& p = sim.Tracks().begin()->second.particles.front();
    EXPECT_GT(p.velocity.y, 1.5f);
    // 110 steps of 0.01 make 1.1 seconds, just past the lifetime of 1. The reference `p` must not
    // be used after this, as its particle is gone.
    for (int i = 0; i < 110; ++i) sim.Step(world_, 0.01f);
    EXPECT_EQ(sim.ParticleCount(), 0u);
}

TEST_F(ParticleSimTest, PlayingEmitsPausedHoldsAndAGoneSystemTakesItsParticles) {
    engine::ParticleSystem& ps = System();
    platform::ParticleSim sim;
    ps.Play();
    // Half a second in all, shorter than the lifetime, so no particle has died yet and the count
    // is simply what was emitted. The margin of 2 below allows for fractions of a particle carried
    // between steps.
    for (int i = 0; i < 50; ++i) sim.Step(world_, 0.01f);
    size_t n = sim.ParticleCount();
    EXPECT_NEAR(static_cast<double>(n), platform::ParticleSim::kRatePerSecond * 0.5, 2.0);
    // A copy and not a reference, or the comparison after the pause would set the position against
    // itself.
    engine::Vector3 before = sim.Tracks().begin()->second.particles.front().position;
    ps.Pause();
    // A step ten times longer than the others, so movement or emission during the pause would be
    // plain to see.
    sim.Step(world_, 0.1f);
    EXPECT_EQ(sim.ParticleCount(), n);
    EXPECT_EQ(sim.Tracks().begin()->second.particles.front().position, before);
    world_.DestroyImmediate(ps.gameObject());
    // The simulation notices that the system is gone only when it steps, so the count is checked
    // after another step. `ps` is no longer valid here.
    sim.Step(world_, 0.01f);
    EXPECT_EQ(sim.ParticleCount(), 0u);
}

TEST_F(ParticleSimTest, ColourFollowsTheStartColourAndItsLife) {
    engine::ParticleSystem& ps = System();
    ps.main.startColor = engine::ParticleColor(engine::Color{1, 0.5f, 0, 1});
    ps.colorOverLifetime.enabled = true;
    // White from start to end, with alpha falling from 1 to 0, so the gradient changes only how
    // see-through a particle is and the hue must come from the start colour.
    ps.colorOverLifetime.color = engine::ParticleColor(
        engine::Gradient({{engine::Color::White(), 0}, {engine::Color::White(), 1}}, {{1, 0}, {0, 1}}));
    platform::Particle young, old;
    young.lifetime = old.lifetime = 1;
    old.age = 1;
    // At the start of life the gradient is opaque white, so multiplying leaves the start colour
    // exactly as it was. At age 1 of a lifetime of 1 the alpha has reached 0.
    EXPECT_EQ(platform::ParticleSim::ColorOf(ps, young), engine::Color(1, 0.5f, 0, 1));
    EXPECT_NEAR(platform::ParticleSim::ColorOf(ps, old).a, 0, 1e-5);
}

// glslangValidator (Debian's glslang-tools, installed with the test packages) compiles each shader
// as desktop GLSL 3.30 and as GLSL ES 3.00.
TEST(ShaderTest, EveryShaderCompilesInBothDialects) {
    // A machine without the tool skips the test visibly instead of failing it or passing it
    // unchecked.
    if (std::system("glslangValidator --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "glslangValidator is not installed";
    testsupport::TempDir dir;
    using platform::ShaderDialect;
    using platform::ShaderKind;
    using platform::ShaderStage;
    for (ShaderKind kind : {ShaderKind::Lit, ShaderKind::LitTextured, ShaderKind::Unlit,
                            ShaderKind::UnlitPlain, ShaderKind::Sky, ShaderKind::Present})
        for (ShaderStage stage : {ShaderStage::Vertex, ShaderStage::Fragment})
            for (ShaderDialect dialect : {ShaderDialect::Desktop330, ShaderDialect::Es300}) {
                // The validator takes the stage from the extension, .vert or .frag. Kind and
                // dialect in the name keep the 24 combinations from overwriting one another.
                std::string file = (dir.path() / (std::string(platform::ShaderName(kind)) +
                                                  (dialect == ShaderDialect::Es300 ? "-es" : "-gl") +
                                                  (stage == ShaderStage::Vertex ? ".vert" : ".frag")))
                                       .string();
                std::ofstream(file) << platform::ShaderSource(kind, stage, dialect);
                std::string log = file + ".log";
                // Both output streams go to the log, which is then read back whole so that a
                // failure shows the compiler's own messages next to the file name.
                int rc = std::system(("glslangValidator " + file + " > " + log + " 2>&1").c_str());
                std::ifstream in(log);
                std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                EXPECT_EQ(rc, 0) << file << "\n" << text;
            }
}

}  // namespace
