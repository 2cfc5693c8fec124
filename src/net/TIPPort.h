#pragma once
// TCP client component over Windows Sockets 1.1 (WSOCK32.DLL, loaded on demand).
// Socket events arrive as messages to a hidden window of the component, so every
// notification runs from the message loop, never inside another handler.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "../ui/TObject.h"

namespace net {

// The component's exception: a code and a text; the message is "<code>: <text>".
class EIPPort : public std::runtime_error {
  public:
    EIPPort(int code, const std::string& text);
    int Code() const { return code_; }
    const std::string& Text() const { return text_; }

  private:
    int code_;
    std::string text_;
};

using TConnectEvent =
    std::function<void(ui::TObject* Sender, int StatusCode, const std::string& Description)>;
using TDataInEvent = std::function<void(ui::TObject* Sender, const std::string& Text, bool EOL)>;
using TErrorEvent =
    std::function<void(ui::TObject* Sender, int ErrorCode, const std::string& Description)>;

class TIPPort : public ui::TObject {
  public:
    TIPPort();
    ~TIPPort() override;

    bool WinsockLoaded() const;
    void SetWinsockLoaded(bool value); // may throw EIPPort(0, "Failure to get Winsock functions.")

    std::string RemoteHost() const;               // dotted-decimal, or "" when no address is held
    void SetRemoteHost(const std::string& value); // resolves at once; may throw EIPPort

    int RemotePort() const;
    void SetRemotePort(int value);

    std::string EOL() const;
    void SetEOL(const std::string& value);

    bool Connected() const;
    void SetConnected(bool value); // true starts an asynchronous connect; may throw EIPPort

    void SetDataToSend(const std::string& text); // whole text or EIPPort

    int InBufferSize() const;
    void SetInBufferSize(int value);
    int OutBufferSize() const;
    void SetOutBufferSize(int value);
    int MaxLineLength() const;
    void SetMaxLineLength(int value);
    bool Linger() const;
    void SetLinger(bool value);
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
