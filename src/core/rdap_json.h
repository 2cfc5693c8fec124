#pragma once
// JSON as the RDAP code reads it: parsed with nlohmann-json under the limits an
// answer from the network must keep, and read with type checks at every step,
// as nothing in a server's answer can be trusted to have the type it should.
// Only the core's RDAP sources include this.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core::rdap {

// A document's nodes come from blocks that are given back all at once when it
// goes: a megabyte answer is tens of thousands of small nodes, and building
// and freeing those one by one is most of what reading it costs on Windows.
class Arena {
  public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    void* allocate(std::size_t bytes, std::size_t align);

  private:
    std::vector<std::unique_ptr<std::max_align_t[]>> blocks_;
    unsigned char* at_ = nullptr;
    std::size_t left_ = 0;
};

// While one lives, documents on this thread take their nodes from its arena
// and free none of them; the document must be gone before the scope ends.
// Outside any scope nodes come from the heap as usual.
class ArenaScope {
  public:
    explicit ArenaScope(Arena& arena);
    ~ArenaScope();
    ArenaScope(const ArenaScope&) = delete;
    ArenaScope& operator=(const ArenaScope&) = delete;
    static Arena* current();

  private:
    Arena* previous_;
};

template <class T> struct ArenaAllocator {
    using value_type = T;
    ArenaAllocator() = default;
    template <class U> ArenaAllocator(const ArenaAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (Arena* arena = ArenaScope::current())
            return static_cast<T*>(arena->allocate(n * sizeof(T), alignof(T)));
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (!ArenaScope::current()) std::allocator<T>().deallocate(p, n);
    }
    template <class U> bool operator==(const ArenaAllocator<U>&) const noexcept { return true; }
    template <class U> bool operator!=(const ArenaAllocator<U>&) const noexcept { return false; }
};

using Json = nlohmann::basic_json<std::map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, double, ArenaAllocator>;

inline constexpr std::size_t maxAnswerBytes = 16u * 1024 * 1024;
inline constexpr int maxDepth = 64;

// The document, or nothing with `error` saying why: too large, nested deeper
// than maxDepth, or not JSON (with the byte where parsing stopped).
std::optional<Json> parseJson(std::string_view text, std::string& error);

// Typed reads that give nothing for a missing member or one of another type.
const Json* member(const Json& object, const char* key);
const Json* arrayMember(const Json& object, const char* key);
std::optional<std::string> stringMember(const Json& object, const char* key);
// A scalar's text: strings as they are, numbers and booleans as JSON writes them.
std::optional<std::string> scalarText(const Json& value);

} // namespace core::rdap
