// The "Conversions" actions through the real module: results, the invalid-arguments report
// for an unreadable decimal number, and the unhandled failure of an unreadable hexadecimal.
#include "ovtest.h"

using ovtest::Loaded;

namespace {
using Writes = std::vector<std::pair<std::string, std::string>>;
}

// Binary output drops leading zero bytes, so 65536 gives 24 digits, yet 0 gives the full 32. When
// binary is read, the trailing space in "101 " still takes a place, so the value is that of 1010,
// which is 10. With 33 digits the first one counts as bit 0 again and gives 1. A Roman digit is
// subtracted when a larger one follows it, so XIIX is 10 + 1 - 1 + 10 = 20.
TEST(Conversions, Results) {
    struct Row {
        const char* action;
        std::string param;
        std::string want;
    } rows[] = {
        {"ovDecimalToBin", "1", "00000001"},
        {"ovDecimalToBin", "65536", "000000010000000000000000"},
        {"ovDecimalToBin", "-1", std::string(32, '1')},
        {"ovDecimalToBin", "0", std::string(32, '0')},
        {"ovDecimalToBin", "$100", "0000000100000000"},
        {"ovBinToDecimal", "101", "5"},
        {"ovBinToDecimal", std::string(32, '1'), "-1"},
        {"ovBinToDecimal", "1" + std::string(32, '0'), "1"},
        {"ovBinToDecimal", "", "0"},
        {"ovBinToDecimal", "101 ", "10"},
        {"ovDecimalToHex", "255", "FF"},
        {"ovDecimalToHex", "2147483647", "7FFFFFFF"},
        {"ovDecimalToHex", "-2147483648", "80000000"},
        {"ovDecimalToHex", "-1", "FFFFFFFF"},
        {"ovDecimalToHex", "0", "0"},
        {"ovHexToDecimal", "FF", "255"},
        {"ovHexToDecimal", "7fffffff", "2147483647"},
        {"ovHexToDecimal", "ffffffff", "-1"},
        {"ovHexToDecimal", "80000000", "-2147483648"},
        {"ovHexToDecimal", "000000001", "1"},
        {"ovDecimalToRoman", "4", "IV"},
        {"ovDecimalToRoman", "9", "IX"},
        {"ovDecimalToRoman", "14", "XIV"},
        {"ovDecimalToRoman", "40", "XL"},
        {"ovDecimalToRoman", "1994", "MCMXCIV"},
        {"ovDecimalToRoman", "3999", "MMMCMXCIX"},
        {"ovDecimalToRoman", "4000", "MMMM"},
        {"ovDecimalToRoman", "0", ""},
        {"ovDecimalToRoman", "-7", ""},
        {"ovRomanToDecimal", "XLII", "42"},
        {"ovRomanToDecimal", "XIIX", "20"},
        {"ovRomanToDecimal", "mcmxciv", "1994"},
        {"ovRomanToDecimal", "-XL", "-40"},
        {"ovRomanToDecimal", "X V", "0"},
        {"ovRomanToDecimal", "-", "0"},
    };
    Loaded m;
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.action << " " << r.param);
        // Leaves this row's writes alone in the log, as the comparison below covers the whole
        // list.
        m.clear();
        EXPECT_EQ(m.run(r.action, {r.param, "Out"}), 1);
        EXPECT_EQ(m.writes(), (Writes{{"Out", r.want}}));
    }
}

// 2147483648 is one more than the largest signed 32-bit number, and "12 " fails for its trailing
// space. The message names the action and not the parameter, so "%s%n" does not appear in it.
TEST(Conversions, UnreadableDecimalNumbersAreInvalidArguments) {
    struct Row {
        const char* action;
        const char* param;
    } rows[] = {
        {"ovDecimalToBin", "abc"},
        {"ovDecimalToBin", ""},
        {"ovDecimalToHex", "2147483648"},
        {"ovDecimalToHex", "12 "},
        {"ovDecimalToRoman", "IV"},
        {"ovDecimalToRoman", "%s%n"},
    };
    Loaded m;
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.action << " " << r.param);
        m.clear();
        EXPECT_EQ(m.run(r.action, {r.param, "Out"}), 0);
        // The order counts: the message is written first, then False to the result variable.
        EXPECT_EQ(m.writes(), (Writes{{"LastError", std::string("Invalid \"") + r.action + "\" action arguments"},
                                      {"Out", "False"}}));
    }
}

// The text is read with a $ put in front and the message quotes that form, so an empty parameter
// shows as "$" and "$FF" as "$$FF". "100000000" needs 33 bits and fails, while nine digits with
// leading zeros are read in the Results test.
TEST(Conversions, UnreadableHexadecimalIsAnUnhandledFailure) {
    struct Row {
        std::string param, shown;
    } rows[] = {
        {"", "$"},
        {"F F", "$F F"},
        {"$FF", "$$FF"},
        {"0x10", "$0x10"},
        {"-1", "$-1"},
        {"FG", "$FG"},
        {"100000000", "$100000000"},
        {std::string(300, 'Z'), "$" + std::string(255, 'Z')},  // cut after 255 characters
    };
    Loaded m;
    // Set once before the loop: clear() empties the log but keeps variables, so this value must
    // survive all the rows.
    m.host().set("Out", "before");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.param);
        m.clear();
        EXPECT_EQ(m.run("ovHexToDecimal", {r.param, "Out"}), 0);
        EXPECT_EQ(m.writes(), (Writes{{"LastError", "'" + r.shown + "' is not a valid integer value"}}));
        EXPECT_EQ(m.var("Out"), "before");
    }
}
