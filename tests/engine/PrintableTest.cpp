// Outside text as the log and the UI show it: no control code gets through, UTF-8 text does.
#include <gtest/gtest.h>

#include "engine/core/Printable.h"

namespace rb {
namespace {

TEST(Printable, ControlCodesAreEscapedAndTextIsKept) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"coins", "coins"},
        {"Jos\xC3\xA9 \xE2\x82\xAC", "Jos\xC3\xA9 \xE2\x82\xAC"},
        {"a\nb\r\tc", "a\\nb\\r\\tc"},
        {"\x1b[2J\x07", "\\x1b[2J\\x07"},
        {std::string("nul\0", 4), "nul\\x00"},
        {"del\x7f", "del\\x7f"},
        {"csi\xC2\x9b" "31m", "csi\\u009b31m"},  // the C1 control sequence introducer
        {"nbsp\xC2\xA0", "nbsp\xC2\xA0"},
        {"bad\xFF\xC0\xAF", "bad\\xff\\xc0\\xaf"},
        {"back\\slash", "back\\\\slash"},
    };
    for (const Case& c : cases) EXPECT_EQ(printable(c.in), c.out) << c.in;
}

TEST(Printable, LongTextIsCutAtACharacterAndMarked) {
    EXPECT_EQ(printable(std::string(10, 'x'), 10), std::string(10, 'x'));
    EXPECT_EQ(printable(std::string(11, 'x'), 10), std::string(10, 'x') + "...");
    // Two-byte characters: the cut lands after a whole one.
    std::string accents;
    for (int k = 0; k < 8; ++k) accents += "\xC3\xA9";
    EXPECT_EQ(printable(accents, 5), accents.substr(0, 6) + "...");
}

}  // namespace
}  // namespace rb
