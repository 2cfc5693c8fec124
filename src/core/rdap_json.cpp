#include "core/rdap_json.h"

#include <algorithm>

namespace core::rdap {
namespace {

// The deepest nesting of arrays and objects, counted without parsing, so a
// hostile answer is refused before a parser builds anything of it. Brackets
// inside strings do not count.
std::size_t tooDeepAt(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string_view::npos;
}

// nlohmann's message without its prefix, cut short: its "last read" part
// quotes the answer, which may be megabytes of one token.
std::string parseReason(const char* what) {
    std::string_view reason = what;
    if (const auto colon = reason.find(": "); colon != std::string_view::npos)
        reason.remove_prefix(colon + 2);
    constexpr std::size_t limit = 160;
    if (reason.size() <= limit) return std::string(reason);
    return std::string(reason.substr(0, limit)) + "...";
}

thread_local Arena* currentArena = nullptr;
constexpr std::size_t blockBytes = 64 * 1024;

} // namespace

void* Arena::allocate(std::size_t bytes, std::size_t align) {
    const std::size_t skip =
        static_cast<std::size_t>(-reinterpret_cast<std::uintptr_t>(at_)) & (align - 1);
    if (!at_ || skip + bytes > left_) {
        // A node larger than a block (an array's storage) gets a block of its own.
        const std::size_t size = bytes + align > blockBytes ? bytes + align : blockBytes;
        blocks_.push_back(std::make_unique<std::max_align_t[]>(
            (size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)));
        at_ = reinterpret_cast<unsigned char*>(blocks_.back().get());
        left_ = size;
        return allocate(bytes, align);
    }
    unsigned char* p = at_ + skip;
    at_ = p + bytes;
    left_ -= skip + bytes;
    return p;
}

ArenaScope::ArenaScope(Arena& arena) : previous_(currentArena) {
    currentArena = &arena;
}
ArenaScope::~ArenaScope() {
    currentArena = previous_;
}
Arena* ArenaScope::current() {
    return currentArena;
}

std::optional<Json> parseJson(std::string_view text, std::string& error) {
    if (text.size() > maxAnswerBytes) {
        error = "the answer is larger than 16 MiB";
        return std::nullopt;
    }
    if (const std::size_t at = tooDeepAt(text); at != std::string_view::npos) {
        error = "the answer nests deeper than " + std::to_string(maxDepth) + " levels (at byte " +
                std::to_string(at + 1) + ")";
        return std::nullopt;
    }
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        error = "the answer is not valid JSON (at byte " + std::to_string(e.byte) + ": " +
                parseReason(e.what()) + ")";
    } catch (const Json::exception& e) { // a number out of range, say
        error = "the answer is not valid JSON (" + parseReason(e.what()) + ")";
    }
    return std::nullopt;
}

const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const Json* arrayMember(const Json& object, const char* key) {
    const Json* value = member(object, key);
    return value && value->is_array() ? value : nullptr;
}

std::optional<std::string> stringMember(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::string> scalarText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number() || value.is_boolean()) return value.dump();
    if (value.is_null()) return std::string("null");
    return std::nullopt;
}

} // namespace core::rdap
