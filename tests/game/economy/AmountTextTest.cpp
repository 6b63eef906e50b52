#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/economy/AmountText.h"

namespace {

struct Row {
    float value;
    const char* twoDecimals;  // "0.##"
    const char* oneDecimal;   // "#.#"
    const char* general;
};

// Produced once by the reference runtime (Mono 6.8, C locale) with a small C# program that printed,
// for each of these float literals, v.ToString("0.##"), v.ToString("#.#") and v.ToString().
const Row ReferenceRows[] = {
    {12345678.9f, "12345680", "12345680", "1.234568E+07"},
    {12.5f, "12.5", "12.5", "12.5"},
    {0.25f, "0.25", ".3", "0.25"},
    {0.5f, "0.5", ".5", "0.5"},
    {2.0f, "2", "2", "2"},
    {0.0f, "0", "", "0"},
    {-0.0f, "0", "", "0"},
    {-12.5f, "-12.5", "-12.5", "-12.5"},
    {-0.5f, "-0.5", "-.5", "-0.5"},
    {-0.25f, "-0.25", "-.3", "-0.25"},
    {-0.04f, "-0.04", "", "-0.04"},
    {-0.004f, "0", "", "-0.004"},
    {1E+07f, "10000000", "10000000", "1E+07"},
    {9999999.0f, "9999999", "9999999", "9999999"},
    {9999999.5f, "10000000", "10000000", "1E+07"},
    {0.0001f, "0", "", "0.0001"},
    {0.00001f, "0", "", "1E-05"},
    {0.00009999999f, "0", "", "9.999999E-05"},
    {-0.00001f, "0", "", "-1E-05"},
    {0.00012345f, "0", "", "0.00012345"},
    {250.0f, "250", "250", "250"},
    {100.0f, "100", "100", "100"},
    {150.0f, "150", "150", "150"},
    {225.0f, "225", "225", "225"},
    {1234568.5f, "1234569", "1234569", "1234569"},
    {1234567.5f, "1234568", "1234568", "1234568"},
    {123456.25f, "123456.3", "123456.3", "123456.3"},
    {-1234568.5f, "-1234569", "-1234569", "-1234569"},
    {1.005f, "1.01", "1", "1.005"},
    {0.125f, "0.13", ".1", "0.125"},
    {0.375f, "0.38", ".4", "0.375"},
    {0.995f, "1", "1", "0.995"},
    {9.95f, "9.95", "10", "9.95"},
    {0.05f, "0.05", ".1", "0.05"},
    {0.15f, "0.15", ".2", "0.15"},
    {2.675f, "2.68", "2.7", "2.675"},
    {1.0f / 3.0f, "0.33", ".3", "0.3333333"},
    {16777217.0f, "16777220", "16777220", "1.677722E+07"},
    {3.4028235E+38f, "340282300000000000000000000000000000000", "340282300000000000000000000000000000000",
     "3.402823E+38"},
    {1.401298E-45f, "0", "", "1.401298E-45"},
    {0.1f, "0.1", ".1", "0.1"},
    {10.25f, "10.25", "10.3", "10.25"},
    {15.25f, "15.25", "15.3", "15.25"},
    {4.5f, "4.5", "4.5", "4.5"},
    {99999.99f, "99999.99", "100000", "99999.99"},
    {0.999999f, "1", "1", "0.999999"},
};

TEST(AmountText, MatchesTheReferenceRuntimeOnTheDesignExamples) {
    for (const Row& row : ReferenceRows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(AmountText::UpToTwoDecimals(row.value), row.twoDecimals);
        EXPECT_EQ(AmountText::UpToOneDecimal(row.value), row.oneDecimal);
        EXPECT_EQ(AmountText::General(row.value), row.general);
    }
}

TEST(AmountText, NonFiniteValuesHaveFixedWords) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (auto* format : {&AmountText::UpToTwoDecimals, &AmountText::UpToOneDecimal, &AmountText::General}) {
        EXPECT_EQ(format(nan), "NaN");
        EXPECT_EQ(format(inf), "Infinity");
        EXPECT_EQ(format(-inf), "-Infinity");
    }
}

// Sets a locale for one test and puts the previous one back.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    bool ok() const { return ok_; }

private:
    std::string previous_;
    bool ok_ = false;
};

TEST(AmountText, UsesTheDecimalSeparatorOfTheCurrentLocale) {
    {
        ScopedLocale german("de_DE.UTF-8");
        if (!german.ok()) {
            if (std::getenv("CI") != nullptr) FAIL() << "locale de_DE.UTF-8 missing (scripts/deps.sh test)";
            GTEST_SKIP() << "locale de_DE.UTF-8 not available";
        }
        EXPECT_EQ(AmountText::UpToTwoDecimals(12.5f), "12,5");
        EXPECT_EQ(AmountText::UpToTwoDecimals(-0.25f), "-0,25");
        EXPECT_EQ(AmountText::UpToOneDecimal(0.5f), ",5");
        EXPECT_EQ(AmountText::General(12345678.9f), "1,234568E+07");
        EXPECT_EQ(AmountText::General(0.0001f), "0,0001");
        // Still no digit grouping, although the locale groups by thousands.
        EXPECT_EQ(AmountText::UpToTwoDecimals(1234567.0f), "1234567");
        EXPECT_EQ(AmountText::General(1234567.0f), "1234567");
    }
    EXPECT_EQ(AmountText::UpToTwoDecimals(12.5f), "12.5");
}

// Sets environment variables for one test and puts the previous values back.
class ScopedEnvironment {
public:
    void Set(const char* name, const char* value) {
        const char* was = std::getenv(name);
        saved_.push_back({name, was ? std::optional<std::string>(was) : std::nullopt});
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
        AmountText::UseSeparator("");
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The game takes the player's separator from the environment at start, as setlocale would read it
// (LC_ALL over LC_NUMERIC over LANG), and from the language name where the locale is not installed;
// the process itself stays in the C locale, so what reads files and flags is not affected.
TEST(AmountText, TakesThePlayersSeparatorFromTheEnvironment) {
    struct Case {
        const char* all;
        const char* numeric;
        const char* lang;
        const char* money;  // 12.5 as the money label shows it
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "12.5"},
        {nullptr, "de_DE.UTF-8", "en_US.UTF-8", "12,5"},  // installed
        {nullptr, nullptr, "de_DE.UTF-8", "12,5"},
        {"C", "de_DE.UTF-8", nullptr, "12.5"},      // LC_ALL wins
        {nullptr, nullptr, "fr_FR.UTF-8", "12,5"},  // not installed: by its language
        {nullptr, "pt_BR.UTF-8", nullptr, "12,5"},
        {nullptr, nullptr, "de_CH.UTF-8", "12.5"},
        {nullptr, nullptr, "en_GB.UTF-8", "12.5"},
        {nullptr, nullptr, "xx_YY.UTF-8", "12.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.all ? c.all : "-") + " " + (c.numeric ? c.numeric : "-") + " " +
                     (c.lang ? c.lang : "-"));
        ScopedEnvironment env;
        env.Set("LC_ALL", c.all);
        env.Set("LC_NUMERIC", c.numeric);
        env.Set("LANG", c.lang);
        AmountText::UseEnvironmentLocale();
        EXPECT_EQ(AmountText::UpToTwoDecimals(12.5f) + "$", std::string(c.money) + "$");
        EXPECT_EQ(AmountText::General(0.5f), std::string(c.money).substr(2, 1) == "," ? "0,5" : "0.5");
        EXPECT_STREQ(std::localeconv()->decimal_point, ".") << "the process keeps the C locale";
        EXPECT_EQ(std::strtod("1.5", nullptr), 1.5);
    }
}

// The browser gives its language as a tag ("de-DE"); the browser build's LANG carries it as a
// locale name ("de_DE.UTF-8").
TEST(AmountText, KnowsTheSeparatorOfABrowsersLanguage) {
    const std::pair<const char*, const char*> cases[] = {
        {"de-DE", ","},       {"de", ","},          {"fr-CA", ","},
        {"ru-RU", ","},       {"pt-BR", ","},       {"es-ES", ","},
        {"es-AR", ","},       {"nl_NL.UTF-8", ","}, {"sr_RS@latin", ","},
        {"en-ZA", ","},       {"en-US", "."},       {"en", "."},
        {"zh-CN", "."},       {"ja", "."},          {"de-CH", "."},
        {"it_CH.UTF-8", "."}, {"es-MX", "."},       {"es-419", "."},
        {"C", "."},           {"POSIX", "."},       {"", "."},
    };
    for (const auto& [language, separator] : cases)
        EXPECT_EQ(AmountText::SeparatorOfLanguage(language), separator) << language;
}

// ---- Live comparison with the reference runtime over many values ----

const char* const PeerSource = R"(
using System;
static class AmountPeer {
    static void Main() {
        string line;
        while ((line = Console.ReadLine()) != null) {
            float v = BitConverter.ToSingle(BitConverter.GetBytes(uint.Parse(line)), 0);
            Console.WriteLine(v.ToString("0.##") + "\t" + v.ToString("#.#") + "\t" + v.ToString());
        }
    }
}
)";

// Values where the formatting can go wrong: any bit pattern, amounts with few decimals as the game
// makes them, exact halves at the 7th significant digit and at the patterns' last decimal, and the
// neighbours of the exponent-form thresholds.
std::vector<float> ValuesToCheck() {
    std::vector<float> values;
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> bits;
    while (values.size() < 3000) {
        const float v = std::bit_cast<float>(bits(random));
        if (std::isfinite(v)) values.push_back(v);
    }
    std::uniform_int_distribution<int> digits(0, 99'999'999);
    std::uniform_int_distribution<int> scale(0, 8);
    for (int i = 0; i < 3000; ++i) {
        const float v = static_cast<float>(digits(random) / std::pow(10.0, scale(random)));
        values.push_back(i % 2 ? -v : v);
    }
    std::uniform_int_distribution<int> whole(0, 8'388'607);
    for (int i = 0; i < 1000; ++i) {
        const float n = static_cast<float>(whole(random));
        values.push_back(n + 0.5f);  // an exact half at the 8th digit above 1 000 000
        values.push_back(n / 8.0f);  // x.125, x.375 ...: exact halves at the second decimal
        values.push_back(n / 4.0f);  // x.25, x.75: exact halves at the first decimal
        values.push_back(-(n / 16.0f));
    }
    for (float edge : {1e7f, 1e-4f, 1e-5f, 1e-2f, 0.05f, 0.005f, 9999999.0f, 99999.99f}) {
        float up = edge, down = edge;
        for (int i = 0; i < 20; ++i) {
            values.push_back(up = std::nextafter(up, 1e30f));
            values.push_back(down = std::nextafter(down, 0.0f));
        }
    }
    return values;
}

TEST(AmountTextPeer, AgreesWithTheReferenceRuntimeOnManyValues) {
    if (std::system("command -v mcs >/dev/null 2>&1 && command -v mono >/dev/null 2>&1") != 0) {
        if (std::getenv("CI") != nullptr)
            FAIL() << "mcs/mono are needed for the peer test (scripts/deps.sh test)";
        GTEST_SKIP() << "mcs/mono not available";
    }
    char pattern[] = "/tmp/munch-amountpeer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    struct Cleanup {
        std::string dir;
        ~Cleanup() { std::filesystem::remove_all(dir); }
    } cleanup{dir};

    std::ofstream(dir + "/AmountPeer.cs") << PeerSource;
    const std::string compile =
        "mcs -nologo -out:'" + dir + "/peer.exe' '" + dir + "/AmountPeer.cs' >'" + dir + "/mcs.log' 2>&1";
    ASSERT_EQ(std::system(compile.c_str()), 0) << "see " << dir << "/mcs.log";

    const std::vector<float> values = ValuesToCheck();
    {
        std::ofstream in(dir + "/values.txt");
        for (float v : values) in << std::bit_cast<std::uint32_t>(v) << '\n';
    }
    const std::string run = "LC_ALL=C mono '" + dir + "/peer.exe' <'" + dir + "/values.txt'";
    FILE* pipe = popen(run.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> answers;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        answers.push_back(text);
    }
    pclose(pipe);
    ASSERT_EQ(answers.size(), values.size());

    int mismatches = 0;
    for (size_t i = 0; i < values.size() && mismatches < 20; ++i) {
        const float v = values[i];
        const std::string ours = AmountText::UpToTwoDecimals(v) + '\t' + AmountText::UpToOneDecimal(v) +
                                 '\t' + AmountText::General(v);
        if (ours != answers[i]) {
            ++mismatches;
            char exact[64];
            std::snprintf(exact, sizeof exact, "%.9g", static_cast<double>(v));
            ADD_FAILURE() << exact << "\n ours:   " << ours << "\n theirs: " << answers[i];
        }
    }
}

// The integer route to the exact digits must agree with the C library's exact expansion everywhere
// it is taken: a stride through every finite float (subnormals, the 128-bit edges, the largest),
// and the neighbours of the amounts the game shows most.
TEST(AmountText, QuickExactDigitsAgreeWithTheLibrarysExpansion) {
    std::vector<float> values;
    for (uint32_t bits = 1; bits < 0x7f800000u; bits += 7919) values.push_back(std::bit_cast<float>(bits));
    for (float centre : {0.05f, 0.25f, 1.0f, 12.5f, 30.0f, 1e7f, 9999999.5f, 5.9604645e-8f, 1.0141205e31f})
        for (int step = -3; step <= 3; ++step) {
            float v = centre;
            for (int i = 0; i < std::abs(step); ++i) v = std::nextafter(v, step < 0 ? 0.0f : 1e38f);
            values.push_back(v);
        }
    values.push_back(std::numeric_limits<float>::max());
    values.push_back(std::numeric_limits<float>::denorm_min());
    int mismatches = 0;
    for (float v : values) {
        for (float signed_v : {v, -v}) {
            const std::string quick = AmountText::ReducedDigits(signed_v);
            const std::string exact = AmountText::ReducedDigits(signed_v, true);
            if (quick != exact && ++mismatches <= 10)
                ADD_FAILURE() << std::bit_cast<uint32_t>(signed_v) << ": " << quick << " vs " << exact;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
