/*
 * Runs a list of text-range steps against a pane's UI Automation provider, inside the pane's own
 * process, and returns one JSON object with an answer for each step. run() splits the list and
 * feeds the pieces to one Walk, which holds the Text pattern, a current range and a kept range
 * between steps. The provider is got by sending WM_GETOBJECT while UiaReturnRawElementProvider
 * jumps to catchProvider. Steps such as doc, point or sel set the current range that later steps
 * move, read or compare. The caught provider and the event counts are globals and outlast a Walk;
 * its ranges do not.
 */
#include "textpattern.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "msaa.h"
#include "pane/UiaTextProvider.h"

namespace probetext {
namespace {

using namespace ui::uia;

// Five bytes at the start of a function become a jump to another; put back after.
class Redirect {
  public:
    // Both functions must have the same parameters and calling convention, because the new one
    // takes over the caller's stack as it stands.
    Redirect(void* from, void* to) : at_(static_cast<unsigned char*>(from)) {
        DWORD old = 0;
        VirtualProtect(at_, sizeof saved_, PAGE_EXECUTE_READWRITE, &old);
        std::memcpy(saved_, at_, sizeof saved_);
        at_[0] = 0xE9;
        // The jump's distance counts from the instruction after it, hence at_ + 5: from 0x1000 to
        // 0x3000 it is 0x3000 - 0x1005 = 0x1FFB.
        const auto rel = static_cast<int>(static_cast<unsigned char*>(to) - (at_ + 5));
        std::memcpy(at_ + 1, &rel, sizeof rel);
        VirtualProtect(at_, sizeof saved_, old, &old);
        FlushInstructionCache(GetCurrentProcess(), at_, sizeof saved_);
    }
    ~Redirect() {
        DWORD old = 0;
        VirtualProtect(at_, sizeof saved_, PAGE_EXECUTE_READWRITE, &old);
        std::memcpy(at_, saved_, sizeof saved_);
        VirtualProtect(at_, sizeof saved_, old, &old);
        FlushInstructionCache(GetCurrentProcess(), at_, sizeof saved_);
    }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

  private:
    unsigned char* at_;
    unsigned char saved_[5];
};

void* uiaFunction(const char* name) {
    HMODULE dll = LoadLibraryA("uiautomationcore.dll");
    return dll ? reinterpret_cast<void*>(GetProcAddress(dll, name)) : nullptr;
}

IRawElementProviderSimple* caught = nullptr;
LRESULT WINAPI catchProvider(HWND, WPARAM, LPARAM, IRawElementProviderSimple* provider) {
    // Only the first provider is taken, with a reference of its own, so it outlives the one the
    // pane passed in.
    if (provider && !caught) {
        caught = provider;
        caught->AddRef();
    }
    return 0;
}

std::map<int, int> eventCounts;
HWND eventPane = nullptr;
std::vector<LRESULT> textChangedAt; // the pane's line count at each text-changed event
// Stands in for UiaRaiseAutomationEvent, so an event is counted and goes no further. The line
// count is read during the call, which shows how much the pane held when it raised the event.
HRESULT WINAPI countEvent(IRawElementProviderSimple*, EVENTID id) {
    ++eventCounts[id];
    if (id == textChangedEventId)
        textChangedAt.push_back(SendMessageA(eventPane, EM_GETLINECOUNT, 0, 0));
    return S_OK;
}
// A global, so that "events on" in one request goes on counting until an "events off" in a later
// one.
std::unique_ptr<Redirect> eventRedirect;

IRawElementProviderSimple* provider(HWND pane) {
    if (!caught) {
        void* target = uiaFunction("UiaReturnRawElementProvider");
        if (!target) return nullptr;
        // Lives to the end of this block only: the function is itself again once SendMessageA has
        // returned, and caught serves the later steps.
        Redirect redirect(target, reinterpret_cast<void*>(&catchProvider));
        SendMessageA(pane, WM_GETOBJECT, 0, static_cast<LPARAM>(rootObjectId));
    }
    return caught;
}

double now() {
    LARGE_INTEGER c, f;
    QueryPerformanceCounter(&c);
    QueryPerformanceFrequency(&f);
    // Milliseconds: with 10,000,000 counts a second, two readings 25,000 counts apart differ by
    // 2.5.
    return 1000.0 * static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

std::string hr(HRESULT h) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "\"%08lx\"", static_cast<unsigned long>(h));
    return buf;
}

// The ranges in a SAFEARRAY of IUnknown, which the caller now holds.
std::vector<ITextRangeProvider*> ranges(SAFEARRAY* array) {
    std::vector<ITextRangeProvider*> out;
    if (!array) return out;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(array, 1, &lo);
    SafeArrayGetUBound(array, 1, &hi);
    for (LONG i = lo; i <= hi; ++i) {
        IUnknown* unknown = nullptr;
        SafeArrayGetElement(array, &i, &unknown);
        ITextRangeProvider* range = nullptr;
        if (unknown) {
            unknown->QueryInterface(__uuidof(ITextRangeProvider), reinterpret_cast<void**>(&range));
            // SafeArrayGetElement added a reference to the element and QueryInterface another for
            // the range; dropping the first leaves the caller one to release.
            unknown->Release();
        }
        if (range) out.push_back(range);
    }
    SafeArrayDestroy(array);
    return out;
}

// The state of one run() call. A range in a slot carries one reference, which set() drops when the
// slot is filled anew or the Walk ends.
class Walk {
  public:
    explicit Walk(HWND pane) : pane_(pane) {}
    ~Walk() {
        set(current_, nullptr);
        set(kept_, nullptr);
        if (text_) text_->Release();
    }

    // The first word names the step, the rest of the stream is its arguments. props and events are
    // answered even without a Text pattern; the other steps need one.
    std::string step(std::istringstream& in) {
        std::string what;
        in >> what;
        IRawElementProviderSimple* p = provider(pane_);
        if (!p) return "{\"error\":\"no provider\"}";
        if (!text_) {
            IUnknown* pattern = nullptr;
            p->GetPatternProvider(textPatternId, &pattern);
            if (pattern) {
                pattern->QueryInterface(__uuidof(ITextProvider), reinterpret_cast<void**>(&text_));
                pattern->Release();
            }
        }
        if (what == "props") return props(p);
        if (what == "events") return events(in);
        if (!text_) return "{\"error\":\"no Text pattern\"}";
        const double start = now();
        std::string answer = call(what, in);
        char ms[48];
        std::snprintf(ms, sizeof ms, "\"ms\":%.4f,", now() - start);
        // substr(1) drops the answer's own opening brace: {"hr":"00000000"} becomes
        // {"ms":0.0123,"hr":"00000000"}. So call() must return an object with at least one member.
        return "{" + std::string(ms) + answer.substr(1);
    }

  private:
    // Takes over the reference that range comes with. A null range empties the slot, so a step
    // that yields none doesn't leave the old range current.
    static void set(ITextRangeProvider*& slot, ITextRangeProvider* range) {
        if (slot) slot->Release();
        slot = range;
    }

    std::string props(IRawElementProviderSimple* p) {
        VARIANT type{}, name{}, focus{};
        p->GetPropertyValue(controlTypePropertyId, &type);
        p->GetPropertyValue(namePropertyId, &name);
        p->GetPropertyValue(hasKeyboardFocusPropertyId, &focus);
        std::string out =
            "{\"controlType\":" + std::to_string(type.vt == VT_I4 ? type.lVal : -1) + ",\"name\":" +
            (name.vt == VT_BSTR ? probemsaa::jsonWide(name.bstrVal, SysStringLen(name.bstrVal))
                                : std::string("null")) +
            ",\"focused\":" + (focus.vt == VT_BOOL && focus.boolVal ? "true" : "false") +
            ",\"text\":" + (text_ ? "true" : "false") + "}";
        VariantClear(&name);
        return out;
    }

    // A word other than on or off, or none, just reads the counts. on clears them and off keeps
    // them, so they can still be read afterwards.
    std::string events(std::istringstream& in) {
        std::string what;
        in >> what;
        if (what == "on") {
            eventCounts.clear();
            textChangedAt.clear();
            eventPane = pane_;
            // A second Redirect on the same function would save the first one's jump as the bytes
            // to restore, so a repeated on only clears the counts.
            if (void* target = uiaFunction("UiaRaiseAutomationEvent"); target && !eventRedirect)
                eventRedirect =
                    std::make_unique<Redirect>(target, reinterpret_cast<void*>(&countEvent));
        } else if (what == "off") {
            eventRedirect.reset();
        }
        std::string out = "{\"counts\":{";
        // The first key follows '{' and gets no comma; a count ends in a digit, so the next key
        // does: "7":2,"9":1.
        for (const auto& [id, n] : eventCounts)
            out +=
                (out.back() == '{' ? "\"" : ",\"") + std::to_string(id) + "\":" + std::to_string(n);
        out += "},\"textAt\":[";
        for (std::size_t i = 0; i < textChangedAt.size(); ++i)
            out += (i ? "," : "") + std::to_string(textChangedAt[i]);
        return out + "]}";
    }

    std::string call(const std::string& what, std::istringstream& in) {
        if (what == "doc") {
            ITextRangeProvider* range = nullptr;
            const HRESULT h = text_->get_DocumentRange(&range);
            set(current_, range);
            return "{\"hr\":" + hr(h) + "}";
        }
        if (what == "point") {
            UiaPoint at{};
            in >> at.x >> at.y;
            ITextRangeProvider* range = nullptr;
            const HRESULT h = text_->RangeFromPoint(at, &range);
            set(current_, range);
            return "{\"hr\":" + hr(h) + "}";
        }
        if (what == "sel" || what == "visible") {
            SAFEARRAY* array = nullptr;
            const HRESULT h =
                what == "sel" ? text_->GetSelection(&array) : text_->GetVisibleRanges(&array);
            std::vector<ITextRangeProvider*> all = ranges(array);
            set(current_, all.empty() ? nullptr : all[0]);
            // The first range is now current; the others are released, though count still tells
            // how many came back.
            for (std::size_t i = 1; i < all.size(); ++i)
                all[i]->Release();
            return "{\"hr\":" + hr(h) + ",\"count\":" + std::to_string(all.size()) + "}";
        }
        // The steps below work on the current range, so doc, point, sel or visible has to come
        // first.
        if (!current_) return "{\"error\":\"no range\"}";
        // A missing argument leaves the value set here, as the stream is already at its end: unit
        // 0 is a character, count 0 no move.
        int unit = 0, count = 0;
        if (what == "expand") {
            in >> unit;
            return "{\"hr\":" + hr(current_->ExpandToEnclosingUnit(static_cast<TextUnit>(unit))) +
                   "}";
        }
        if (what == "move") {
            in >> unit >> count;
            int moved = 0;
            const HRESULT h = current_->Move(static_cast<TextUnit>(unit), count, &moved);
            return "{\"hr\":" + hr(h) + ",\"moved\":" + std::to_string(moved) + "}";
        }
        if (what == "end") {
            std::string which;
            in >> which >> unit >> count;
            int moved = 0;
            const HRESULT h = current_->MoveEndpointByUnit(
                which == "start" ? TextPatternRangeEndpoint_Start : TextPatternRangeEndpoint_End,
                static_cast<TextUnit>(unit), count, &moved);
            return "{\"hr\":" + hr(h) + ",\"moved\":" + std::to_string(moved) + "}";
        }
        if (what == "text") {
            // -1 means no limit, so a text step without a number asks for the whole range.
            int max = -1;
            in >> max;
            BSTR text = nullptr;
            const HRESULT h = current_->GetText(max, &text);
            return "{\"hr\":" + hr(h) + ",\"text\":" + probemsaa::bstrJson(h, text) + "}";
        }
        if (what == "rects") {
            SAFEARRAY* array = nullptr;
            const HRESULT h = current_->GetBoundingRectangles(&array);
            std::string out = "{\"hr\":" + hr(h) + ",\"rects\":[";
            if (array) {
                LONG lo = 0, hi = -1;
                SafeArrayGetLBound(array, 1, &lo);
                SafeArrayGetUBound(array, 1, &hi);
                for (LONG i = lo; i <= hi; ++i) {
                    double v = 0;
                    SafeArrayGetElement(array, &i, &v);
                    // The array is flat, four doubles a rectangle (left, top, width, height), and
                    // the cast cuts off fractions: 12.9 gives 12.
                    out += (i == lo ? "" : ",") + std::to_string(static_cast<long>(v));
                }
                SafeArrayDestroy(array);
            }
            return out + "]}";
        }
        if (what == "endto") {
            // endto start|end start|end: one end of this range to one of the kept range's.
            if (!kept_) return "{\"error\":\"nothing kept\"}";
            std::string mine, theirs;
            in >> mine >> theirs;
            const auto endpoint = [](const std::string& which) {
                return which == "start" ? TextPatternRangeEndpoint_Start
                                        : TextPatternRangeEndpoint_End;
            };
            return "{\"hr\":" +
                   hr(current_->MoveEndpointByRange(endpoint(mine), kept_, endpoint(theirs))) + "}";
        }
        if (what == "keep") {
            // A clone, because later moves change the current range in place and the kept one must
            // stay where it was.
            ITextRangeProvider* copy = nullptr;
            const HRESULT h = current_->Clone(&copy);
            set(kept_, copy);
            return "{\"hr\":" + hr(h) + "}";
        }
        if (what == "cmp") {
            if (!kept_) return "{\"error\":\"nothing kept\"}";
            BOOL same = FALSE;
            int starts = 0, ends = 0, startToEnd = 0;
            current_->Compare(kept_, &same);
            // Each number is below zero when the current range's endpoint comes first and zero
            // when the two meet. startToEnd at zero means the current range starts where the kept
            // one ends.
            current_->CompareEndpoints(TextPatternRangeEndpoint_Start, kept_,
                                       TextPatternRangeEndpoint_Start, &starts);
            current_->CompareEndpoints(TextPatternRangeEndpoint_End, kept_,
                                       TextPatternRangeEndpoint_End, &ends);
            current_->CompareEndpoints(TextPatternRangeEndpoint_Start, kept_,
                                       TextPatternRangeEndpoint_End, &startToEnd);
            return "{\"same\":" + std::string(same ? "true" : "false") +
                   ",\"starts\":" + std::to_string(starts) + ",\"ends\":" + std::to_string(ends) +
                   ",\"startToEnd\":" + std::to_string(startToEnd) + "}";
        }
        if (what == "select") return "{\"hr\":" + hr(current_->Select()) + "}";
        if (what == "scroll") {
            int top = 1;
            in >> top;
            return "{\"hr\":" + hr(current_->ScrollIntoView(top)) + "}";
        }
        return "{\"error\":\"unknown step " + what + "\"}";
    }

    HWND pane_;
    ITextProvider* text_ = nullptr;
    ITextRangeProvider* current_ = nullptr;
    ITextRangeProvider* kept_ = nullptr;
};

} // namespace

std::string run(void* hwnd, const std::string& steps) {
    Walk walk(static_cast<HWND>(hwnd));
    std::string out = "{\"out\":[";
    std::istringstream all(steps);
    std::string one;
    bool first = true;
    // "doc; text 5" gives two steps, the space being skipped when the name is read. An error
    // answers for its own step only, and the walk goes on with the next.
    while (std::getline(all, one, ';')) {
        std::istringstream in(one);
        out += (first ? "" : ",") + walk.step(in);
        first = false;
    }
    return out + "]}";
}

} // namespace probetext
