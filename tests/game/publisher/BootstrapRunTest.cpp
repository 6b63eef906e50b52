#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Cli.h"
#include "engine/Log.h"
#include "game/publisher/PublisherSettings.h"
#include "game/publisher/Sdks.h"
#include "support/MunchRun.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// Runs `munch ARGS` in this process with the key variable set as given; returns stdout.
std::string RunMunch(std::vector<std::string> args, const std::optional<std::string>& key, LogCapture& log) {
    const char* name = Harbeck::PublisherSettings::KeyVariable;
    // Stays empty if the variable was not set, so the end of the function can tell "unset it
    // again" from "set it to an empty string".
    std::optional<std::string> previous;
    if (const char* old = std::getenv(name)) previous = old;
    if (key)
        setenv(name, key->c_str(), 1);
    else
        unsetenv(name);
    Harbeck::Sdks::UseOffline();
    log.Clear();
    testsupport::CliRun run = testsupport::RunMunch(std::move(args));
    if (previous)
        setenv(name, previous->c_str(), 1);
    else
        unsetenv(name);
    EXPECT_EQ(run.code, 0) << run.err;
    return run.out;
}

// Counts lines equal to the whole text, so a start logged twice is noticed.
size_t LinesEqual(const LogCapture& log, const std::string& text) {
    size_t n = 0;
    for (const LogLine& l : log.Lines()) n += l.text == text ? 1 : 0;
    return n;
}

}  // namespace

TEST(BootstrapRun, TheHeadlessFeedingGameLogsBothServiceStartsAndNeverTheKey) {
    testsupport::TempDir dir;
    // 43 + 43 = 86 characters, the length a well-formed key must have.
    const std::string key = std::string(43, 'k') + std::string(43, '9');
    LogCapture log;
    std::string out = RunMunch({"--headless", "--seconds", "1", "--data-dir", dir.str()}, key, log);
    EXPECT_EQ(LinesEqual(log, "[Harbeck] OfflineAdMediation initialized"), 1u);
    EXPECT_EQ(LinesEqual(log, "[Harbeck] OfflineSocial SDK initialized"), 1u);
    for (const LogLine& l : log.Lines())
        EXPECT_EQ(l.text.find(key.substr(0, 16)), std::string::npos) << l.text;
    // Only the first 16 characters are searched for, so a shortened key in the output is caught
    // too.
    EXPECT_EQ(out.find(key.substr(0, 16)), std::string::npos);
}

TEST(BootstrapRun, WithoutAKeyTheRunSaysOnceThatAdsAreNotStarted) {
    testsupport::TempDir dir;
    LogCapture log;
    RunMunch({"--headless", "--seconds", "1", "--data-dir", dir.str()}, std::nullopt, log);
    size_t warnings = 0;
    for (const LogLine& l : log.Lines())
        warnings += l.level == LogLevel::Warning && l.text.find("[Harbeck]") != std::string::npos ? 1 : 0;
    EXPECT_EQ(warnings, 1u);
    EXPECT_EQ(LinesEqual(log, "[Harbeck] OfflineAdMediation initialized"), 0u);
    EXPECT_EQ(LinesEqual(log, "[Harbeck] OfflineSocial SDK initialized"), 1u);
}
