#include "net/WinsockApi.h"

#include "net/TIPPort.h"
#include "ui/SystemLibraries.h"

namespace net {
namespace {

// FARPROC to the exact type; the detour through void(*)() is the generic function
// pointer type, which keeps -Wcast-function-type quiet on purpose.
template <class F> bool resolve(HMODULE module, const char* name, F& out) {
    FARPROC proc = GetProcAddress(module, name);
    out = reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc));
    return proc != nullptr;
}

bool resolveAll(HMODULE module, WinsockApi& api) {
    bool ok = true;
    ok &= resolve(module, "WSAStartup", api.WSAStartup);
    ok &= resolve(module, "WSACleanup", api.WSACleanup);
    ok &= resolve(module, "WSAGetLastError", api.WSAGetLastError);
    ok &= resolve(module, "WSAAsyncSelect", api.WSAAsyncSelect);
    ok &= resolve(module, "socket", api.socket);
    ok &= resolve(module, "connect", api.connect);
    ok &= resolve(module, "closesocket", api.closesocket);
    ok &= resolve(module, "recv", api.recv);
    ok &= resolve(module, "send", api.send);
    ok &= resolve(module, "select", api.select);
    ok &= resolve(module, "setsockopt", api.setsockopt);
    ok &= resolve(module, "getpeername", api.getpeername);
    ok &= resolve(module, "inet_addr", api.inet_addr);
    ok &= resolve(module, "gethostbyname", api.gethostbyname);
    return ok;
}

} // namespace

std::unique_ptr<WinsockLibrary> WinsockLibrary::load() {
    HMODULE module = ui::LoadSystemLibrary("WSOCK32.DLL");
    if (!module) return nullptr;
    std::unique_ptr<WinsockLibrary> library(new WinsockLibrary(module));
    if (!resolveAll(module, library->api_)) throw EIPPort(0, "Failure to get Winsock functions.");
    WSADATA data;
    if (library->api_.WSAStartup(MAKEWORD(1, 1), &data) != 0) return nullptr;
    library->started_ = true;
    return library;
}

WinsockLibrary::~WinsockLibrary() {
    if (started_) api_.WSACleanup();
    FreeLibrary(module_);
}

} // namespace net
