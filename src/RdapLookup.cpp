/*
 * Runs a lookup as a chain of steps driven by stage_ and the client's callbacks. Start classifies
 * the text, then either fetches a bootstrap file or goes straight to ask, which turns the query
 * into a server URL. Replies are told apart by stage_ alone, so it is set before each request goes
 * out. A lookup that has begun closes through end, unless Cancel drops it silently.
 */
#include "RdapLookup.h"

#include <stdexcept>

#include "core/rdap_text.h"
#include "core/text.h"
#include "win/Idn.h"

namespace {
const char* const BootstrapBase = "https://data.iana.org/rdap/";

bool hasNonAscii(const std::string& text) {
    // Plain char may be signed: without the cast, byte 0xC3 would compare as -61 and never count
    // as non-ASCII.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}
} // namespace

TRdapLookup::TRdapLookup() {
    client_.OnResponse = [this](win::TObject*, const net::THttpResponse& r) { response(r); };
    client_.OnFailure = [this](win::TObject*, const std::string& d) { failure(d); };
}

bool TRdapLookup::Busy() const {
    return stage_ != Stage::Idle;
}

void TRdapLookup::Cancel() {
    client_.Cancel();
    stage_ = Stage::Idle;
}

bool TRdapLookup::Start(const std::string& boxText, bool follow) {
    // Dropping the running lookup first also leaves the stage Idle, so the early returns below
    // need no clean-up. They report through the return value and do not call OnEnd.
    Cancel();
    display_ = boxText;
    follow_ = follow;
    std::string name = core::trimControl(boxText);
    // Addresses and AS numbers are ASCII: anything beyond it is a name's U-label.
    if (hasNonAscii(name)) {
        const auto ascii = win::idnToAscii(name);
        if (!ascii) {
            line("Error:  " + core::trimControl(boxText) +
                 " cannot be converted to an international domain name.");
            return false;
        }
        name = *ascii;
    }
    query_ = core::rdap::classify(name);
    if (query_.kind == core::rdap::Kind::invalid) {
        line("Error:  For rdap, enter an IP address (with an optional /prefix), an AS number or a "
             "domain name.");
        return false;
    }
    asked_.clear();
    line("Looking up host information.");
    // The bootstrap of a kind outlives the lookup: a second query of the same kind goes straight
    // to its server.
    if (bootstraps_.count(query_.kind)) {
        ask();
    } else {
        // Set before get, which can fail at once and end the lookup; set afterwards, it would
        // leave Busy true for good. In that case Start still returns true, with OnEnd already
        // called.
        stage_ = Stage::Bootstrap;
        get(BootstrapBase + std::string(core::rdap::bootstrapFile(query_.kind)));
    }
    return true;
}

void TRdapLookup::ask() {
    const std::string base = bootstraps_.at(query_.kind).baseUrl(query_);
    if (base.empty()) {
        line("No RDAP service is known for " + core::trimControl(display_) + ".");
        return end(false);
    }
    stage_ = Stage::Registry;
    request(base + query_.path);
}

void TRdapLookup::request(const std::string& url) {
    // Recorded before sending, so a registry answer that links to its own URL is not followed.
    asked_.insert(url);
    if (stage_ == Stage::Registry) line("Connecting to " + url + "...");
    get(url);
}

void TRdapLookup::get(const std::string& url) {
    try {
        client_.Get(url);
    } catch (const std::runtime_error& e) { // no WinHTTP here, or a URL it cannot ask
        // A request that cannot even be sent ends the same way as one that fails later.
        failure(e.what());
    }
}

void TRdapLookup::response(const net::THttpResponse& r) {
    if (stage_ == Stage::Bootstrap) return bootstrapArrived(r);
    answerArrived(r);
}

void TRdapLookup::bootstrapArrived(const net::THttpResponse& r) {
    std::string error;
    if (r.StatusCode != 200) {
        for (const std::string& l : core::rdap::errorLines(r.StatusCode, r.StatusText, r.Body))
            line(l);
        line("RDAP error: the bootstrap file " + r.Url + " could not be read.");
        return end(false);
    }
    auto bootstrap = core::rdap::Bootstrap::parse(query_.kind, r.Body, error);
    if (!bootstrap) {
        line("RDAP error: the bootstrap file " + r.Url + ": " + error + ".");
        return end(false);
    }
    // Kept only once parsed, so a bad reply is fetched again next time. It must be stored before
    // ask, whose at() throws for a missing kind.
    bootstraps_.emplace(query_.kind, std::move(*bootstrap));
    ask();
}

void TRdapLookup::answerArrived(const net::THttpResponse& r) {
    if (stage_ == Stage::Registry) {
        line("Looking up: " + display_);
        line(" ");
    }
    if (r.StatusCode != 200) {
        for (const std::string& l : core::rdap::errorLines(r.StatusCode, r.StatusText, r.Body))
            line(l);
        // An error status is still a server's reply, so the lookup counts as answered.
        return end(true);
    }
    const core::rdap::Answer answer = core::rdap::renderAnswer(r.Body);
    if (!answer.error.empty()) {
        line("RDAP error: " + answer.error + ".");
        return end(true);
    }
    for (const std::string& l : answer.lines)
        line(l);
    // One referral, to the registrar's record of a domain, never back to a
    // server already asked.
    const std::string& next = answer.relatedUrl;
    // An answer that arrives in the Referral stage fails the first test, which stops the chain
    // after one hop.
    if (stage_ == Stage::Registry && follow_ && !next.empty() && !asked_.count(next) &&
        static_cast<int>(asked_.size()) < MaxRequests) {
        // Changed before the request, so a failure from here on ends as answered.
        stage_ = Stage::Referral;
        if (OnReferral) OnReferral(this, next);
        return request(next);
    }
    end(true);
}

void TRdapLookup::failure(const std::string& description) {
    line("RDAP error: " + description + ".");
    // After the registry's answer the lookup still ends as answered.
    end(stage_ == Stage::Referral);
}

void TRdapLookup::line(const std::string& text) {
    if (OnLine) OnLine(this, text);
}

void TRdapLookup::end(bool answered) {
    // Idle before the notification, so a handler sees Busy false and can start a new lookup
    // without its stage being overwritten here.
    stage_ = Stage::Idle;
    if (OnEnd) OnEnd(this, answered);
}
