/*
 * Loads WSOCK32.DLL, fills its function table and starts Winsock 1.1; the destructor ends what was
 * started.
 */
#include "net/WinsockApi.h"

#include "net/EIPPort.h"

namespace net {

std::unique_ptr<WinsockLibrary> WinsockLibrary::load() {
    win::Module module = win::loadSystemLibrary("WSOCK32.DLL");
    if (!module) return nullptr;
    std::unique_ptr<WinsockLibrary> library(new WinsockLibrary(std::move(module)));
    if (library->api_.resolve(library->module_.get()))
        throw EIPPort(0, "Failure to get Winsock functions.");
    WSADATA data;
    if (library->api_.WSAStartup(MAKEWORD(1, 1), &data) != 0) return nullptr;
    // Set only once WSAStartup succeeds, so an earlier exit never calls WSACleanup.
    library->started_ = true;
    return library;
}

WinsockLibrary::~WinsockLibrary() {
    if (started_) api_.WSACleanup();
}

} // namespace net
