/*
 * Checks that a LogCapture holds the lines written through Log while it exists, with their levels,
 * and that lines below the minimum level never reach it.
 */
#include <gtest/gtest.h>

#include "engine/Log.h"

using engine::Log;
using engine::LogCapture;
using engine::LogLevel;

TEST(Log, CaptureSeesLinesWithLevelsAndStopsWhenGone) {
    {
        LogCapture capture;
        Log::Error("disk full");
        Log::Info("hello");
        ASSERT_EQ(capture.Lines().size(), 2u);
        EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
        EXPECT_EQ(capture.Texts(LogLevel::Info), std::vector<std::string>{"hello"});
        EXPECT_TRUE(capture.Contains("full"));
    }
    LogCapture later;
    EXPECT_TRUE(later.Lines().empty());
}

TEST(Log, MinimumLevelFiltersEverySink) {
    LogCapture capture;
    Log::SetMinimumLevel(LogLevel::Warning);
    Log::Info("dropped");
    Log::Warning("kept");
    // The level is static and outlives the test, so it is put back; left at Warning, it would drop
    // the Info lines of tests run afterwards.
    Log::SetMinimumLevel(LogLevel::Info);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].text, "kept");
}
