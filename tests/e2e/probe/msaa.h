/*
 * Asks a window's client object for its MSAA properties and formats them as one JSON object.
 * describe() makes the COM calls, so COM must be initialised on the calling thread; bstrJson and
 * jsonWide turn the returned strings into JSON.
 */
#pragma once
// What a screen reader's first questions to a window's client object get
// answered, as JSON: role, state, name and value, asked from outside the
// program as a reader asks.
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <string>

namespace probemsaa {

inline std::string jsonWide(const wchar_t* s, UINT length) {
    std::string out = "\"";
    for (UINT i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned>(s[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Takes ownership of s and frees it even when hr is a failure. A call can succeed with no string
// (S_FALSE), hence the null test; an empty BSTR gives "" instead.
inline std::string bstrJson(HRESULT hr, BSTR s) {
    std::string out = SUCCEEDED(hr) && s ? jsonWide(s, SysStringLen(s)) : "null";
    if (s) SysFreeString(s);
    return out;
}

inline std::string describe(HWND hwnd) {
    IAccessible* acc = nullptr;
    const HRESULT got =
        AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&acc));
    if (FAILED(got) || !acc) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "{\"error\":\"AccessibleObjectFromWindow %08lx\"}",
                      static_cast<unsigned long>(got));
        return buf;
    }
    VARIANT self{};
    // CHILDID_SELF asks about the object itself, not one of its children.
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role{}, state{};
    BSTR name = nullptr, value = nullptr;
    const HRESULT hrRole = acc->get_accRole(self, &role);
    const HRESULT hrState = acc->get_accState(self, &state);
    const HRESULT hrName = acc->get_accName(self, &name);
    const HRESULT hrValue = acc->get_accValue(self, &value);
    // The strings belong to the caller, so they outlive the object.
    acc->Release();
    char numbers[96];
    // -1 marks a failed call or an answer that is not a VT_I4 number.
    std::snprintf(numbers, sizeof numbers, "{\"role\":%ld,\"state\":%ld,",
                  SUCCEEDED(hrRole) && role.vt == VT_I4 ? role.lVal : -1L,
                  SUCCEEDED(hrState) && state.vt == VT_I4 ? state.lVal : -1L);
    return numbers + std::string("\"name\":") + bstrJson(hrName, name) +
           ",\"value\":" + bstrJson(hrValue, value) + "}";
}

} // namespace probemsaa
