#pragma once
// The pane's UI Automation Text pattern as a screen reader walks it, driven
// from inside Morvane's GUI thread by probehook.dll. Wine's client side cannot
// reach a provider's patterns yet, so the provider is taken where the pane
// hands it to the system: UiaReturnRawElementProvider is briefly redirected
// while a WM_GETOBJECT for the UI Automation root is sent to the pane.
//
// Steps, separated by ';', each answered by one JSON object in "out":
//   props                       control type, name, keyboard focus
//   doc | sel | visible         the range to work on: the document, the
//                               selection, the visible range ("count": how many)
//   expand U | move U N         ExpandToEnclosingUnit, Move ("moved")
//   end start|end U N           MoveEndpointByUnit ("moved")
//   text N                      GetText(N) ("text")
//   rects                       GetBoundingRectangles, screen pixels
//   keep | cmp                  remember the range; Compare and CompareEndpoints with it
//   select | scroll 0|1         Select, ScrollIntoView(alignToTop)
//   events on|off|count         count UiaRaiseAutomationEvent calls by event id
// U is a TextUnit number: 0 character, 2 word, 3 line, 6 document. Every
// answer carries "ms", the call's time in milliseconds.
#include <string>

namespace probetext {

std::string run(void* hwnd, const std::string& steps);

} // namespace probetext
