#pragma once
// Where an RDAP question goes: what kind of object a query names, and which
// server IANA's bootstrap registry gives for it (longest label, longest
// prefix, narrowest AS range; an https base URL only).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace core::rdap {

enum class Kind { invalid, ipv4, ipv6, autnum, domain };

struct Query {
    Kind kind = Kind::invalid;
    std::string path; // the request path below the base URL: "ip/192.0.2.0/24"
    std::array<std::uint8_t, 16> address{}; // ipv4 uses the first 4 bytes
    int prefixLength = 0;                   // of the address; the full length when none was given
    std::uint32_t asNumber = 0;
    std::string domain; // lower-case A-labels, no trailing dot
};

// The query as the user typed it after trimming, names already converted to
// A-labels (IDN conversion is the system's). Kind::invalid when it is none
// of the forms.
Query classify(std::string_view text);

// The bootstrap file a query's kind is looked up in ("dns.json", ...).
const char* bootstrapFile(Kind kind);

// One parsed bootstrap file (RFC 9224), kept for the run.
class Bootstrap {
  public:
    ~Bootstrap();
    Bootstrap(Bootstrap&&) noexcept;
    Bootstrap& operator=(Bootstrap&&) noexcept;

    // The file's services; on failure `error` says why and nothing is returned.
    static std::optional<Bootstrap> parse(Kind kind, std::string_view json, std::string& error);

    // The https base URL (ending in "/") of the best matching entry, or empty.
    std::string baseUrl(const Query& query) const;

    struct Data; // the entries, opaque to callers

  private:
    explicit Bootstrap(std::unique_ptr<Data> data);
    std::unique_ptr<Data> data_;
};

} // namespace core::rdap
