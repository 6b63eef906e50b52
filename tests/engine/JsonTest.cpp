#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Json.h"

namespace {

using nlohmann::json;

TEST(JsonTest, WhitespaceThatSeparatesNoTokensIsTakenOut) {
    struct Case {
        const char* what;
        std::string text, compact;
    };
    const std::vector<Case> cases = {
        {"beside structure", "{ \"a\" :\n\t[ 1 ,\r\n 2 ] }", "{\"a\":[1,2]}"},
        {"between two values one space stays", "[1  2]", "[1 2]"},
        {"between the parts of a bad literal", "[tru \n e]", "[tru e]"},
        {"strings keep their spaces", "[\"a  b\" ]", "[\"a  b\"]"},
        {"an escaped quote does not end the string", "[\"a\\\"  b\" , 1]", "[\"a\\\"  b\",1]"},
        {"an escaped backslash does not escape the quote after it", "[\"a\\\\\"  , 1]", "[\"a\\\\\",1]"},
        {"an unfinished string is kept to the end", "[\"a  \\", "[\"a  \\"},
        {"at the start the space stays", " \xEF\xBB\xBF{}", " \xEF\xBB\xBF{}"},
        {"and at the end", "{} \n", "{} "},
        {"only whitespace", " \n ", " "},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::Json::CompactForTest(c.text), c.compact) << c.what;
}

// Whichever reader takes a text, Parse comes to what the library does: the same document (numbers of
// the same kinds), or a failure with the line and column of the file.
TEST(JsonTest, ParsingGivesTheLibrarysDocumentAndFailsWhereTheTextDoes) {
    const std::vector<std::string> good = {
        "{ \"a\" : [ 1 , -2.5e3 , 18446744073709551615 , \"x  y\\n\" , true , null , { } , [ ] ] }",
        "\xEF\xBB\xBF {\"b\": \"\\u00e9\"}",
        "  [ 0 , 1e-400 , -0 ]  \n",
        "[-0.0, 0.1, 1E+2, 123456789012345678, 1234567890123456789, 18446744073709551616, "
        "-9223372036854775809]",
        "{\"esc\": \"\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u0041 \\ud83d\\ude00\", \"utf8\": \"\u00e9 \u20ac "
        "\U0001F600 \x7f\"}",
        "[1,[2,[3,{\"a\":[{}]}]]]",
    };
    for (const std::string& text : good) {
        json doc;
        std::string error;
        ASSERT_TRUE(engine::Json::Parse(text, doc, error)) << text << ": " << error;
        EXPECT_EQ(doc.dump(), json::parse(text).dump()) << text;
    }
    const std::vector<std::string> bad = {"",
                                          "01",
                                          "1.",
                                          ".5",
                                          "+1",
                                          "1e",
                                          "[1,]",
                                          "{\"a\":1,}",
                                          "nul",
                                          "truex",
                                          "[\"\\x\"]",
                                          "[\"\xC0\x80\"]",
                                          "[\"\xED\xA0\x80\"]",
                                          "[\"\xF4\x90\x80\x80\"]",
                                          "[\"\xE2\x82\"]",
                                          "[1e400]",
                                          "{\"a\":1,\"a\":2}",
                                          std::string("[1\0]", 4),
                                          "[1 2]",
                                          "[tru e]",
                                          "[- 1]",
                                          "[1 .5]",
                                          "[\"a\" \"b\"]",
                                          "{\"a\" 1}",
                                          " \xEF\xBB\xBF{}",
                                          "[0 1]",
                                          "[\"a\n\"]",
                                          "[1] [2]"};
    for (const std::string& text : bad) {
        json doc = 7;
        std::string error;
        EXPECT_FALSE(engine::Json::Parse(text, doc, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(doc, json(7)) << text << ": a failed parse leaves the document alone";
    }
    json doc;
    std::string error;
    ASSERT_FALSE(engine::Json::Parse("{\n    \"a\": 1,\n    \"b\": }", doc, error));
    EXPECT_NE(error.find("line 3, column 10"), std::string::npos) << error;
}

// Short texts of JSON's own characters, whitespace among them: whatever Parse accepts, the library
// accepts too and reads as the same document.
TEST(JsonTest, NoTextIsAcceptedThatTheLibraryRefuses) {
    const std::string alphabet = " \n{}[]:,\"\\u1-.e0tr\xC3\xA9\xED";
    std::mt19937 random(15);
    for (int round = 0; round < 20000; ++round) {
        std::string text(1 + random() % 10, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        json doc;
        std::string error;
        if (!engine::Json::Parse(text, doc, error)) continue;
        json library;
        ASSERT_NO_THROW(library = json::parse(text)) << "accepted: " << text;
        EXPECT_EQ(doc.dump(), library.dump()) << text;
    }
}

TEST(JsonTest, TheGamesOwnFilesParseAsTheLibraryReadsThem) {
    namespace fs = std::filesystem;
    int files = 0;
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(MUNCH_TEST_FIXTURES) / ".." / "assets")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        json doc;
        std::string error;
        ASSERT_TRUE(engine::Json::Parse(text.str(), doc, error)) << entry.path() << ": " << error;
        EXPECT_EQ(doc.dump(), json::parse(text.str()).dump()) << entry.path();
        ++files;
    }
    EXPECT_GT(files, 0);
}

}  // namespace
