/*
 * Declares the binary contract through which UI Automation reads a text control; nothing here
 * runs. A client gets ranges from ITextProvider, then reads, compares and moves them through
 * ITextRangeProvider, with the enums naming units and range ends. The numeric ids, vtable order
 * and interface ids are shared with UI Automation itself, so a changed value or a reordered method
 * breaks calls without a compile error.
 */
#pragma once
// The Text pattern's provider interfaces of UI Automation, which the
// mingw-w64 headers lack, declared from their documented layout (the order of
// the methods is the vtable's), with the few constants the pane uses, and the
// provider functions of UIAutomationCore.dll the pane loads (the mingw-w64
// header declaring them does not compile as C++).
#include <windows.h>

#include <ole2.h>
#include <uiautomationcore.h>

extern "C" {
// The result is what the window procedure returns for WM_GETOBJECT, and the message's wParam and
// lParam go in unchanged.
LRESULT WINAPI UiaReturnRawElementProvider(HWND hwnd, WPARAM wParam, LPARAM lParam,
                                           IRawElementProviderSimple* provider);
HRESULT WINAPI UiaHostProviderFromHwnd(HWND hwnd, IRawElementProviderSimple** provider);
HRESULT WINAPI UiaRaiseAutomationEvent(IRawElementProviderSimple* provider, EVENTID id);
// Gives the marker object that GetAttributeValue puts in its VARIANT for an attribute the provider
// does not support, which a client tells apart from an empty value.
HRESULT WINAPI UiaGetReservedNotSupportedValue(IUnknown** value);
}

namespace ui::uia {

// Apart from Format, the units run from small to large; UI Automation has a provider that lacks a
// unit use the next larger one it supports.
enum TextUnit : int {
    TextUnit_Character = 0,
    TextUnit_Format = 1,
    TextUnit_Word = 2,
    TextUnit_Line = 3,
    TextUnit_Paragraph = 4,
    TextUnit_Page = 5,
    TextUnit_Document = 6,
};
enum TextPatternRangeEndpoint : int {
    TextPatternRangeEndpoint_Start = 0,
    TextPatternRangeEndpoint_End = 1,
};
enum SupportedTextSelection : int {
    SupportedTextSelection_None = 0,
    SupportedTextSelection_Single = 1,
};
// Passed by value to RangeFromPoint in screen coordinates, so it needs converting before it can
// serve as a client-area POINT.
struct UiaPoint {
    double x;
    double y;
};

constexpr PATTERNID textPatternId = 10014;
constexpr PROPERTYID controlTypePropertyId = 30003;
constexpr PROPERTYID namePropertyId = 30005;
constexpr PROPERTYID hasKeyboardFocusPropertyId = 30008;
constexpr PROPERTYID isKeyboardFocusablePropertyId = 30009;
constexpr PROPERTYID isTextPatternAvailablePropertyId = 30040;
constexpr int documentControlTypeId = 50030;
constexpr EVENTID textSelectionChangedEventId = 20014;
constexpr EVENTID textChangedEventId = 20015;
// Arrives in the lParam of WM_GETOBJECT. As 32 bits it is 0xFFFFFFE7, so compare at that width: a
// 64-bit lParam may not be sign-extended.
constexpr LONG rootObjectId = -25; // UiaRootObjectId
// The cast is needed because the value exceeds a signed 32-bit LONG; its top bit makes FAILED()
// true.
constexpr HRESULT elementNotAvailable = static_cast<HRESULT>(0x80040201);

// ITextProvider's signatures name this type before its definition.
struct ITextRangeProvider;

// IUnknown fills vtable slots 0 to 2, so GetSelection is slot 3; a virtual destructor would shift
// the slots after it.
MIDL_INTERFACE("3589c92c-63f3-4367-99bb-ada653b77cf2")
ITextProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY * *ranges) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVisibleRanges(SAFEARRAY * *ranges) = 0;
    virtual HRESULT STDMETHODCALLTYPE RangeFromChild(IRawElementProviderSimple * child,
                                                     ITextRangeProvider * *range) = 0;
    virtual HRESULT STDMETHODCALLTYPE RangeFromPoint(UiaPoint point,
                                                     ITextRangeProvider * *range) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocumentRange(ITextRangeProvider * *range) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SupportedTextSelection(SupportedTextSelection * kind) = 0;
};

// GetBoundingRectangles returns a flat array of doubles, four for each visible line (left, top,
// width, height), so two lines give eight. A maxLength of -1 in GetText means no limit.
MIDL_INTERFACE("5347ad7b-c355-46f8-aff5-909033582f63")
ITextRangeProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Clone(ITextRangeProvider * *copy) = 0;
    virtual HRESULT STDMETHODCALLTYPE Compare(ITextRangeProvider * range, BOOL * same) = 0;
    virtual HRESULT STDMETHODCALLTYPE CompareEndpoints(
        TextPatternRangeEndpoint endpoint, ITextRangeProvider * target,
        TextPatternRangeEndpoint targetEndpoint, int* order) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(TextUnit unit) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAttribute(TEXTATTRIBUTEID attribute, VARIANT value,
                                                    BOOL backward, ITextRangeProvider * *found) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindText(BSTR text, BOOL backward, BOOL ignoreCase,
                                               ITextRangeProvider * *found) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAttributeValue(TEXTATTRIBUTEID attribute,
                                                        VARIANT * value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY * *rects) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEnclosingElement(IRawElementProviderSimple * *element) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetText(int maxLength, BSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE Move(TextUnit unit, int count, int* moved) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(TextPatternRangeEndpoint endpoint,
                                                         TextUnit unit, int count, int* moved) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveEndpointByRange(
        TextPatternRangeEndpoint endpoint, ITextRangeProvider * target,
        TextPatternRangeEndpoint targetEndpoint) = 0;
    virtual HRESULT STDMETHODCALLTYPE Select() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddToSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFromSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE ScrollIntoView(BOOL alignToTop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChildren(SAFEARRAY * *children) = 0;
};

} // namespace ui::uia

// Lets __uuidof work with GCC, and stands at global scope because it specializes a global
// template. The bytes must match the MIDL_INTERFACE strings above.
__CRT_UUID_DECL(ui::uia::ITextProvider, 0x3589c92c, 0x63f3, 0x4367, 0x99, 0xbb, 0xad, 0xa6, 0x53,
                0xb7, 0x7c, 0xf2)
__CRT_UUID_DECL(ui::uia::ITextRangeProvider, 0x5347ad7b, 0xc355, 0x46f8, 0xaf, 0xf5, 0x90, 0x90,
                0x33, 0x58, 0x2f, 0x63)
