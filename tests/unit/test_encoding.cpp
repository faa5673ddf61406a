// URL and Base64 coding: the codecs themselves and the six actions against an in-process
// host (ASan + UBSan).
#include "actions/internet/coding.h"

#include <signal.h>
#include <sys/resource.h>

#include <random>

#include "call.h"
#include "fake_host.h"

using namespace ov::coding;
using unit::FakeHost;
using unit::Scratch;

namespace {
constexpr const char *kUrlEncode = "ovUrlEncode", *kUrlDecode = "ovUrlDecode", *kEncodeStr = "ovBase64EncodeStr",
                      *kDecodeStr = "ovBase64DecodeStr", *kEncodeFile = "ovBase64EncodeFile",
                      *kDecodeFile = "ovBase64DecodeFile";

std::string all_bytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
}
}  // namespace

TEST(UrlCoding, EncodeKeepsOnlyTheUnreservedBytes) {
    const std::string unreserved = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._";
    EXPECT_EQ(url_encode(unreserved), unreserved);
    std::string bytes = all_bytes(), expected;
    for (unsigned char c : bytes) {
        if (unreserved.find(static_cast<char>(c)) != std::string::npos) {
            expected += static_cast<char>(c);
        } else {
            char esc[4];
            std::snprintf(esc, sizeof esc, "%%%02X", c);
            expected += esc;
        }
    }
    EXPECT_EQ(url_encode(bytes), expected);
    EXPECT_EQ(url_encode(bytes).size(), 65 + 3 * (256 - 65));
    EXPECT_EQ(url_encode("a b~c"), "a%20b%7Ec");
    EXPECT_EQ(url_encode("+%\xE9"), "%2B%25%E9");
    EXPECT_EQ(url_encode(""), "");
}

TEST(UrlCoding, EncodedSizeLimits) {
    EXPECT_EQ(url_encoded_size(0, 0, 0), 0u);
    EXPECT_EQ(url_encoded_size(10, 3, 16), 16u);
    EXPECT_EQ(url_encoded_size(10, 4, 16), std::nullopt);
    EXPECT_EQ(url_encoded_size(17, 0, 16), std::nullopt);
    // Every byte escaped, more than a third of the size range: 3 * n must not wrap around.
    const std::size_t third = SIZE_MAX / 3 + 1;
    EXPECT_EQ(url_encoded_size(third, third, SIZE_MAX), std::nullopt);
    EXPECT_EQ(url_encoded_size(third - 1, third - 1, SIZE_MAX), 3 * (third - 1));
    EXPECT_EQ(url_encoded_size(0xFFFFFFFFu / 3 + 1, 0xFFFFFFFFu / 3 + 1, 0xFFFFFFFFu), std::nullopt);
}

TEST(UrlCoding, Decode) {
    struct Row {
        std::string in;
        std::optional<std::string> out;
    } rows[] = {
        {"a%20b+c", "a b+c"},      // "+" stays
        {"%41%4a", "AJ"},          // both letter cases
        {"%e9%E9", "\xE9\xE9"},
        {"100%", std::nullopt},    // "%" at the end
        {"%zz", std::nullopt},
        {"%4", "\x04"},            // one digit at the very end
        {"x%4z", std::nullopt},    // two characters taken where there are two
        {"%414", "A4"},
        {"%-1", std::nullopt},     // no signs
        {"%+1", std::nullopt},
        {"% 1", std::nullopt},     // no blanks
        {"%1 ", std::nullopt},
        {"%$1", std::nullopt},
        {"%%41", std::nullopt},
        {"a%00b", std::string("a\0b", 3)},
        {"", ""},
        {"plain-text_1.0", "plain-text_1.0"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(url_decode(r.in), r.out);
    }
}

TEST(UrlCoding, DecodeUndoesEncodeForEveryByte) {
    std::string bytes = all_bytes();
    EXPECT_EQ(url_decode(url_encode(bytes)), bytes);
}

TEST(Base64Coding, Rfc4648Vectors) {
    struct Row {
        const char* plain;
        const char* coded;
    } rows[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"},
                {"ab", "YWI="},   {"a", "YQ=="}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.plain);
        EXPECT_EQ(base64_encode(r.plain), r.coded);
        EXPECT_EQ(base64_decode(r.coded), r.plain);
    }
    EXPECT_EQ(base64_encode(all_bytes()).substr(0, 8), "AAECAwQF");
    EXPECT_EQ(base64_encode(std::string("\xFB\xFF\xBF", 3)), "+/+/");
}

TEST(Base64Coding, DecodeSkipsLayoutAndRejectsOtherBytes) {
    struct Row {
        const char* name;
        std::string in;
        std::optional<std::string> out;
    } rows[] = {
        {"incomplete last group ignored", "YWJjZA", "abc"},
        {"one character", "Y", ""},
        {"three characters", "YWJ", ""},
        {"incomplete padded group ignored", "YWJjZA=", "abc"},
        {"two bytes", "YWJjZGU=", "abcde"},
        {"wrapped lines", "YWJj\r\nZGVm\nZw==\r\n", "abcdefg"},
        {"blanks and tabs anywhere", " Y W\tJ j ", "abc"},
        {"blanks inside the padding", "YQ= =", "a"},
        {"blanks after the padding", "YQ==  \r\n", "a"},
        {"only layout", " \r\n\t", ""},
        {"star", "YW*j", std::nullopt},
        {"vertical tab is not skipped", "YWJj\v", std::nullopt},
        {"form feed", "\fYWJj", std::nullopt},
        {"url alphabet", "YW-_", std::nullopt},
        {"8-bit byte", "YWJj\xE9", std::nullopt},
        {"padding first", "=YWJ", std::nullopt},
        {"padding second", "Y===", std::nullopt},
        {"all padding", "====", std::nullopt},
        {"padding alone at the end", "YWJj=", std::nullopt},
        {"data after a padded group", "YQ==YQ==", std::nullopt},
        {"one character after a padded group", "YQ==Y", std::nullopt},
        {"three pads", "YQ===", std::nullopt},
        {"data inside the padding", "YQ=Q", std::nullopt},
        {"padded group in the middle", "YWI=YWJj", std::nullopt},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(base64_decode(r.in), r.out);
        // The same, three bytes at a time.
        std::string out;
        char slice[3];
        std::size_t pos = 0;
        Base64Step step{0, true};
        while (pos < r.in.size() && step.valid) {
            step = base64_decode_some(r.in, pos, slice, sizeof slice);
            out.append(slice, step.written);
        }
        EXPECT_EQ(step.valid, r.out.has_value());
        if (r.out) {
            EXPECT_EQ(out, *r.out);
        }
    }
}

TEST(Base64Coding, DecodingInSlicesGivesTheSameBytes) {
    std::mt19937 gen(7);
    std::string bytes(1000, '\0');
    for (char& c : bytes) c = static_cast<char>(gen());
    std::string coded = base64_encode(bytes);
    std::string wrapped;
    for (std::size_t i = 0; i < coded.size(); i += 76) wrapped += coded.substr(i, 76) + "\r\n";
    for (const std::string* text : {&coded, &wrapped}) {
        for (std::size_t cap : {1u, 2u, 3u, 4u, 5u, 7u, 64u, 999u, 1000u, 4096u}) {
            SCOPED_TRACE(cap);
            std::string out, slice(cap, '\0');
            std::size_t pos = 0;
            int rounds = 0;
            while (pos < text->size() && rounds++ < 5000) {
                Base64Step step = base64_decode_some(*text, pos, slice.data(), slice.size());
                ASSERT_TRUE(step.valid);
                out.append(slice, 0, step.written);
            }
            // A slice smaller than a group makes no progress and never writes past its end.
            if (cap < 3)
                EXPECT_TRUE(out.empty());
            else
                EXPECT_EQ(out, bytes);
        }
    }
}

TEST(Base64Coding, EncodingInPlaceEqualsEncodingApart) {
    std::mt19937 gen(11);
    for (std::size_t n = 0; n < 70; ++n) {
        SCOPED_TRACE(n);
        std::string bytes(n, '\0');
        for (char& c : bytes) c = static_cast<char>(gen());
        std::size_t size = *base64_encoded_size(n, SIZE_MAX);
        std::string buffer(size, '#');
        buffer.replace(size - n, n, bytes);
        base64_encode(buffer.data() + size - n, n, buffer.data());
        EXPECT_EQ(buffer, base64_encode(bytes));
        EXPECT_EQ(base64_decode(buffer), bytes);
    }
}

TEST(Base64Coding, EncodedSizeLimits) {
    EXPECT_EQ(base64_encoded_size(0, 10), 0u);
    EXPECT_EQ(base64_encoded_size(100000, SIZE_MAX), 133336u);
    EXPECT_EQ(base64_encoded_size(6, 8), 8u);
    EXPECT_EQ(base64_encoded_size(7, 8), std::nullopt);
    EXPECT_EQ(base64_encoded_size(UINT64_MAX, SIZE_MAX), std::nullopt);
    EXPECT_EQ(base64_encoded_size(0xC0000000ull, 0xFFFFFFFFu), std::nullopt);  // 4 GiB of text
}

TEST(EncodingActionsUnit, TextActionsWriteTheirResult) {
    struct Row {
        const char* action;
        std::string in, out;
    } rows[] = {
        {kUrlEncode, "a b~c", "a%20b%7Ec"}, {kUrlDecode, "a%20b+c", "a b+c"}, {kUrlDecode, "%zz", ""},
        {kEncodeStr, "ab", "YWI="},         {kEncodeStr, "", ""},               {kDecodeStr, "YWJjZA", "abc"},
        {kDecodeStr, "", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.action) + " " + r.in);
        FakeHost h;
        EXPECT_TRUE(h.run(r.action, {r.in, "R"}));
        EXPECT_EQ(h.events, (std::vector<std::string>{"set R=" + r.out}));
    }
}

TEST(EncodingActionsUnit, InvalidBase64TextIsReported) {
    FakeHost h;
    EXPECT_FALSE(h.run(kDecodeStr, {"YW%s", "R"}));
    EXPECT_EQ(h.events, (std::vector<std::string>{"set LastError=Invalid \"ovBase64DecodeStr\" action arguments",
                                                  "set R=False"}));
}

TEST(EncodingActionsUnit, EncodeFile) {
    Scratch s;
    FakeHost h;
    std::string bytes(100000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + (i >> 8));
    unit::write_all(s.path("data.bin"), bytes);
    EXPECT_TRUE(h.run(kEncodeFile, {s.path("data.bin"), "R"}));
    ASSERT_EQ(h.events.size(), 1u);
    EXPECT_EQ(h.get("R").size(), 133336u);
    EXPECT_EQ(h.get("R"), base64_encode(bytes));

    unit::write_all(s.path("empty.bin"), "");
    EXPECT_TRUE(h.run(kEncodeFile, {s.path("empty.bin"), "E"}));
    ASSERT_TRUE(h.vars.has("E"));
    EXPECT_EQ(h.get("E"), "");
}

TEST(EncodingActionsUnit, EncodeFileThatIsMissingOrAFolder) {
    Scratch s;
    for (std::string path : {s.path("none.bin"), s.dir()}) {
        SCOPED_TRACE(path);
        FakeHost h;
        EXPECT_FALSE(h.run(kEncodeFile, {path, "R"}));
        EXPECT_EQ(h.events, (std::vector<std::string>{"set LastError=The file \"" + path + "\" not exists", "set R=False"}));
    }
}

TEST(EncodingActionsUnit, DecodeFile) {
    Scratch s;
    FakeHost h;
    std::string target = s.path("out.bin");
    unit::write_all(target, "previous content that is longer");
    EXPECT_TRUE(h.run(kDecodeFile, {"Zm9v\r\nYmFy", target, "R"}));
    EXPECT_EQ(h.events, (std::vector<std::string>{"set R=True"}));
    EXPECT_EQ(unit::read_all(target), "foobar");

    EXPECT_TRUE(h.run(kDecodeFile, {"", target, "R"}));
    EXPECT_EQ(unit::read_all(target), "");
}

TEST(EncodingActionsUnit, DecodeFileLargerThanOneSlice) {
    Scratch s;
    FakeHost h;
    std::string bytes(3u << 20, '\0');
    std::mt19937 gen(3);
    for (char& c : bytes) c = static_cast<char>(gen());
    EXPECT_TRUE(h.run(kDecodeFile, {base64_encode(bytes), s.path("big.bin"), "R"}));
    EXPECT_TRUE(unit::read_all(s.path("big.bin")) == bytes);
}

TEST(EncodingActionsUnit, DecodeFileWithInvalidTextLeavesTheTargetAsItWas) {
    Scratch s;
    FakeHost h;
    std::string target = s.path("out.bin");
    unit::write_all(target, "old");
    // Valid groups before the fault, more than one slice of them too: nothing is written.
    for (std::string text : {std::string("YWJj!"), base64_encode(std::string(3u << 20, 'x')) + "*"}) {
        h.events.clear();
        EXPECT_FALSE(h.run(kDecodeFile, {text, target, "R"}));
        EXPECT_EQ(h.events, (std::vector<std::string>{"set LastError=Invalid \"ovBase64DecodeFile\" action arguments",
                                                      "set R=False"}));
        EXPECT_EQ(unit::read_all(target), "old");
    }
    // A target that was not there is not left behind.
    EXPECT_FALSE(h.run(kDecodeFile, {"=", s.path("new.bin"), "R"}));
    EXPECT_FALSE(unit::exists(s.path("new.bin")));
}

// A write that really fails half-way: the process may not make files larger than 1 MiB
// (RLIMIT_FSIZE, with SIGXFSZ ignored the write answers EFBIG), and 3 MiB are decoded.
TEST(EncodingActionsUnit, DecodeFileThatFailsHalfWayLeavesTheTargetAsItWas) {
    Scratch s;
    FakeHost h;
    const std::string target = s.path("out.bin");
    unit::write_all(target, "old bytes");
    const std::string text = base64_encode(std::string(3u << 20, 'x'));
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1u << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool answered = h.run(kDecodeFile, {text, target, "R"});
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(answered);
    EXPECT_EQ(h.events, (std::vector<std::string>{"set LastError=File too large", "set R=False"}));
    EXPECT_EQ(unit::read_all(target), "old bytes");
    EXPECT_EQ(s.files(), std::vector<std::string>{"out.bin"}) << "no temporary file left";
    // Without the limit the same call replaces it.
    h.events.clear();
    EXPECT_TRUE(h.run(kDecodeFile, {text, target, "R"}));
    EXPECT_TRUE(unit::read_all(target) == std::string(3u << 20, 'x'));
    EXPECT_EQ(s.files(), std::vector<std::string>{"out.bin"});
}

TEST(Base64Coding, ValidityAgreesWithDecoding) {
    for (std::string text : {"", "YWJj", "YWJjZA", "YQ==", "YQ==\r\n", "YQ==YQ==", "Y===", "YWJj!", " \t", "*",
                             "Zm9v\r\nYmFy"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64_valid(text), base64_decode(text).has_value());
    }
}

TEST(EncodingActionsUnit, DecodeFileThatCannotBeCreatedFailsUnhandled) {
    Scratch s;
    FakeHost h;
    std::string target = s.path("missing/out.bin");
    try {
        h.run(kDecodeFile, {"YWJj", target, "R"});
        FAIL() << "no failure";
    } catch (const ov::Failure& f) {
        EXPECT_EQ(std::string(f.what()), "Cannot create file \"" + target + "\". No such file or directory");
    }
    EXPECT_TRUE(h.events.empty());
}
