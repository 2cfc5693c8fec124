#pragma once
// TCP client component over Windows Sockets 1.1 (WSOCK32.DLL, loaded on demand).
// Socket events arrive as messages to a hidden window of the component, so every
// notification runs from the message loop, never inside another handler.
#include <functional>
#include <memory>
#include <string>

#include "net/EIPPort.h"
#include "win/TObject.h"

namespace net {

using TConnectEvent =
    std::function<void(win::TObject* Sender, int StatusCode, const std::string& Description)>;
using TDataInEvent = std::function<void(win::TObject* Sender, const std::string& Text, bool EOL)>;
using TErrorEvent =
    std::function<void(win::TObject* Sender, int ErrorCode, const std::string& Description)>;

class TIPPort : public win::TObject {
  public:
    TIPPort();
    ~TIPPort() override;

    // Only the first assignment of true acts; the library then stays for the component's
    // life. Without the library, or when WSAStartup fails, it stays false quietly and no
    // address is ever held (connecting then says 102).
    bool WinsockLoaded() const;
    void SetWinsockLoaded(bool value); // may throw EIPPort(0, "Failure to get Winsock functions.")

    std::string RemoteHost() const;               // dotted-decimal, or "" when no address is held
    void SetRemoteHost(const std::string& value); // resolves at once; may throw EIPPort

    int RemotePort() const;
    void SetRemotePort(int value);

    std::string EOL() const;
    void SetEOL(const std::string& value);

    bool Connected() const;
    // true starts an asynchronous connect (nothing while one is open); may throw EIPPort.
    // false closes at once, with no notification.
    void SetConnected(bool value);
    // Ends the connection as the server's close would (an orderly close, Linger as set):
    // the part of a line still held comes through OnDataIn first. No OnDisconnected
    // follows, and nothing more of the connection arrives. From inside an OnDataIn the
    // held part is dropped, as the rest of that chunk is.
    void Close();

    // Whole text or EIPPort: not connected is 10057 "[10057] Socket is not connected.";
    // a full send buffer is waited for up to 5 s, then (or on a partial send) 10035.
    void SetDataToSend(const std::string& text);

    // The buffer sizes are kept as properties only; replies are read 512 KB at a time.
    int InBufferSize() const;
    void SetInBufferSize(int value);
    int OutBufferSize() const;
    void SetOutBufferSize(int value);
    int MaxLineLength() const;
    void SetMaxLineLength(int value);
    // Linger true: closing sends what is queued and ends in order; false: aborts (reset).
    bool Linger() const;
    void SetLinger(bool value);
    // KeepAlive is applied (SO_KEEPALIVE) to connections opened after it is set.
    bool KeepAlive() const;
    void SetKeepAlive(bool value);

    TConnectEvent OnConnected;
    TDataInEvent OnDataIn;
    TConnectEvent OnDisconnected;
    TErrorEvent OnError;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace net
