/*
 * Checks how a LineStore is written out as the bytes of a text file. The save helper collects what
 * writeSavedLines hands to its callback, both as one string and as chunk sizes, so content and
 * batching can be checked apart.
 */
#include "core/saved_file.h"

#include "core/line_store.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

struct Written {
    std::string bytes;
    std::vector<std::size_t> chunks;
};

Written save(const core::LineStore& store, std::size_t chunkSize) {
    Written w;
    const std::size_t total = core::writeSavedLines(
        store,
        [&](const char* data, std::size_t size) {
            w.bytes.append(data, size);
            w.chunks.push_back(size);
        },
        chunkSize);
    EXPECT_EQ(total, w.bytes.size());
    return w;
}

TEST(SavedFile, EveryLineEndsWithCrLf) {
    core::LineStore store;
    store.append("a");
    store.append("");
    // The s suffix keeps the NUL and what follows it; as a plain C string the line would end after
    // b.
    store.append("b\0c"s);
    store.append("trailing space ");
    EXPECT_EQ(save(store, 1 << 16).bytes, "a\r\n\r\nb\0c\r\ntrailing space \r\n"s);
}

TEST(SavedFile, EmptyStoreWritesNothing) {
    core::LineStore store;
    const Written w = save(store, 1 << 16);
    EXPECT_TRUE(w.chunks.empty());
}

TEST(SavedFile, ChunksStayNearTheChunkSize) {
    core::LineStore store;
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        const std::string line(static_cast<std::size_t>(i % 37), static_cast<char>('a' + i % 26));
        store.append(line);
        expected += line + "\r\n";
    }
    const std::string big(500, 'B');
    store.append(big);
    expected += big + "\r\n";

    const Written w = save(store, 64);
    EXPECT_EQ(w.bytes, expected);
    // A chunk may pass 64 bytes only if it is exactly the 500-byte line, without its CR LF.
    for (std::size_t size : w.chunks)
        EXPECT_TRUE(size <= 64 || size == big.size()) << size;
    EXPECT_LT(w.chunks.size(), expected.size() / 16); // batched, not one write per line
}

TEST(SavedFile, WriterFailureEndsTheEncoding) {
    core::LineStore store;
    for (int i = 0; i < 100; ++i)
        store.append("some line of text");
    int calls = 0;
    EXPECT_THROW(core::writeSavedLines(
                     store,
                     [&](const char*, std::size_t) {
                         ++calls;
                         throw std::runtime_error("disk full");
                     },
                     64),
                 std::runtime_error);
    // The 100 lines make 1900 bytes with their CR LF, far more than one chunk of 64, so more calls
    // would follow if the exception did not end the writing.
    EXPECT_EQ(calls, 1);
}

} // namespace
