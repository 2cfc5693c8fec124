/*
 * Checks a parser for sectioned key and value text, then the typed reads on its result. Malformed
 * text makes parse throw a LayoutError that names the line, while a value that is no number gets
 * through parse and fails when read as one. Sections and keys keep their order.
 */
#include "core/layout_data.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A raw string, so quotes and backslashes reach the parser as written. Quoting applies when the
// value starts with a quote: in unquoted, the inner quotes and the # are plain text.
const char* const sample = R"(# Main window
[Form1]
caption = Morvane
bounds = 0, 0, 320, 240

[Label1]
kind = label
bounds = 8, 8, 31, 13
caption = "Query:"
padded = "  two  spaces  "
escaped = "say \"hi\" \\ bye"
unquoted =   a "b" # c
empty =
)";

TEST(LayoutData, ParsesSectionsAndValuesInOrder) {
    const auto data = core::LayoutData::parse(sample);
    ASSERT_EQ(data.sections().size(), 2u);
    EXPECT_EQ(data.sections()[0].name, "Form1");
    EXPECT_EQ(data.sections()[1].name, "Label1");

    const core::LayoutSection& label = data.section("Label1");
    ASSERT_EQ(label.values.size(), 7u);
    EXPECT_EQ(label.values[0].first, "kind");
    EXPECT_EQ(label.values[6].first, "empty");
    EXPECT_EQ(label.text("caption"), "Query:");
    EXPECT_EQ(label.text("padded"), "  two  spaces  ");
    EXPECT_EQ(label.text("escaped"), "say \"hi\" \\ bye");
    EXPECT_EQ(label.text("unquoted"), "a \"b\" # c");
    // A key without a value gives an empty string, a missing key gives nullopt.
    EXPECT_EQ(label.get("empty"), std::string());
    EXPECT_EQ(label.get("missing"), std::nullopt);
    EXPECT_EQ(label.text("missing", "dflt"), "dflt");
    EXPECT_EQ(label.numbers("bounds", 4), (std::vector<int>{8, 8, 31, 13}));
    EXPECT_EQ(data.section("Form1").text("caption"), "Morvane");
}

TEST(LayoutData, CrLfFileReadsTheSame) {
    // If the carriage return were kept, it would follow the closing quote of q, and text there is
    // an error.
    const auto data = core::LayoutData::parse("[A]\r\nkey = value\r\nq = \"x\"\r\n");
    EXPECT_EQ(data.section("A").text("key"), "value");
    EXPECT_EQ(data.section("A").text("q"), "x");
}

TEST(LayoutData, Numbers) {
    const auto data = core::LayoutData::parse("[A]\nn = -42\nbad = 4x\nlist = 1,2 , 3\n");
    const auto& a = data.section("A");
    EXPECT_EQ(a.number("n"), -42);
    EXPECT_EQ(a.number("missing", 7), 7);
    EXPECT_THROW(a.number("bad"), core::LayoutError);
    EXPECT_EQ(a.numbers("list", 3), (std::vector<int>{1, 2, 3}));
    // Asking for four numbers from a list of three throws instead of filling up.
    EXPECT_THROW(a.numbers("list", 4), core::LayoutError);
    EXPECT_THROW(a.numbers("missing", 1), core::LayoutError);
    EXPECT_THROW(a.numbers("bad", 1), core::LayoutError);
}

TEST(LayoutData, MissingSectionThrows) {
    const auto data = core::LayoutData::parse("[A]\n");
    EXPECT_THROW(data.section("B"), core::LayoutError);
}

TEST(LayoutData, ErrorsNameTheLine) {
    const struct {
        const char* text;
        const char* prefix;
    } cases[] = {
        {"key = value\n", "line 1: "},
        {"[A]\n\n# fine\nno equals sign\n", "line 4: "},
        {"[A]\nx = \"open\n", "line 2: "},
        {"[A]\nx = \"a\\n\"\n", "line 2: "},
        {"[A]\nx = \"a\" b\n", "line 2: "},
        {"[A\n", "line 1: "},
        {"[ ]\n", "line 1: "},
        {"[A]\n[B]\n[A]\n", "line 3: "},
        {"[A]\nk = 1\nk = 2\n", "line 3: "},
        {"[A]\n = v\n", "line 2: "},
    };
    for (const auto& c : cases) {
        try {
            core::LayoutData::parse(c.text);
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const core::LayoutError& e) {
            // rfind with position 0 can match just at the start, so this tests the prefix.
            EXPECT_EQ(std::string(e.what()).rfind(c.prefix, 0), 0u) << e.what();
        }
    }
}

} // namespace
