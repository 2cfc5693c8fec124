#pragma once
// Root of the class layer and the connection component: every component and
// control is a TObject, so event handlers can take a Sender of one type.
namespace win {

class TObject {
  public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

} // namespace win
