#include "net/TIPPort.h"

#include <cstdio>
#include <cstring>

#include "net/IPPortImpl.h"

namespace net {

TIPPort::Impl::Impl(TIPPort& owner)
    : owner(owner), window([this](WPARAM s, LPARAM e) { onSocketMessage(s, e); }) {}

TIPPort::TIPPort() : impl_(std::make_unique<Impl>(*this)) {}

TIPPort::~TIPPort() {
    impl_->close();
}

bool TIPPort::WinsockLoaded() const {
    return impl_->library != nullptr;
}

// Only the first assignment of true does anything: the library then stays for the
// component's life, or stays absent if it could not be started.
void TIPPort::SetWinsockLoaded(bool value) {
    if (!value || impl_->loadAttempted) return;
    // A library lacking a function throws here every time, so each lookup reports
    // it the same way; one that cannot be loaded or started is not tried again.
    impl_->library = WinsockLibrary::load();
    impl_->loadAttempted = true;
}

std::string TIPPort::RemoteHost() const {
    if (impl_->address == 0) return "";
    unsigned char b[4];
    std::memcpy(b, &impl_->address, 4);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

void TIPPort::SetRemoteHost(const std::string& value) {
    impl_->address = 0;
    if (!impl_->library || value.empty()) return;
    const WinsockApi& api = impl_->library->api();
    u_long address = api.inet_addr(value.c_str());
    if (address == INADDR_NONE) {
        const hostent* host = api.gethostbyname(value.c_str());
        if (!host) impl_->throwLastError();
        address = 0;
        if (host->h_addrtype == AF_INET && host->h_length == 4 && host->h_addr_list[0])
            std::memcpy(&address, host->h_addr_list[0], 4);
    }
    impl_->address = address;
}

int TIPPort::RemotePort() const {
    return impl_->port;
}
void TIPPort::SetRemotePort(int value) {
    impl_->port = value;
}

std::string TIPPort::EOL() const {
    return impl_->eol;
}
void TIPPort::SetEOL(const std::string& value) {
    impl_->eol = value;
}

bool TIPPort::Connected() const {
    return impl_->socket.valid();
}

void TIPPort::SetConnected(bool value) {
    if (value)
        impl_->open();
    else
        impl_->close();
}

void TIPPort::Close() {
    impl_->closeFlushed();
}

void TIPPort::SetDataToSend(const std::string& text) {
    impl_->send(text);
}

int TIPPort::InBufferSize() const {
    return impl_->inBufferSize;
}
void TIPPort::SetInBufferSize(int value) {
    impl_->inBufferSize = value;
}
int TIPPort::OutBufferSize() const {
    return impl_->outBufferSize;
}
void TIPPort::SetOutBufferSize(int value) {
    impl_->outBufferSize = value;
}
int TIPPort::MaxLineLength() const {
    return impl_->maxLineLength;
}
void TIPPort::SetMaxLineLength(int value) {
    impl_->maxLineLength = value;
}
bool TIPPort::Linger() const {
    return impl_->linger;
}
void TIPPort::SetLinger(bool value) {
    impl_->linger = value;
}
bool TIPPort::KeepAlive() const {
    return impl_->keepAlive;
}
void TIPPort::SetKeepAlive(bool value) {
    impl_->keepAlive = value;
}

} // namespace net
