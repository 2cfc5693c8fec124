#pragma once
// Root of the class layer: every component and control is a TObject, so event
// handlers can take a Sender of one type.
namespace ui {

class TObject {
  public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

} // namespace ui
