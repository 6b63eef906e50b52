#pragma once
// A test suite with the game's font, read once for all of its tests.
#include <gtest/gtest.h>

#include <string>

#include "platform/Font.h"

namespace testsupport {

class FontSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        font_ = new platform::Font();
        std::string error;
        ASSERT_TRUE(font_->Load(platform::Font::DefaultPath(), error)) << error;
    }
    static void TearDownTestSuite() {
        delete font_;
        font_ = nullptr;
    }
    static inline platform::Font* font_ = nullptr;
};

}  // namespace testsupport
