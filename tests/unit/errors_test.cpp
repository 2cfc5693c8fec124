/*
 * Pins the wording for socket and I/O error codes, including the fallback for codes without a text
 * of their own. A socket message is the code in brackets, the looked-up text and a full stop.
 */
#include "core/io_errors.h"
#include "core/socket_errors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(SocketErrors, KnownTexts) {
    EXPECT_EQ(core::describeSocketError(10054), "[10054] Connection reset by peer.");
    EXPECT_EQ(core::describeSocketError(10060), "[10060] Connection timed out.");
    EXPECT_EQ(core::describeSocketError(10061), "[10061] Connection refused.");
    EXPECT_EQ(core::describeSocketError(11001), "[11001] Host not found.");
}

TEST(SocketErrors, UnknownCode) {
    EXPECT_EQ(core::describeSocketError(12345), "[12345] (no description available).");
    EXPECT_EQ(core::describeSocketError(0), "[0] (no description available).");
    EXPECT_EQ(core::describeSocketError(-1), "[-1] (no description available).");
}

TEST(SocketErrors, TableHasFiftyDistinctDescribedCodes) {
    EXPECT_EQ(core::socketErrorTableSize(), 50);
    // This must equal the lookup's fallback exactly, without the full stop; otherwise every one of
    // the 1100 codes tried would count as known.
    const std::string unknown = "(no description available)";
    std::set<std::string> texts;
    int known = 0;
    // Every code the table holds lies in these ranges; each must be found by the lookup.
    for (int code = 10000; code < 11100; ++code) {
        const std::string text = core::socketErrorText(code);
        if (text == unknown) continue;
        ++known;
        texts.insert(text);
        EXPECT_NE(text.back(), '.') << code; // the full stop is added by describe
    }
    EXPECT_EQ(known, 50);
    // A set drops duplicates, so a size of 50 means that no two codes share a text.
    EXPECT_EQ(texts.size(), 50u);
}

TEST(IoErrors, Messages) {
    // Several codes may share a text, as 2 and 3 do, and the rest show their number. The largest
    // 32-bit value must print unsigned, not as -1.
    const struct {
        unsigned long code;
        const char* text;
    } cases[] = {
        {2, "File not found"},      {3, "File not found"},
        {4, "Too many open files"}, {5, "File access denied"},
        {39, "Disk full"},          {112, "Disk full"},
        {123, "Invalid filename"},  {32, "I/O error 32"},
        {0, "I/O error 0"},         {4294967295ul, "I/O error 4294967295"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::ioErrorMessage(c.code), c.text) << c.code;
}

} // namespace
