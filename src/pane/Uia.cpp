// The output pane's UI Automation provider and its Text pattern. A range is
// two positions (line, byte column at a character boundary); walking it by
// units is core::pane::Units, reading it decodes only the lines it covers.
#include "pane/Uia.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/pane_units.h"
#include "pane/UiaTextProvider.h"
#include "pane/ViewImpl.h"
#include "win/SystemLibrary.h"

namespace ui::memo {
namespace {

using core::pane::Pos;
using core::pane::Unit;
using namespace ui::uia;

// Names fetched at run time from uiautomationcore.dll. Each becomes a member of the table and is
// called through it, as in libs_.uia.UiaHostProviderFromHwnd, so a new call needs its name added
// here first.
#define UIA_FUNCTIONS(X)                                                                           \
    X(UiaReturnRawElementProvider)                                                                 \
    X(UiaHostProviderFromHwnd) X(UiaRaiseAutomationEvent) X(UiaGetReservedNotSupportedValue)
WIN_FUNCTION_TABLE(UiaFunctions, UIA_FUNCTIONS);
// The same for oleaut32.dll: the strings and arrays handed to clients are made with these, so the
// client can free them with the usual OLE calls.
#define UIA_OLEAUT_FUNCTIONS(X)                                                                    \
    X(SysAllocStringLen) X(SafeArrayCreateVector) X(SafeArrayPutElement) X(SafeArrayDestroy)
WIN_FUNCTION_TABLE(UiaOleautFunctions, UIA_OLEAUT_FUNCTIONS);

// Both tables are loaded together, so code holding a Libraries may call anything in either without
// testing for a missing function.
struct Libraries {
    UiaFunctions uia;
    UiaOleautFunctions oleaut;
};

// Loads the tables at the first call and keeps the outcome for the life of the process, failure
// included: after one failed load every later call returns null without trying again. The pointer
// stays valid because it points into a static, which is why providers may keep a reference to it.
const Libraries* libraries() {
    static const std::optional<Libraries> loaded = []() -> std::optional<Libraries> {
        if (!startCom()) return std::nullopt;
        try {
            return Libraries{win::loadTable<UiaFunctions>("uiautomationcore.dll"),
                             win::loadTable<UiaOleautFunctions>("oleaut32.dll")};
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }();
    return loaded ? &*loaded : nullptr;
}

// Units the pane has no notion of read as the next larger one it has: its
// lines are its paragraphs, and a format run is the word.
Unit unitOf(TextUnit u) {
    // Callers hand the result to Units, so only the four pane units ever reach it.
    switch (u) {
    case TextUnit_Character:
        return Unit::character;
    case TextUnit_Format:
    case TextUnit_Word:
        return Unit::word;
    case TextUnit_Line:
    case TextUnit_Paragraph:
        return Unit::line;
    // Pages and the document itself, along with any value not listed, are taken as the whole text.
    default:
        return Unit::document;
    }
}

constexpr wchar_t paneName[] = L"Output";

// Answered only by this pane's own ranges, so a range handed back can be told
// from anyone else's before it is read.
const IID ownRangeId = {
    0x57a2d328, 0x6c17, 0x40cd, {0xbd, 0xbb, 0xe4, 0x4a, 0x23, 0xbe, 0x7d, 0x54}};

} // namespace

class UiaRange;

// The pane's element and its Text pattern in one COM object. A client may hold it longer than the
// pane exists, so it only borrows source_, and detach() sets that to null. Methods that read the
// pane test source_ first and answer elementNotAvailable once it is gone.
class UiaPane final : public IRawElementProviderSimple, public ITextProvider {
  public:
    UiaPane(UiaSource& source, const Libraries& libs) : source_(&source), libs_(libs) {}

    // Called by the host before it drops its own reference. From then on the object is a shell
    // that lives until the last client or range releases it.
    void detach() { source_ = nullptr; }
    UiaSource* source() const { return source_; }
    const Libraries& libs() const { return libs_; }

    // A position kept inside the text (the pane may have been cleared since).
    Pos clamp(Pos p) const {
        const core::LineStore& lines = source_->shownLines();
        if (lines.count() == 0) return {};
        p.line = std::min(p.line, lines.count() - 1);
        p.column = std::min(p.column, lines.line(p.line).size());
        return p;
    }
    // The length is passed along, so a NUL inside the text does not cut the string short. The
    // caller owns the result.
    HRESULT bstr(const std::wstring& s, BSTR* out) const {
        *out = libs_.oleaut.SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    // On success the caller owns the one reference the new range starts with.
    HRESULT newRange(Pos start, Pos end, ITextRangeProvider** out);
    // Builds the array of ranges that the pattern's methods return; an empty list gives an empty
    // array, not null.
    HRESULT rangeArray(std::initializer_list<std::pair<Pos, Pos>> ranges, SAFEARRAY** out);

    // ---- IUnknown ----
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Both bases derive from IUnknown, so a plain cast to it would be ambiguous. It is always
        // answered through the same base, since COM compares IUnknown pointers to tell whether two
        // interfaces belong to one object.
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IRawElementProviderSimple))
            *out = static_cast<IRawElementProviderSimple*>(this);
        else if (iid == __uuidof(ITextProvider))
            *out = static_cast<ITextProvider*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // A plain counter, not an interlocked one: it relies on calls being brought to the pane's own
    // thread, as get_ProviderOptions asks.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is copied first because refs_ must not be read once the object has deleted
        // itself.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    // ---- IRawElementProviderSimple ----
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override {
        if (!options) return E_POINTER;
        // Calls come to the pane's own thread, where its lines may be read.
        *options = static_cast<ProviderOptions>(ProviderOptions_ServerSideProvider |
                                                ProviderOptions_UseComThreading);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID id, IUnknown** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!source_) return elementNotAvailable;
        if (id == textPatternId) {
            *out = static_cast<ITextProvider*>(this);
            AddRef();
        }
        // For any other pattern the null pointer with S_OK tells UI Automation that it is not
        // supported; that is not an error.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID id, VARIANT* value) override {
        if (!value) return E_POINTER;
        // VT_EMPTY stands for "no answer here", so it has to be in place before any return that
        // sets no value.
        value->vt = VT_EMPTY;
        if (!source_) return elementNotAvailable;
        switch (id) {
        case controlTypePropertyId:
            value->vt = VT_I4;
            value->lVal = documentControlTypeId;
            return S_OK;
        case namePropertyId:
            value->vt = VT_BSTR;
            return bstr(paneName, &value->bstrVal);
        case isKeyboardFocusablePropertyId:
        case isTextPatternAvailablePropertyId:
            value->vt = VT_BOOL;
            value->boolVal = VARIANT_TRUE;
            return S_OK;
        case hasKeyboardFocusPropertyId:
            value->vt = VT_BOOL;
            // GetFocus knows only the focus of the calling thread, so this answer depends on the
            // call arriving on the pane's thread.
            value->boolVal = GetFocus() == source_->window() ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        default:
            return S_OK; // the host window's provider answers the rest
        }
    }
    HRESULT STDMETHODCALLTYPE
    get_HostRawElementProvider(IRawElementProviderSimple** host) override {
        if (!host) return E_POINTER;
        *host = nullptr;
        if (!source_) return elementNotAvailable;
        // The system's provider for the window supplies what this one leaves out, such as the
        // element's bounds.
        return libs_.uia.UiaHostProviderFromHwnd(source_->window(), host);
    }

    // ---- ITextProvider ----
    HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!source_) return elementNotAvailable;
        // A selection made backwards has its caret before its anchor, while a range needs its
        // start first: anchor (5, 3) and caret (2, 0) give the range (2, 0) to (5, 3). With
        // nothing selected this is an empty range at the caret.
        const Pos a = source_->selectionAnchor(), c = source_->selectionCaret();
        return rangeArray({{std::min(a, c), std::max(a, c)}}, out);
    }
    HRESULT STDMETHODCALLTYPE GetVisibleRanges(SAFEARRAY** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!source_) return elementNotAvailable;
        const core::LineStore& lines = source_->shownLines();
        const std::size_t first = source_->firstVisibleLine();
        // Covers an empty text as well, and guarantees at least one line for the subtraction
        // below.
        if (first >= lines.count()) return rangeArray({}, out);
        // With 100 lines, the first visible one being 95 and 10 rows, this is min(100, 105) - 1 =
        // 99. A pane too low for a whole row still reports one line.
        const std::size_t last =
            std::min(lines.count(), first + std::max<std::size_t>(1, source_->visibleRows())) - 1;
        return rangeArray({{Pos{first, 0}, Pos{last, lines.line(last).size()}}}, out);
    }
    HRESULT STDMETHODCALLTYPE RangeFromChild(IRawElementProviderSimple*,
                                             ITextRangeProvider** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return source_ ? E_INVALIDARG : elementNotAvailable; // the text has no children
    }
    HRESULT STDMETHODCALLTYPE RangeFromPoint(UiaPoint point, ITextRangeProvider** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!source_) return elementNotAvailable;
        // The client gives screen coordinates as doubles, while positionAt takes client pixels, so
        // the point is cut to whole pixels and converted first.
        POINT pt{static_cast<LONG>(point.x), static_cast<LONG>(point.y)};
        ScreenToClient(source_->window(), &pt);
        const Pos p = clamp(source_->positionAt(pt));
        // An empty range marks the place; the client can expand it to the unit it wants.
        return newRange(p, p, out);
    }
    HRESULT STDMETHODCALLTYPE get_DocumentRange(ITextRangeProvider** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!source_) return elementNotAvailable;
        return newRange({}, core::pane::Units(source_->shownLines()).end(), out);
    }
    HRESULT STDMETHODCALLTYPE get_SupportedTextSelection(SupportedTextSelection* kind) override {
        if (!kind) return E_POINTER;
        *kind = SupportedTextSelection_Single;
        return S_OK;
    }

  private:
    // Private, so that the object can only end through Release and never while someone still
    // counts on it.
    ~UiaPane() = default;
    ULONG refs_ = 1; // the host's reference
    // Not owned; null after detach().
    UiaSource* source_;
    const Libraries& libs_;
};

// A stretch of the pane's text, kept as two positions with start_ never after end_. The positions
// are not adjusted when the text changes, so methods that read the text clamp them first. Each
// range holds a reference to its pane, which keeps pane_ valid even after the window is gone;
// live() tells whether there is still text to read.
class UiaRange final : public ITextRangeProvider {
  public:
    UiaRange(UiaPane& pane, Pos start, Pos end) : pane_(pane), start_(start), end_(end) {
        // Paired with the Release in the destructor.
        pane_.AddRef();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == ownRangeId) {
            *out = this; // not counted: only ours() asks, and holds it no longer than the call
            return S_OK;
        }
        if (iid != __uuidof(IUnknown) && iid != __uuidof(ITextRangeProvider)) return E_NOINTERFACE;
        *out = static_cast<ITextRangeProvider*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE Clone(ITextRangeProvider** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!live()) return elementNotAvailable;
        // The stored positions are copied as they are; clamping happens when the copy is used.
        return pane_.newRange(start_, end_, out);
    }
    HRESULT STDMETHODCALLTYPE Compare(ITextRangeProvider* other, BOOL* same) override {
        if (!same) return E_POINTER;
        *same = FALSE;
        const UiaRange* o = ours(other);
        if (!o) return E_INVALIDARG;
        *same = o->start_ == start_ && o->end_ == end_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CompareEndpoints(TextPatternRangeEndpoint endpoint,
                                               ITextRangeProvider* target,
                                               TextPatternRangeEndpoint targetEndpoint,
                                               int* order) override {
        if (!order) return E_POINTER;
        *order = 0;
        const UiaRange* o = ours(target);
        if (!o) return E_INVALIDARG;
        // Only stored positions are compared, so no text is read and the pane need not be live.
        const Pos a = end(endpoint), b = o->end(targetEndpoint);
        *order = a < b ? -1 : a > b ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(TextUnit unit) override {
        if (!live()) return elementNotAvailable;
        const core::pane::Units units(pane_.source()->shownLines());
        const Unit u = unitOf(unit);
        // Only the start decides which unit is taken; the old end is dropped. Where no unit
        // follows the start, as next() reports by an empty optional, the range becomes empty
        // there.
        start_ = units.floor(pane_.clamp(start_), u);
        end_ = units.next(start_, u).value_or(start_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE FindAttribute(TEXTATTRIBUTEID, VARIANT, BOOL,
                                            ITextRangeProvider** found) override {
        if (!found) return E_POINTER;
        *found = nullptr; // one plain run: no attribute changes to find
        return live() ? S_OK : elementNotAvailable;
    }
    HRESULT STDMETHODCALLTYPE FindText(BSTR, BOOL, BOOL, ITextRangeProvider** found) override {
        if (!found) return E_POINTER;
        *found = nullptr;
        return live() ? E_NOTIMPL : elementNotAvailable;
    }
    HRESULT STDMETHODCALLTYPE GetAttributeValue(TEXTATTRIBUTEID, VARIANT* value) override {
        if (!value) return E_POINTER;
        value->vt = VT_EMPTY;
        if (!live()) return elementNotAvailable;
        IUnknown* notSupported = nullptr;
        // Should even the marker for "not supported" be unavailable, the value stays VT_EMPTY and
        // the call still succeeds.
        if (FAILED(pane_.libs().uia.UiaGetReservedNotSupportedValue(&notSupported))) return S_OK;
        value->vt = VT_UNKNOWN;
        // The reference received with the marker passes to the client along with the value.
        value->punkVal = notSupported;
        return S_OK;
    }
    // One rectangle per line of the range that is in view, in screen pixels.
    HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!live()) return elementNotAvailable;
        UiaSource& src = *pane_.source();
        const core::LineStore& lines = src.shownLines();
        const Pos a = pane_.clamp(start_), b = pane_.clamp(end_);
        const std::size_t first = std::max(a.line, src.firstVisibleLine());
        const std::size_t last = std::min(b.line, src.firstVisibleLine() + src.visibleRows() - 1);
        std::vector<double> values;
        for (std::size_t line = first; line <= last && line < lines.count(); ++line) {
            // Only the range's own first and last lines are cut at its columns; the lines between
            // count from column 0 to their full length.
            const Pos from = line == a.line ? a : Pos{line, 0};
            const Pos to = line == b.line ? b : Pos{line, lines.line(line).size()};
            POINT left = src.clientPointOf(from), right = src.clientPointOf(to);
            ClientToScreen(src.window(), &left);
            ClientToScreen(src.window(), &right);
            // UI Automation expects a flat list of four doubles for each rectangle: left, top,
            // width and height. The width comes from the two converted points, so an empty range
            // yields a width of zero.
            values.insert(values.end(), {double(left.x), double(left.y), double(right.x - left.x),
                                         double(src.rowHeight())});
        }
        const auto& oleaut = pane_.libs().oleaut;
        SAFEARRAY* array =
            oleaut.SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
        if (!array) return E_OUTOFMEMORY;
        // The index is a LONG because SafeArrayPutElement takes its address; the double is copied
        // into the array, so the vector may go afterwards.
        for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i)
            oleaut.SafeArrayPutElement(array, &i, &values[static_cast<std::size_t>(i)]);
        *out = array;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetEnclosingElement(IRawElementProviderSimple** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!live()) return elementNotAvailable;
        *out = &pane_;
        // The client receives a reference of its own and must release it.
        pane_.AddRef();
        return S_OK;
    }
    // Decodes only the lines the range covers, and stops at maxLength.
    HRESULT STDMETHODCALLTYPE GetText(int maxLength, BSTR* text) override {
        if (!text) return E_POINTER;
        *text = nullptr;
        if (!live()) return elementNotAvailable;
        if (maxLength < -1) return E_INVALIDARG;
        // A maxLength of -1 asks for everything; npos then makes the limit tests below never stop
        // the loop.
        const std::size_t limit = maxLength < 0 ? std::wstring::npos : std::size_t(maxLength);
        const core::LineStore& lines = pane_.source()->shownLines();
        const Pos a = pane_.clamp(start_), b = pane_.clamp(end_);
        std::wstring out;
        try {
            // The limit is tested after the line break and again after the text, so no further
            // line is decoded once enough is there. With lines "ab" and "cd" and a limit of 3, the
            // break brings the length to 4, the loop stops before "cd", and the cut below leaves
            // "ab" and the carriage return.
            for (std::size_t line = a.line; line <= b.line && line < lines.count(); ++line) {
                // The break belongs to the step onto the next line, so a range ending at column 0
                // of a line ends with the break before it.
                if (line != a.line) out += L"\r\n";
                if (out.size() >= limit) break;
                out += shownText(lines.line(line), line == a.line ? a.column : 0,
                                 line == b.line ? b.column : std::string_view::npos);
                if (out.size() >= limit) break;
            }
            if (out.size() > limit) out.resize(limit);
        } catch (const std::exception&) {
            // No exception may cross the COM boundary, so a failure to build the string becomes an
            // error code.
            return E_OUTOFMEMORY;
        }
        return pane_.bstr(out, text);
    }
    HRESULT STDMETHODCALLTYPE Move(TextUnit unit, int count, int* moved) override {
        if (!moved) return E_POINTER;
        *moved = 0;
        if (!live()) return elementNotAvailable;
        const core::pane::Units units(pane_.source()->shownLines());
        const Unit u = unitOf(unit);
        // Noted before start_ changes, since it decides the shape of the result: an empty range
        // stays empty, any other comes out as one whole unit.
        const bool empty = start_ == end_;
        // The walk starts from the beginning of the unit around the start. The position moves by
        // count units, negative meaning backwards, and the number of units really moved is
        // reported, which can be smaller at the ends of the text.
        Pos p = units.floor(pane_.clamp(start_), u);
        *moved = units.move(p, u, count);
        start_ = p;
        end_ = empty ? p : units.next(p, u).value_or(p);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(TextPatternRangeEndpoint endpoint, TextUnit unit,
                                                 int count, int* moved) override {
        if (!moved) return E_POINTER;
        *moved = 0;
        if (!live()) return elementNotAvailable;
        const core::pane::Units units(pane_.source()->shownLines());
        // Unlike Move, this does not go back to a unit's beginning first; the end moves on from
        // where it stands.
        Pos p = pane_.clamp(end(endpoint));
        *moved = units.move(p, unitOf(unit), count);
        setEnd(endpoint, p);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    MoveEndpointByRange(TextPatternRangeEndpoint endpoint, ITextRangeProvider* target,
                        TextPatternRangeEndpoint targetEndpoint) override {
        const UiaRange* o = ours(target);
        if (!o) return E_INVALIDARG;
        // Takes over the other range's stored position without reading any text. setEnd keeps the
        // two ends in order.
        setEnd(endpoint, o->end(targetEndpoint));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Select() override {
        if (!live()) return elementNotAvailable;
        pane_.source()->selectRange(pane_.clamp(start_), pane_.clamp(end_));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddToSelection() override {
        return live() ? static_cast<HRESULT>(0x80131509) : elementNotAvailable; // one selection
    }
    HRESULT STDMETHODCALLTYPE RemoveFromSelection() override { return AddToSelection(); }
    HRESULT STDMETHODCALLTYPE ScrollIntoView(BOOL alignToTop) override {
        if (!live()) return elementNotAvailable;
        const Pos a = pane_.clamp(start_), b = pane_.clamp(end_);
        // A range ending at a line's start ends with the line break before it.
        const std::size_t last = b.column == 0 && b.line > a.line ? b.line - 1 : b.line;
        pane_.source()->scrollLineIntoView(alignToTop ? a.line : last, alignToTop != FALSE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetChildren(SAFEARRAY** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // The text has no embedded objects, which is told by an empty array instead of a null one.
        if (!live()) return elementNotAvailable;
        *out = pane_.libs().oleaut.SafeArrayCreateVector(VT_UNKNOWN, 0, 0);
        return *out ? S_OK : E_OUTOFMEMORY;
    }

  private:
    // May delete the pane object too, when its host has already let go and this was the last
    // range.
    ~UiaRange() { pane_.Release(); }
    bool live() const { return pane_.source() != nullptr; }
    Pos end(TextPatternRangeEndpoint e) const {
        return e == TextPatternRangeEndpoint_Start ? start_ : end_;
    }
    // Moving one end past the other takes the other along.
    void setEnd(TextPatternRangeEndpoint e, Pos p) {
        // Keeps start_ at or before end_: with the range (2, 0) to (3, 5), moving the start to (6,
        // 1) leaves an empty range at (6, 1).
        if (e == TextPatternRangeEndpoint_Start) {
            start_ = p;
            end_ = std::max(end_, p);
        } else {
            end_ = p;
            start_ = std::min(start_, p);
        }
    }
    // Only our own ranges of the same pane can be compared (in process the
    // client hands back the very object it was given).
    const UiaRange* ours(ITextRangeProvider* other) const {
        void* found = nullptr;
        // A foreign object does not know this id and fails the query, so its memory is never taken
        // for a UiaRange. The pointer comes back uncounted, so there is no Release here, and it
        // must not be kept after the calling method returns.
        if (!other || FAILED(other->QueryInterface(ownRangeId, &found)) || !found) return nullptr;
        const auto* range = static_cast<const UiaRange*>(found);
        // A range of another pane answers the id as well, but its positions refer to other text.
        return &range->pane_ == &pane_ ? range : nullptr;
    }

    // The creator's reference, which newRange hands on to its caller.
    ULONG refs_ = 1;
    UiaPane& pane_;
    Pos start_, end_;
};

// Defined after UiaRange because creating one needs the complete class.
HRESULT UiaPane::newRange(Pos start, Pos end, ITextRangeProvider** out) {
    try {
        *out = new UiaRange(*this, start, end);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT UiaPane::rangeArray(std::initializer_list<std::pair<Pos, Pos>> ranges, SAFEARRAY** out) {
    SAFEARRAY* array =
        libs_.oleaut.SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(ranges.size()));
    if (!array) return E_OUTOFMEMORY;
    LONG i = 0;
    for (const auto& [start, end] : ranges) {
        ITextRangeProvider* range = nullptr;
        // Destroying the array also releases the ranges already stored in it, so nothing is left
        // over when a later one cannot be made.
        if (FAILED(newRange(start, end, &range))) {
            libs_.oleaut.SafeArrayDestroy(array);
            return E_OUTOFMEMORY;
        }
        libs_.oleaut.SafeArrayPutElement(array, &i, static_cast<IUnknown*>(range)); // adds its own
        // The array now holds its own reference, so the one from creation is dropped; without this
        // the range would never be deleted.
        range->Release();
        ++i;
    }
    *out = array;
    return S_OK;
}

// ---- the host ----

UiaHost::~UiaHost() {
    // A client may still hold the provider, which must not keep pointing at a source that is going
    // away.
    detach();
}

// Answers the window's request for its accessible object. False means that result was not set and
// the caller has to treat the message as not handled.
bool UiaHost::getObject(WPARAM wp, LPARAM lp, LRESULT& result) {
    // Only the low 32 bits carry the object id, so they are compared as a signed LONG; in a 64-bit
    // process the whole LPARAM may differ.
    if (static_cast<LONG>(lp) != rootObjectId) return false;
    const Libraries* libs = libraries();
    if (!libs) return false;
    // The provider is made at the first request, so without a client the event methods below
    // return at once. The selection is noted at the same time, so that only later changes raise an
    // event.
    if (!provider_) {
        provider_ = new UiaPane(source_, *libs);
        anchor_ = source_.selectionAnchor();
        caret_ = source_.selectionCaret();
    }
    result = libs->uia.UiaReturnRawElementProvider(source_.window(), wp, lp, provider_);
    return true;
}

void UiaHost::textChanged() {
    // Only the first change starts the timer and later ones do not restart it. A steady stream of
    // output therefore raises one event per interval, rather than one for each change or none
    // until the stream ends.
    if (!provider_ || textPending_ || !source_.window()) return;
    textPending_ = true;
    SetTimer(source_.window(), uiaEventTimer, uiaEventMs, nullptr);
}

void UiaHost::onTimer() {
    // A window timer repeats until it is killed, so it goes first, even when there turns out to be
    // nothing to report.
    if (HWND hwnd = source_.window()) KillTimer(hwnd, uiaEventTimer);
    if (!provider_ || !textPending_) return;
    // Cleared before the event is raised, so a change arriving during the call can start a new
    // timer.
    textPending_ = false;
    // libraries() cannot be null here: a provider exists only if the tables were loaded, and they
    // stay loaded.
    libraries()->uia.UiaRaiseAutomationEvent(provider_, textChangedEventId);
}

void UiaHost::selectionMaybeChanged() {
    if (!provider_) return;
    const Pos a = source_.selectionAnchor(), c = source_.selectionCaret();
    // May be called whether or not anything moved: comparing with the last known ends lets only
    // real changes through.
    if (a == anchor_ && c == caret_) return;
    // Stored before the event is raised, so a nested call during it finds nothing new to report.
    anchor_ = a;
    caret_ = c;
    libraries()->uia.UiaRaiseAutomationEvent(provider_, textSelectionChangedEventId);
}

// The system lets go of what it holds for the window, and the provider
// answers that it is gone to clients that still hold it.
void UiaHost::detach() {
    // Makes a second call harmless, as when the destructor runs after an explicit detach.
    if (!provider_) return;
    if (HWND hwnd = source_.window())
        libraries()->uia.UiaReturnRawElementProvider(hwnd, 0, 0, nullptr);
    // The source is taken away before the reference is dropped, because Release may delete the
    // provider.
    provider_->detach();
    provider_->Release();
    provider_ = nullptr;
    textPending_ = false;
}

} // namespace ui::memo

namespace ui {

// ---- what the provider asks of the pane ----

POINT MemoView::Impl::clientPointOf(Pos p) const {
    // As the line is drawn: a UTF-8 line by its characters' widths.
    const long long x = columnX(p.line, p.column) + memo::leftMargin - xOffset;
    const long long y =
        (static_cast<long long>(p.line) - static_cast<long long>(top)) * metrics().lineHeight;
    return {memo::clampInt(x), memo::clampInt(y)};
}

// As a selection made with the keys: the caret at its end, brought into view.
void MemoView::Impl::selectRange(Pos from, Pos to) {
    // Settles any pending following of new output first, so that it does not move the view after
    // the selection has been brought into sight.
    applyFollow();
    anchor = clampPos(from);
    // The anchor is already set; passing true makes the caret's move extend the selection from
    // there instead of dropping it.
    moveCaret(to, true);
}

void MemoView::Impl::scrollLineIntoView(std::size_t line, bool toTop) {
    applyFollow();
    // All three are made signed, because at - page + 1 goes below zero for a line near the start
    // of the text.
    const auto page = static_cast<long long>(rows());
    const auto at = static_cast<long long>(line);
    const auto first = static_cast<long long>(top);
    if (toTop)
        scrollTo(at);
    else if (at < first || at >= first + page)
        scrollTo(at - page + 1);
}

} // namespace ui
