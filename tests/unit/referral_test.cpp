/*
 * Checks how the next server to ask is picked out of a whois reply. Each sample reply goes through
 * findReferral as one text and again through ReferralScan line by line, and both must name the
 * same server. parseReferralValue is tested alone on the text that follows a key, and the last
 * test covers how servers are compared and written. Referral results are turned into text by
 * server() first, so the tables can hold plain strings.
 */
#include "core/referral.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using core::WhoisServer;

// Makes a result comparable with the strings in the tables. serverText leaves out port 43, so an
// expected value without a port stands for 43.
std::string server(const std::optional<WhoisServer>& s) {
    return s ? core::serverText(*s) : "(none)";
}

// Replies as the servers send them (shortened), CR LF where the server uses it.
const char* const VerisignThin = "   Domain Name: GOOGLE.COM\r\n"
                                 "   Registry Domain ID: 2138514_DOMAIN_COM-VRSN\r\n"
                                 "   Registrar WHOIS Server: whois.markmonitor.com\r\n"
                                 "   Registrar URL: http://www.markmonitor.com\r\n"
                                 "   Updated Date: 2019-09-09T15:39:04Z\r\n"
                                 "   Registrar: MarkMonitor Inc.\r\n"
                                 "   Name Server: NS1.GOOGLE.COM\r\n"
                                 "   DNSSEC: unsigned\r\n"
                                 ">>> Last update of whois database: 2026-12-30T05:00:00Z <<<\r\n"
                                 "\r\n"
                                 "NOTICE: The expiration date displayed in this record is the\r\n";

// The Street1 line is a trap: its key ends at the first colon, so the "Whois Server:" inside its
// value must not count. A search for that text anywhere in a line could pick up whois.iana.org.
const char* const RegistrarSelf = "Domain Name: google.com\r\n"
                                  "Registry Domain ID: 2138514_DOMAIN_COM-VRSN\r\n"
                                  "Registrar WHOIS Server: whois.markmonitor.com\r\n"
                                  "Registrar URL: http://www.markmonitor.com\r\n"
                                  "Registrant Street1:Whois Server:whois.iana.org\r\n"
                                  "Admin Organization: Google LLC\r\n";

// The later whois line names a different host than refer, so taking the wrong line would show up
// as whois.apnic.net.example.
const char* const IanaAddress = "% IANA WHOIS server\n"
                                "% for more information on IANA, visit http://www.iana.org\n"
                                "% This query returned 1 object\n"
                                "\n"
                                "refer:        whois.apnic.net\n"
                                "\n"
                                "inetnum:      1.0.0.0 - 1.255.255.255\n"
                                "organisation: APNIC\n"
                                "status:       ALLOCATED\n"
                                "\n"
                                "whois:        whois.apnic.net.example\n"
                                "\n"
                                "changed:      2010-01\n"
                                "source:       IANA\n";

const char* const IanaTld = "% IANA WHOIS server\n"
                            "refer:        whois.verisign-grs.com\n"
                            "\n"
                            "domain:       COM\n"
                            "\n"
                            "organisation: VeriSign Global Registry Services\n"
                            "whois:        whois.verisign-grs.com\n";

const char* const IanaNoRefer = "% IANA WHOIS server\n"
                                "domain:       EXAMPLE\n"
                                "whois:        whois.nic.example\n"
                                "status:       ACTIVE\n";

// The Comment and one ResourceLink carry a usable host and stand before ReferralServer; another
// ResourceLink stands after it. So a reader that took the first or the last line with an address,
// whatever its key, would fail.
const char* const ArinToLacnic = "NetRange:       200.0.0.0 - 200.255.255.255\r\n"
                                 "CIDR:           200.0.0.0/8\r\n"
                                 "NetName:        LACNIC-200\r\n"
                                 "Comment:        whois://whois.comment.example\r\n"
                                 "ResourceLink:  https://lacnic.net/cgi-bin/lacnic/whois\r\n"
                                 "ResourceLink:  whois.resourcelink.example\r\n"
                                 "\r\n"
                                 "ReferralServer:  whois://whois.lacnic.net\r\n"
                                 "ResourceLink:  https://lacnic.net/cgi-bin/lacnic/whois\r\n";

// Two networks: the last ReferralServer is the more specific one's.
const char* const ArinTwoNetworks = "NetRange:       38.0.0.0 - 38.255.255.255\r\n"
                                    "ReferralServer:  whois://whois.ripe.net:43\r\n"
                                    "\r\n"
                                    "NetRange:       38.104.0.0 - 38.104.255.255\r\n"
                                    "ReferralServer:  rwhois://rwhois.cogentco.com:4321/\r\n";

// Before 2017 the registry answered a bare name with every record that matched,
// each "Server Name" with its own "Whois Server", before the domain's record.
const char* const OldRegistry = "Whois Server Version 2.0\n"
                                "\n"
                                "   Server Name: GOOGLE.COM.AR\n"
                                "   IP Address: 192.0.2.10\n"
                                "   Registrar: ENOM, INC.\n"
                                "   Whois Server: whois.enom.com\n"
                                "   Referral URL: http://www.enom.com\n"
                                "\n"
                                "   Server Name: GOOGLE.COM.BR\n"
                                "   Whois Server: whois.godaddy.com\n"
                                "\n"
                                "   Domain Name: GOOGLE.COM\n"
                                "   Registrar: MARKMONITOR INC.\n"
                                "   Sponsoring Registrar IANA ID: 292\n"
                                "   Whois Server: whois.markmonitor.com\n"
                                "   Referral URL: http://www.markmonitor.com\n"
                                "   Whois Server: whois.second.example\n";

// The first refer line has priority. If its value is no server, the search goes on with the other
// keys, not with a second refer. Registrar WHOIS Server and Whois Server count as one kind, and
// only after a Domain Name line; the first of them decides even when it is empty. For
// ReferralServer the last line decides, so an invalid last one hides a good one before it.
TEST(FindReferral, RealReplies) {
    // In the old registry reply whois.enom.com and whois.godaddy.com stand before Domain Name and
    // are passed over. whois.markmonitor.com is the first after it and wins, and
    // whois.second.example comes too late.
    const struct {
        const char* name;
        std::string reply;
        std::string expected;
    } cases[] = {
        {"registry thin record, indented, CR LF", VerisignThin, "whois.markmonitor.com"},
        // The window's list of servers asked ends this one; the rule names it.
        {"registrar naming itself", RegistrarSelf, "whois.markmonitor.com"},
        {"IANA address block, later whois line", IanaAddress, "whois.apnic.net"},
        {"IANA TLD", IanaTld, "whois.verisign-grs.com"},
        {"IANA without refer: whois lines are no referral", IanaNoRefer, "(none)"},
        {"ARIN whois://, Comment and ResourceLink ignored", ArinToLacnic, "whois.lacnic.net"},
        {"ARIN, last ReferralServer; rwhois port", ArinTwoNetworks, "rwhois.cogentco.com:4321"},
        {"old registry: server records before the domain", OldRegistry, "whois.markmonitor.com"},
        {"Street1 trap alone",
         "Domain Name: x.com\nRegistrant Street1:Whois Server:whois.iana.org\n", "(none)"},
        {"whois server before any Domain Name", "   Whois Server: whois.enom.com\n", "(none)"},
        {"no reply at all", "", "(none)"},
        {"key compared without case", "REFER: whois.ripe.net\r\n", "whois.ripe.net"},
        {"keys in small letters", "domain name: x.com\nwhois server: whois.x.example\n",
         "whois.x.example"},
        {"registrar key in small letters after blanks",
         "\tdomain name: x.com\n \t registrar whois server: whois.r.example\n", "whois.r.example"},
        {"control bytes before the key", "\x01\x1f\r referralserver: whois.ripe.net\n",
         "whois.ripe.net"},
        {"spaces before the colon are trimmed off the key",
         "\tReferralServer                          : whois://whois.lacnic.net\r\n",
         "whois.lacnic.net"},
        {"a longer key is none of ours", "Xrefer: whois.ripe.net\nThe refer: a.example\n",
         "(none)"},
        {"last line without LF", "refer: whois.afrinic.net", "whois.afrinic.net"},
        {"ARIN whois://host:43", "ReferralServer: whois://whois.arin.example:43\n",
         "whois.arin.example"},
        {"dotted address and port", "ReferralServer: 192.0.2.7:4343\n", "192.0.2.7:4343"},
        // The first line of a kind decides, even when its value is no server.
        {"first refer empty", "refer:\nrefer: whois.apnic.net\n", "(none)"},
        {"first registrar server empty",
         "Domain Name: X.COM\nRegistrar WHOIS Server: \nWhois Server: whois.x.example\n", "(none)"},
        {"last ReferralServer invalid",
         "ReferralServer: whois://whois.lacnic.net\nReferralServer: https://rdap.example.net\n",
         "(none)"},
        {"refer wins over the others",
         "Domain Name: X.COM\nWhois Server: b.example\nrefer: a.example\n", "a.example"},
        {"an invalid refer leaves the next rule",
         "refer: see the notes\nDomain Name: X.COM\nWhois Server: b.example\n", "b.example"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(server(core::findReferral(c.reply)), c.expected) << c.name;
        // Line by line as the window feeds it, pieces with their CR.
        core::ReferralScan scan;
        // The <= gives an empty reply one pass and adds a pass after a final LF, so the scan is
        // also fed an empty line. substr accepts a start equal to the size, so that step stays in
        // range.
        for (std::size_t at = 0; at <= c.reply.size();) {
            // find gives npos when no LF is left, and min turns that into the end of the reply.
            // For "refer: whois.afrinic.net", 24 bytes without LF, end is 24, at becomes 25 and
            // the loop stops.
            const std::size_t end = std::min(c.reply.find('\n', at), c.reply.size());
            scan.addLine(std::string_view(c.reply).substr(at, end - at));
            at = end + 1;
        }
        // Asked only after the last line, since a later refer or ReferralServer can still change
        // the answer.
        EXPECT_EQ(server(scan.referral()), c.expected) << c.name << " (line by line)";
    }
}

TEST(ParseReferralValue, OnlyAHostWithAnOptionalPortCounts) {
    // A port must lie in 1 to 65535; both ends are tested, and so are 0 and 65536 just outside. A
    // bad port refuses the whole value instead of falling back to 43. That goes for 000043 too,
    // although it equals 43 as a number.
    const struct {
        const char* value;
        std::string expected;
    } cases[] = {
        {"whois.lacnic.net", "whois.lacnic.net"},
        {"  whois.lacnic.net \r", "whois.lacnic.net"},
        {"whois://whois.lacnic.net", "whois.lacnic.net"},
        {"WHOIS://Whois.Lacnic.Net/", "Whois.Lacnic.Net"},
        {"whois://whois.ripe.net:43", "whois.ripe.net"},
        {"rwhois://rwhois.example.net:4321/auth-area=example.net", "rwhois.example.net:4321"},
        {"whois.example.net:4343/path", "whois.example.net:4343"},
        {"whois-1.nic.xn--p1ai", "whois-1.nic.xn--p1ai"},
        {"192.0.2.7", "192.0.2.7"},
        {"host.example:1", "host.example:1"},
        {"host.example:65535", "host.example:65535"},
        {"host.example:65536", "(none)"},
        {"host.example:0", "(none)"},
        {"host.example:", "(none)"},
        {"host.example:43x", "(none)"},
        {"host.example:-1", "(none)"},
        {"host.example:000043", "(none)"},
        {"http://whois.example.com", "(none)"},
        {"https://rdap.arin.net/registry/ip/200.0.0.0", "(none)"},
        {"whois.example.com (see notes)", "(none)"},
        {"localhost", "(none)"},
        {"", "(none)"},
        {"   ", "(none)"},
        {"whois://", "(none)"},
        {"whois_1.example.com", "(none)"},
        {"wh\xC3\xB6is.example", "(none)"},
        {"a:b:c.example", "(none)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(server(core::parseReferralValue(c.value)), c.expected) << '"' << c.value << '"';
}

TEST(WhoisServer, SameServerIgnoresCaseNotPort) {
    // The extra parentheses are needed because the preprocessor does not see braces as grouping
    // and would split the macro's arguments at the commas inside them.
    EXPECT_EQ((WhoisServer{"Whois.ARIN.net", 43}), (WhoisServer{"whois.arin.net", 43}));
    EXPECT_NE((WhoisServer{"whois.arin.net", 43}), (WhoisServer{"whois.arin.net", 4321}));
    // whois.arin.ne is the beginning of the other name, so a comparison that stopped at the
    // shorter length would take them for equal.
    EXPECT_NE((WhoisServer{"whois.arin.net", 43}), (WhoisServer{"whois.arin.ne", 43}));
    EXPECT_EQ(core::serverText({"rwhois.example.net", 4321}), "rwhois.example.net:4321");
}

} // namespace
