/*
 * Fetches an https URL with asynchronous WinHTTP and reports the result through OnResponse or
 * OnFailure on the thread that owns a hidden window. WinHTTP's callbacks only post events to that
 * window, so the client's state is touched on one thread and needs no lock, but the thread must
 * run a message loop. Each event starts the next step: send, receive headers, then query and read
 * in turn until no data is left. A redirect drops the current request and starts another under the
 * same Get. Abandoned requests live on until their closing notification is handled.
 */
#include "net/THttpsClient.h"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/http_errors.h"
#include "core/https_url.h"
#include "net/WinHttpApi.h"
#include "win/Window.h"

namespace net {

const WinHttpApi& winHttp() {
    // The table is loaded on first use and shared from then on; if loading throws, the next call
    // tries again.
    static const WinHttpApi api = win::loadTable<WinHttpApi>("winhttp.dll");
    return api;
}

namespace {

// lParam: an Event the window takes over.
constexpr UINT HttpMessage = WM_APP + 0x102;
// wParam: the request's generation, lParam: a std::string* error text.
constexpr UINT HttpFailMessage = WM_APP + 0x103;
constexpr const char* className = "MorvaneHttpsWindow";
constexpr DWORD ReadChunk = 64 * 1024;
// Bounds the body twice: against the announced length when the headers come, and against the bytes
// really received as they are added.
constexpr std::size_t MaxBody = 16u * 1024 * 1024;

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    // The first call only measures. Because the length is passed explicitly, the count includes no
    // terminator and the string gets exactly n units.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

// One request, from WinHttpOpenRequest to its HANDLE_CLOSING notification, which
// frees it on the window's thread: WinHTTP may still write into its buffer or
// call back with it until then.
struct Request {
    HWND window = nullptr;
    HINTERNET connect = nullptr;
    HINTERNET request = nullptr;
    std::string url;
    std::vector<char> buffer;
    THttpResponse response;
    // Kept from SECURE_FAILURE so that the REQUEST_ERROR that ends the request can be explained by
    // the certificate problem.
    DWORD certificateFlags = 0;
};

// One notification on its way from a WinHTTP thread to the window. It does not own the request,
// which its own closing event frees.
struct Event {
    Request* request;
    DWORD status;
    // Depends on status: bytes available or read, certificate flags, or an error code; 0 for the
    // others.
    DWORD value;
};

// On WinHTTP's threads: copies what the window needs and posts it, nothing more.
void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
    auto* request = reinterpret_cast<Request*>(context);
    if (!request) return; // the session's and connections' own notifications
    DWORD value = 0;
    switch (status) {
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
    case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE:
        // The data behind info is valid only during the callback, so the number is copied out now.
        value = info ? *static_cast<const DWORD*>(info) : 0;
        break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
        // For this status info is the read buffer itself, and the byte count comes in length.
        value = length;
        break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        value = info ? static_cast<const WINHTTP_ASYNC_RESULT*>(info)->dwError : 0;
        break;
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
        break;
    default:
        return;
    }
    // An exception must not unwind into WinHTTP, hence nothrow. Once posted, the event belongs to
    // the window.
    auto* event = new (std::nothrow) Event{request, status, value};
    if (event && !PostMessageA(request->window, HttpMessage, 0, reinterpret_cast<LPARAM>(event)))
        delete event;
}

// Other 3xx answers, such as 304, are handed to the caller as ordinary responses.
bool isRedirect(DWORD status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

class THttpsClient::Impl : public win::Window {
  public:
    explicit Impl(THttpsClient& owner) : owner_(owner) {
        RegisterOwnClass({className, 0, nullptr, nullptr});
        if (!CreateOwnWindow(0, className, "", 0, RECT{}, HWND_MESSAGE, 0))
            throw std::runtime_error("Cannot create the HTTPS window.");
    }
    // Requests go before the session they were opened from. An api_ still null is not touched, as
    // there is then neither a request nor a session.
    ~Impl() override {
        abandon();
        if (session_) api_->WinHttpCloseHandle(session_);
    }

    // The previous request is dropped first, even if the new URL is then refused. A bad URL or a
    // session that cannot start throws from here; later failures arrive through OnFailure.
    void get(const std::string& url) {
        cancel();
        if (!core::parseHttpsUrl(url)) throw std::runtime_error("Not an https URL: " + url);
        openSession();
        redirects_ = 0;
        pending_ = true;
        start(url);
    }
    // Calls neither handler. The new generation also makes a failure message that is already
    // posted stale.
    void cancel() {
        abandon();
        pending_ = false;
        ++generation_;
    }
    bool busy() const { return pending_; }

  protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == HttpMessage) {
            // Takes ownership at once, so the event is freed even if a handler called from handle
            // throws.
            std::unique_ptr<Event> event(reinterpret_cast<Event*>(lParam));
            handle(*event);
            return 0;
        }
        if (msg == HttpFailMessage) {
            std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lParam));
            // A text posted for an earlier start, or before a cancel, no longer matches and is
            // only freed.
            if (wParam == generation_ && pending_) fail(*text);
            return 0;
        }
        return DefaultProc(msg, wParam, lParam);
    }

  private:
    // The session is opened at the first request and kept for later ones.
    void openSession() {
        if (session_) return;
        api_ = &winHttp();
        // Windows 8.1 on: the system's proxy settings, detection and scripts included.
        session_ =
            api_->WinHttpOpen(L"Morvane/1.0", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                              WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
        if (!session_) session_ = openWithUserProxy();
        if (!session_)
            throw std::runtime_error("Cannot start WinHTTP (" + std::to_string(GetLastError()) +
                                     ")");
        // Systems before Windows 10 offer only TLS 1.0 unless asked; TLS 1.3 is
        // not known to all that have 1.2.
        DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | 0x00002000 /* TLS 1.3 */;
        if (!api_->WinHttpSetOption(session_, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                                    sizeof protocols)) {
            // An unknown bit makes the whole option fail, so the second try asks for TLS 1.2
            // alone.
            protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
            api_->WinHttpSetOption(session_, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                                   sizeof protocols);
        }
        // Set before any connection is opened, because handles inherit the callback from their
        // parent when they are created. The HANDLES flag brings HANDLE_CLOSING, without which no
        // request would be freed.
        api_->WinHttpSetStatusCallback(session_, onStatus,
                                       WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS |
                                           WINHTTP_CALLBACK_FLAG_SECURE_FAILURE |
                                           WINHTTP_CALLBACK_FLAG_HANDLES,
                                       0);
    }

    // Older systems: the user's proxy as Internet Options set it, else WinHTTP's
    // own setting (netsh winhttp). A proxy script is not run there.
    HINTERNET openWithUserProxy() {
        WINHTTP_CURRENT_USER_IE_PROXY_CONFIG ie{};
        HINTERNET session = nullptr;
        if (api_->WinHttpGetIEProxyConfigForCurrentUser(&ie) && ie.lpszProxy)
            session =
                api_->WinHttpOpen(L"Morvane/1.0", WINHTTP_ACCESS_TYPE_NAMED_PROXY, ie.lpszProxy,
                                  ie.lpszProxyBypass ? ie.lpszProxyBypass : WINHTTP_NO_PROXY_BYPASS,
                                  WINHTTP_FLAG_ASYNC);
        // These strings are the caller's to free, whether or not they were used. The zeroed struct
        // leaves them null if the query failed.
        for (LPWSTR s : {ie.lpszAutoConfigUrl, ie.lpszProxy, ie.lpszProxyBypass})
            if (s) GlobalFree(s);
        if (!session)
            session = api_->WinHttpOpen(L"Morvane/1.0", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                        WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                                        WINHTTP_FLAG_ASYNC);
        return session;
    }

    // Opens one hop, either the first URL or a redirect target. Errors found here go through
    // failLater, and until release the unique_ptr frees the request on an early return.
    void start(const std::string& url) {
        ++generation_;
        const auto parts = core::parseHttpsUrl(url);
        if (!parts) return failLater("the URL is not valid: " + url);
        auto request = std::make_unique<Request>();
        request->window = Handle();
        request->url = url;
        request->buffer.resize(ReadChunk);
        HINTERNET connect = api_->WinHttpConnect(session_, wide(parts->host).c_str(),
                                                 static_cast<INTERNET_PORT>(parts->port), 0);
        if (!connect) return failLater(core::httpErrorText(GetLastError(), 0));
        static LPCWSTR accept[] = {L"application/rdap+json", L"application/json", nullptr};
        HINTERNET handle =
            api_->WinHttpOpenRequest(connect, L"GET", wide(parts->path).c_str(), nullptr,
                                     WINHTTP_NO_REFERER, accept, WINHTTP_FLAG_SECURE);
        if (!handle) {
            const DWORD error = GetLastError();
            api_->WinHttpCloseHandle(connect);
            return failLater(core::httpErrorText(error, 0));
        }
        // From here the request is freed by its HANDLE_CLOSING notification.
        Request* r = request.release();
        r->connect = connect;
        r->request = handle;
        current_ = r;
        auto context = reinterpret_cast<DWORD_PTR>(r);
        // Set before sending so that even a request whose send fails carries its pointer into
        // HANDLE_CLOSING. With a context of 0 onStatus would ignore that notification and the
        // request would stay allocated.
        api_->WinHttpSetOption(handle, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
        // Redirects are ours to follow: https only, and counted.
        DWORD disable = WINHTTP_DISABLE_REDIRECTS;
        api_->WinHttpSetOption(handle, WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof disable);
        if (!api_->WinHttpSendRequest(handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                      WINHTTP_NO_REQUEST_DATA, 0, 0, context)) {
            // Read before abandon, since closing handles may change the last error.
            const DWORD error = GetLastError();
            abandon();
            failLater(core::httpErrorText(error, 0));
        }
    }

    // A failure found while starting is told from the message loop too, so the
    // caller of Get never hears of its request before Get has returned.
    void failLater(const std::string& text) {
        auto* copy = new std::string(text);
        // Carries the current generation, so a cancel or a new start before delivery silences it.
        if (!PostMessageA(Handle(), HttpFailMessage, generation_, reinterpret_cast<LPARAM>(copy)))
            delete copy;
    }

    void handle(const Event& e) {
        Request* r = e.request;
        // Comes before the stale check below: an abandoned request is no longer current_, yet must
        // still be deleted here.
        if (e.status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
            if (r == current_) current_ = nullptr;
            delete r;
            return;
        }
        if (r != current_) return; // cancelled or replaced: its news is stale
        switch (e.status) {
        case WINHTTP_CALLBACK_STATUS_SECURE_FAILURE:
            r->certificateFlags = e.value;
            break;
        case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
            if (!api_->WinHttpReceiveResponse(r->request, nullptr)) failWithLastError();
            break;
        case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
            headersArrived(*r);
            break;
        case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
            // Zero bytes available marks the end of the body.
            if (e.value == 0) return finish();
            // A read never exceeds the buffer. With 100000 bytes available, 65536 are read now and
            // the next query reports what is left.
            if (!api_->WinHttpReadData(r->request, r->buffer.data(),
                                       e.value < ReadChunk ? e.value : ReadChunk, nullptr))
                failWithLastError();
            break;
        case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
            if (e.value == 0) return finish();
            // Tested before appending, so Body never grows past the cap, even when no length was
            // announced.
            if (r->response.Body.size() + e.value > MaxBody)
                return fail("the answer is larger than 16 MiB");
            r->response.Body.append(r->buffer.data(), e.value);
            if (!api_->WinHttpQueryDataAvailable(r->request, nullptr)) failWithLastError();
            break;
        case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
            fail(core::httpErrorText(e.value, r->certificateFlags));
            break;
        }
    }

    // Returns the header as UTF-8, or an empty string if it is absent. Sizes are in bytes: for a
    // 10-character value the first call asks for 22 with the terminator, and the second reports 20
    // without it, which gives 10 characters again.
    std::string header(Request& r, DWORD which) {
        DWORD size = 0;
        api_->WinHttpQueryHeaders(r.request, which, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                                  WINHTTP_NO_HEADER_INDEX);
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        if (!api_->WinHttpQueryHeaders(r.request, which, WINHTTP_HEADER_NAME_BY_INDEX, text.data(),
                                       &size, WINHTTP_NO_HEADER_INDEX))
            return {};
        text.resize(size / sizeof(wchar_t));
        return narrow(text);
    }

    void headersArrived(Request& r) {
        DWORD status = 0, size = sizeof status;
        api_->WinHttpQueryHeaders(r.request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                  WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                                  WINHTTP_NO_HEADER_INDEX);
        // A redirect status without a Location falls through and is delivered as a normal
        // response.
        if (isRedirect(status)) {
            const std::string location = header(r, WINHTTP_QUERY_LOCATION);
            if (!location.empty()) return redirect(r, location);
        }
        // A length announced over the cap ends the request before its body comes.
        const std::string length = header(r, WINHTTP_QUERY_CONTENT_LENGTH);
        std::uint64_t announced = 0;
        // Stops adding digits once past the cap, so a very long number cannot overflow:
        // 99999999999 stops at 99999999, already above 16777216. A missing header leaves 0 and
        // passes.
        for (char c : length)
            if (c >= '0' && c <= '9' && announced <= MaxBody)
                announced = announced * 10 + (c - '0');
        if (announced > MaxBody) return fail("the answer is larger than 16 MiB");
        r.response.StatusCode = static_cast<int>(status);
        r.response.StatusText = header(r, WINHTTP_QUERY_STATUS_TEXT);
        r.response.Url = r.url;
        if (!api_->WinHttpQueryDataAvailable(r.request, nullptr)) failWithLastError();
    }

    void redirect(Request& r, const std::string& location) {
        const std::string next = core::resolveUrl(r.url, location);
        if (!core::isHttps(next))
            return fail("the server redirected to a URL that is not https: " + next);
        // Counted before the test, so MaxRedirects hops are followed and the next one fails.
        if (++redirects_ > MaxRedirects)
            return fail("more than " + std::to_string(MaxRedirects) + " redirects");
        // start overwrites current_ without closing it, so the old handles must be closed first.
        abandon();
        start(next);
    }

    void finish() {
        // Moved out first, because abandon clears current_. The local copy also stays intact if
        // the handler calls Get again.
        THttpResponse response = std::move(current_->response);
        abandon();
        pending_ = false;
        if (owner_.OnResponse) owner_.OnResponse(&owner_, response);
    }

    // The state is settled before the handler runs, so inside it Busy is false and a new Get may
    // be started. Callers must not touch the request afterwards.
    void fail(const std::string& text) {
        abandon();
        pending_ = false;
        if (owner_.OnFailure) owner_.OnFailure(&owner_, text);
    }

    void failWithLastError() { fail(core::httpErrorText(GetLastError(), 0)); }

    // Closes the current request's handles; what WinHTTP still reports of it is
    // dropped, and its HANDLE_CLOSING frees it.
    void abandon() {
        Request* r = current_;
        // Cleared before the handles close, so whatever is still queued for this request counts as
        // stale in handle.
        current_ = nullptr;
        if (!r) return;
        api_->WinHttpCloseHandle(r->request);
        api_->WinHttpCloseHandle(r->connect);
    }

    THttpsClient& owner_;
    const WinHttpApi* api_ = nullptr;
    HINTERNET session_ = nullptr;
    // The request whose events count, or null. Abandoned ones may still be waiting for their
    // closing event.
    Request* current_ = nullptr;
    // Raised by each start and cancel; compared only with posted failure texts.
    WPARAM generation_ = 0;
    int redirects_ = 0;
    // True from Get to the final result, across redirects and while a posted failure is still on
    // its way.
    bool pending_ = false;
};

THttpsClient::THttpsClient() : impl_(std::make_unique<Impl>(*this)) {}
// Defaulted here because Impl must be a complete type where it is destroyed.
THttpsClient::~THttpsClient() = default;

void THttpsClient::Get(const std::string& url) {
    impl_->get(url);
}
void THttpsClient::Cancel() {
    impl_->cancel();
}
bool THttpsClient::Busy() const {
    return impl_->busy();
}

} // namespace net
