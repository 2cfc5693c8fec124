#pragma once
// Which whois server a reply sends the user on to: IANA's "refer:", a
// registry's or registrar's "Registrar WHOIS Server:" (or "Whois Server:") in
// the domain's record, ARIN's "ReferralServer:". Each line's key is the text
// before its first ':', trimmed and compared without case; the value the rest.
#include <optional>
#include <string>
#include <string_view>

namespace core {

inline constexpr int whoisPort = 43;

struct WhoisServer {
    std::string host; // as the reply wrote it
    int port = whoisPort;
    // The same server: host names without case (they are ASCII here), and the port.
    bool operator==(const WhoisServer& other) const;
};

// "HOST", or "HOST:PORT" when the port is not 43.
std::string serverText(const WhoisServer& server);

// A referral value as a server: "whois://" or "rwhois://" and anything from the
// first '/' after the host dropped; then only a host name (letters, digits, '-'
// and '.', at least one dot) or dotted address, with an optional ":PORT" of 1 to
// 65535, counts. Anything else (an http URL, text with spaces, "") is nothing.
std::optional<WhoisServer> parseReferralValue(std::string_view value);

// Takes a reply's lines as they arrive and keeps only what the rules need, so a
// long reply costs a look at the start of each line and is never read twice.
class ReferralScan {
  public:
    void addLine(std::string_view line); // a trailing CR is fine
    // The first valid answer of: the first "refer" line; the first "Registrar
    // WHOIS Server" or "Whois Server" line after the first "Domain Name" line
    // (old registry replies list other records' servers before it); the last
    // "ReferralServer" line (the most specific network's).
    std::optional<WhoisServer> referral() const;

  private:
    bool referSeen_ = false;
    bool domainSeen_ = false;
    bool registrarSeen_ = false;
    std::optional<WhoisServer> refer_;
    std::optional<WhoisServer> registrar_;
    std::optional<WhoisServer> referralServer_;
};

// The referral of a whole reply, its bytes cut into lines at LF.
std::optional<WhoisServer> findReferral(std::string_view reply);

} // namespace core
