#pragma once
// WinHTTP reached only through winhttp.dll loaded at run time from the system
// folder, on the first HTTPS request: start-up pays nothing for it and the exe
// imports only KnownDLLs. winhttp.h is used for its types and prototypes.
#include <windows.h>
#include <winhttp.h>

#include "win/SystemLibrary.h"

namespace net {

#define WINHTTP_FUNCTIONS(X)                                                                       \
    X(WinHttpOpen)                                                                                 \
    X(WinHttpConnect)                                                                              \
    X(WinHttpOpenRequest)                                                                          \
    X(WinHttpSetOption)                                                                            \
    X(WinHttpSetStatusCallback)                                                                    \
    X(WinHttpSendRequest)                                                                          \
    X(WinHttpReceiveResponse)                                                                      \
    X(WinHttpQueryHeaders)                                                                         \
    X(WinHttpQueryDataAvailable)                                                                   \
    X(WinHttpReadData)                                                                             \
    X(WinHttpCloseHandle)                                                                          \
    X(WinHttpGetIEProxyConfigForCurrentUser)

WIN_FUNCTION_TABLE(WinHttpApi, WINHTTP_FUNCTIONS);

// The table for the rest of the run; throws std::runtime_error when the
// library or one of its functions is missing.
const WinHttpApi& winHttp();

} // namespace net
