#pragma once
// One HTTPS GET at a time over WinHTTP, asynchronous: WinHTTP's callbacks on
// its own threads only post messages to a hidden window, and every step and
// every notification runs on the thread that made the client. Certificates are
// always checked; redirects are followed here (https only, at most 5); an
// answer is read whole, up to 16 MiB. The system's proxy settings apply.
#include <functional>
#include <memory>
#include <string>

#include "win/TObject.h"

namespace net {

struct THttpResponse {
    int StatusCode = 0;
    std::string StatusText; // the reason phrase; empty over HTTP/2
    std::string Body;
    std::string Url; // the URL that answered, after redirects
};

class THttpsClient : public win::TObject {
  public:
    THttpsClient();
    ~THttpsClient() override;

    // An answer of any status.
    std::function<void(win::TObject* Sender, const THttpResponse& Response)> OnResponse;
    // No answer: the transport's error, a refused redirect, an answer too large.
    std::function<void(win::TObject* Sender, const std::string& Description)> OnFailure;

    // Starts a GET; one of the two notifications follows, later, from the
    // message loop. Throws std::runtime_error when WinHTTP cannot be loaded or
    // the URL is not https; a request still running is cancelled first.
    void Get(const std::string& url);
    // Ends the request running, if any; nothing more is notified of it.
    void Cancel();
    bool Busy() const;

    static constexpr int MaxRedirects = 5;

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace net
