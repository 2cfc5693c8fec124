#pragma once
// An rdap lookup from the query to its last line: the bootstrap file (fetched
// once a run for each kind of query, kept in memory), the server it names,
// the answer as text, and one referral to a domain's registrar. It speaks
// only through its notifications, so the window decides what the lines mean
// for the query box and the history.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/rdap_query.h"
#include "net/THttpsClient.h"

class TRdapLookup : public win::TObject {
  public:
    TRdapLookup();

    std::function<void(win::TObject* Sender, const std::string& Line)> OnLine;
    // Before a registrar's lines: the URL the registry's answer links to.
    std::function<void(win::TObject* Sender, const std::string& Url)> OnReferral;
    // The lookup is over. Answered: a server's answer was shown (it ends as a
    // whois lookup does); otherwise it failed before one.
    std::function<void(win::TObject* Sender, bool Answered)> OnEnd;

    // Starts a lookup of the query box's text; false when the text is no
    // query (its error line given) and nothing was sent. `follow`: the
    // registrar's record is asked too.
    bool Start(const std::string& boxText, bool follow);
    // Ends the lookup running; nothing more is notified of it.
    void Cancel();
    bool Busy() const;

    static constexpr int MaxRequests = 5;

  private:
    enum class Stage { Idle, Bootstrap, Registry, Referral };
    void ask();
    void request(const std::string& url);
    void get(const std::string& url);
    void response(const net::THttpResponse& r);
    void failure(const std::string& description);
    void bootstrapArrived(const net::THttpResponse& r);
    void answerArrived(const net::THttpResponse& r);
    void line(const std::string& text);
    void end(bool answered);

    net::THttpsClient client_;
    std::map<core::rdap::Kind, core::rdap::Bootstrap> bootstraps_; // for the run
    Stage stage_ = Stage::Idle;
    core::rdap::Query query_;
    std::string display_; // the query as typed, for the lines
    std::set<std::string> asked_;
    bool follow_ = true;
};
