#pragma once
// The connection component's exception: a code and a text; the message is
// "<code>: <text>".
#include <stdexcept>
#include <string>

namespace net {

class EIPPort : public std::runtime_error {
  public:
    EIPPort(int code, const std::string& text);
    int Code() const { return code_; }
    const std::string& Text() const { return text_; }

  private:
    int code_;
    std::string text_;
};

} // namespace net
