/*
 * Works out which kind of object a text names and finds the base URL of the server to ask about
 * it. classify() tries the forms in a fixed order, leaving each to a small strict parser, and
 * fills in the request path. Bootstrap::parse() reads one registry file into plain tables with the
 * same address and number parsers, so entries and queries compare in one binary form. baseUrl()
 * then looks a query up in the table of its kind. The JSON document lives in an arena only while
 * parse() runs; the tables keep copies.
 */
#include "core/rdap_query.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <vector>

#include "core/rdap_json.h"

namespace core::rdap {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// ASCII only and independent of the locale, unlike tolower, so the bytes of a UTF-8 sequence pass
// through unchanged.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

// Decimal digits only, no sign, no leading zero (inet_pton's rule: "010" is
// not an octal ten here, it is refused), within `max`.
std::optional<std::uint64_t> decimal(std::string_view s, std::uint64_t max) {
    // Ten digits are enough for 4294967295, the largest limit passed in here, and keep the sum far
    // below what 64 bits hold, so the range check can wait until the end.
    if (s.empty() || s.size() > 10 || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : s) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

// Needs exactly four parts, and room for four bytes at `out`, which may be partly written when
// this returns false. The last part takes all that is left, so "1.2.3.4.5" hands "4.5" to
// decimal(), which refuses it at the dot.
bool parseIpv4(std::string_view s, std::uint8_t* out) {
    for (int part = 0; part < 4; ++part) {
        const std::size_t dot = part < 3 ? s.find('.') : s.size();
        if (dot == std::string_view::npos) return false;
        const auto value = decimal(s.substr(0, dot), 255);
        if (!value || (part == 3 && dot != s.size())) return false;
        out[part] = static_cast<std::uint8_t>(*value);
        s.remove_prefix(part < 3 ? dot + 1 : dot);
    }
    return true;
}

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    c = lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// RFC 4291 text: groups of 1-4 hex digits, one "::" at most, a dotted IPv4
// tail in place of the last two groups.
bool parseIpv6(std::string_view s, std::uint8_t* out) {
    // Groups before the "::" go to `head`, those after it to `tail`, as the gap can be sized only
    // once both are known. "2001:db8::1" gives a head of 2001, db8 and a tail of 1.
    std::vector<std::uint16_t> head, tail;
    bool compressed = false;
    if (s.substr(0, 2) == "::") {
        compressed = true;
        s.remove_prefix(2);
    } else if (!s.empty() && s[0] == ':') {
        return false;
    }
    std::uint8_t v4[4];
    bool haveV4 = false;
    while (!s.empty()) {
        auto& groups = compressed ? tail : head;
        const std::size_t colon = s.find(':');
        const std::string_view group = s.substr(0, colon);
        if (colon == std::string_view::npos && group.find('.') != std::string_view::npos) {
            if (!parseIpv4(group, v4)) return false;
            haveV4 = true;
            s = {};
            break;
        }
        if (group.empty() || group.size() > 4) return false;
        unsigned value = 0;
        for (char c : group) {
            const int h = hexValue(c);
            if (h < 0) return false;
            value = value * 16 + static_cast<unsigned>(h);
        }
        groups.push_back(static_cast<std::uint16_t>(value));
        if (colon == std::string_view::npos) break;
        s.remove_prefix(colon + 1);
        // The colon that ended the group is already gone, so another one here means "::". A second
        // "::" is refused because the zeros could then be split between the two gaps in more than
        // one way.
        if (!s.empty() && s[0] == ':') {
            if (compressed) return false;
            compressed = true;
            s.remove_prefix(1);
        } else if (s.empty()) {
            return false; // a trailing single colon
        }
    }
    const std::size_t groups = head.size() + tail.size() + (haveV4 ? 2 : 0);
    // A "::" stands for at least one group, so at most seven may be written beside it; without it
    // all eight are needed. The check also keeps the subtraction below from wrapping and the
    // resize from cutting `head`.
    if (compressed ? groups > 7 : groups != 8) return false;
    std::vector<std::uint16_t> all = head;
    // Zeros fill the gap up to where the tail starts: for "2001:db8::1" that is 8 - 1 = 7 groups,
    // and the tail makes eight. With an IPv4 tail `all` ends at six groups, which is twelve bytes,
    // and the dotted part goes in behind them.
    all.resize(8 - tail.size() - (haveV4 ? 2 : 0), 0);
    all.insert(all.end(), tail.begin(), tail.end());
    for (std::size_t i = 0; i < all.size(); ++i) {
        out[2 * i] = static_cast<std::uint8_t>(all[i] >> 8);
        out[2 * i + 1] = static_cast<std::uint8_t>(all[i] & 0xFF);
    }
    if (haveV4) std::copy(v4, v4 + 4, out + 12);
    return true;
}

// An address with an optional "/prefix"; `bits` is 32 or 128.
bool parseNetwork(std::string_view text, int bits, Query& q) {
    const std::size_t slash = text.find('/');
    const std::string_view address = text.substr(0, slash);
    q.prefixLength = bits;
    if (slash != std::string_view::npos) {
        const auto prefix = decimal(text.substr(slash + 1), static_cast<std::uint64_t>(bits));
        if (!prefix) return false;
        q.prefixLength = static_cast<int>(*prefix);
    }
    return bits == 32 ? parseIpv4(address, q.address.data()) : parseIpv6(address, q.address.data());
}

bool isLdhLabel(std::string_view label) {
    // 63 is the DNS limit on a label. Underscores and raw UTF-8 bytes are refused, so a name has
    // to be in A-label form by now.
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
        return false;
    return std::all_of(label.begin(), label.end(), [](char c) {
        return isDigit(c) || (lower(c) >= 'a' && lower(c) <= 'z') || c == '-';
    });
}

// LDH labels; the last one not all digits, as no top-level domain is, so
// "192.0.2.256" is a mistyped address, not a name.
bool isDomain(std::string_view name) {
    if (name.empty() || name.size() > 253) return false;
    while (true) {
        const std::size_t dot = name.find('.');
        const std::string_view label = name.substr(0, dot);
        if (!isLdhLabel(label)) return false;
        // A dot at the very end would leave an empty label, which is refused above; classify()
        // strips one such dot beforehand.
        if (dot == std::string_view::npos) return !std::all_of(label.begin(), label.end(), isDigit);
        name.remove_prefix(dot + 1);
    }
}

bool prefixMatches(const std::uint8_t* a, const std::uint8_t* b, int bits) {
    const int whole = bits / 8, rest = bits % 8;
    if (!std::equal(a, a + whole, b)) return false;
    // Returning here matters for a full-length prefix: with 128 bits `whole` is 16, one past the
    // end of the address.
    if (rest == 0) return true;
    // Keeps the top `rest` bits of the byte the prefix ends in. For a /20, `whole` is 2, `rest` is
    // 4 and the mask is 0xF0.
    const auto mask = static_cast<std::uint8_t>(0xFF << (8 - rest));
    return (a[whole] & mask) == (b[whole] & mask);
}

} // namespace

// Only `kind` says which fields of the result count: a failed address attempt may leave bytes in
// `address` and a value in `prefixLength` although a later form matches.
Query classify(std::string_view text) {
    Query q;
    if (text.empty()) return q;
    // No other form can hold a colon, so a text with one is IPv6 or invalid, and nothing further
    // is tried.
    if (text.find(':') != std::string_view::npos) {
        if (parseNetwork(text, 128, q)) {
            q.kind = Kind::ipv6;
            q.path = "ip/" + lowered(text);
        }
        return q;
    }
    if (parseNetwork(text, 32, q)) {
        q.kind = Kind::ipv4;
        q.path = "ip/" + std::string(text);
        return q;
    }
    // The number has to be tried before the name, as "as64496" is a well-formed label too. "asn1"
    // leaves "n1", which is no number, and goes on to the name check, which uses the whole text
    // again.
    std::string_view digits = text;
    if (digits.size() > 2 && lower(digits[0]) == 'a' && lower(digits[1]) == 's')
        digits.remove_prefix(2);
    if (const auto number = decimal(digits, 0xFFFFFFFFu)) {
        q.kind = Kind::autnum;
        q.asNumber = static_cast<std::uint32_t>(*number);
        q.path = "autnum/" + std::to_string(q.asNumber);
        return q;
    }
    std::string_view name = text;
    // A lone "." is left as it is and fails in isDomain() as an empty label.
    if (name.size() > 1 && name.back() == '.') name.remove_suffix(1);
    if (isDomain(name)) {
        q.kind = Kind::domain;
        q.domain = lowered(name);
        q.path = "domain/" + q.domain;
    }
    return q;
}

const char* bootstrapFile(Kind kind) {
    switch (kind) {
    case Kind::ipv4:
        return "ipv4.json";
    case Kind::ipv6:
        return "ipv6.json";
    case Kind::autnum:
        return "asn.json";
    case Kind::domain:
        return "dns.json";
    case Kind::invalid:
        break;
    }
    return "";
}

// Only the container that goes with `kind` is filled; both address families use `networks`.
struct Bootstrap::Data {
    Kind kind = Kind::invalid;
    std::map<std::string, std::string> labels; // dns: lower-case entry -> base URL
    struct Network {
        std::array<std::uint8_t, 16> address{};
        int prefixLength = 0;
        std::string url;
    };
    std::vector<Network> networks;
    // Both ends belong to the range. addEntry() refuses a reversed one, so `last - first` in
    // baseUrl() cannot wrap.
    struct Range {
        std::uint32_t first = 0, last = 0;
        std::string url;
    };
    std::vector<Range> ranges;
};

Bootstrap::Bootstrap(std::unique_ptr<Data> data) : data_(std::move(data)) {}
// Defined here, not in the header, because unique_ptr needs the complete Data to destroy it. A
// moved-from Bootstrap holds no data, which baseUrl() checks for.
Bootstrap::~Bootstrap() = default;
Bootstrap::Bootstrap(Bootstrap&&) noexcept = default;
Bootstrap& Bootstrap::operator=(Bootstrap&&) noexcept = default;

namespace {

// The first https URL of a service, made to end in "/" so paths append to it.
std::string httpsUrl(const Json& urls) {
    if (!urls.is_array()) return {};
    for (const Json& url : urls) {
        if (!url.is_string()) continue;
        std::string text = url.get<std::string>();
        if (lowered(text.substr(0, 8)) != "https://" || text.size() <= 8) continue;
        if (text.back() != '/') text += '/';
        return text;
    }
    return {};
}

bool addEntry(Bootstrap::Data& data, Kind kind, const std::string& entry, const std::string& url);

} // namespace

// Entries of other types or forms are passed over: one odd service must not
// cost the others.
std::optional<Bootstrap> Bootstrap::parse(Kind kind, std::string_view json, std::string& error) {
    Arena arena;
    ArenaScope scope(arena); // before the document, so it outlives it
    const std::optional<Json> doc = parseJson(json, error);
    if (!doc) return std::nullopt;
    const Json* services = arrayMember(*doc, "services");
    if (!services) {
        error = "the bootstrap file has no services";
        return std::nullopt;
    }
    // Data holds ordinary strings and containers, nothing from the arena, so it can outlive the
    // document.
    auto data = std::make_unique<Data>();
    data->kind = kind;
    for (const Json& service : *services) {
        // A service is a pair: the entries, then the URLs that serve them. The size has to be
        // checked before indexing, as operator[] on a const array does not check it.
        if (!service.is_array() || service.size() < 2 || !service[0].is_array()) continue;
        const std::string url = httpsUrl(service[1]);
        if (url.empty()) continue;
        for (const Json& entry : service[0])
            if (entry.is_string()) addEntry(*data, kind, entry.get<std::string>(), url);
    }
    return Bootstrap(std::move(data));
}

namespace {

bool addEntry(Bootstrap::Data& data, Kind kind, const std::string& entry, const std::string& url) {
    if (kind == Kind::domain) {
        std::string label = lowered(entry);
        // Query::domain has no trailing dot, so the keys must have none either. An entry for the
        // root, ".", becomes empty here and is refused.
        if (!label.empty() && label.back() == '.') label.pop_back();
        if (label.empty()) return false;
        data.labels.emplace(label, url); // the first service naming it wins
        return true;
    }
    if (kind == Kind::autnum) {
        // "64496-64511" gives both ends; a single "64496" has no dash and becomes a range of one.
        const std::size_t dash = entry.find('-');
        const auto first = decimal(std::string_view(entry).substr(0, dash), 0xFFFFFFFFu);
        const auto last = dash == std::string::npos
                              ? first
                              : decimal(std::string_view(entry).substr(dash + 1), 0xFFFFFFFFu);
        if (!first || !last || *last < *first) return false;
        data.ranges.push_back(
            {static_cast<std::uint32_t>(*first), static_cast<std::uint32_t>(*last), url});
        return true;
    }
    // A scratch Query, used only to carry the address and prefix length out of parseNetwork().
    Query network;
    if (!parseNetwork(entry, kind == Kind::ipv4 ? 32 : 128, network)) return false;
    data.networks.push_back({network.address, network.prefixLength, url});
    return true;
}

} // namespace

std::string Bootstrap::baseUrl(const Query& query) const {
    if (!data_ || query.kind != data_->kind) return {};
    switch (query.kind) {
    case Kind::domain: {
        // Longest first: "example.co.uk", then "co.uk", then "uk".
        std::string_view name = query.domain;
        while (true) {
            if (const auto it = data_->labels.find(std::string(name)); it != data_->labels.end())
                return it->second;
            // Drops the leftmost label and tries again; when no dot is left, even the top-level
            // label was not found.
            const std::size_t dot = name.find('.');
            if (dot == std::string_view::npos) return {};
            name.remove_prefix(dot + 1);
        }
    }
    case Kind::autnum: {
        // The narrowest range wins: for 64500, a range 64500-64500 (width 0) beats 64496-64511
        // (width 15). Between equal widths the first in the file stays.
        const Data::Range* best = nullptr;
        for (const auto& r : data_->ranges)
            if (r.first <= query.asNumber && query.asNumber <= r.last &&
                (!best || r.last - r.first < best->last - best->first))
                best = &r;
        return best ? best->url : std::string();
    }
    case Kind::ipv4:
    case Kind::ipv6: {
        const Data::Network* best = nullptr;
        for (const auto& n : data_->networks)
            if (n.prefixLength <= query.prefixLength &&
                prefixMatches(n.address.data(), query.address.data(), n.prefixLength) &&
                (!best || n.prefixLength > best->prefixLength))
                best = &n;
        return best ? best->url : std::string();
    }
    case Kind::invalid:
        break;
    }
    return {};
}

} // namespace core::rdap
