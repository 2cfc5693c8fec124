#include "core/page_layout.h"

#include "core/text.h"
#include "core/utf8.h"

#include <algorithm>
#include <string>

namespace core {

namespace {

constexpr std::string_view specialChars("\t\f\r", 3);

} // namespace

PageLayout::PageLayout(TextMetrics& metrics, PageSink& sink, int pageWidth, int pageHeight)
    : metrics_(metrics), sink_(sink), pageWidth_(pageWidth), pageHeight_(pageHeight) {}

void PageLayout::writeLine(std::string_view line, bool utf8) {
    utf8_ = utf8;
    std::string shown;
    if (line.find('\0') != std::string_view::npos) {
        if (utf8) {
            // The placeholder as its character (U+00B7), so the line stays UTF-8.
            for (char c : line)
                shown += c == '\0' ? std::string_view("\xC2\xB7") : std::string_view(&c, 1);
        } else {
            shown.assign(line);
            std::replace(shown.begin(), shown.end(), '\0', nulPlaceholder);
        }
        line = shown;
    }
    std::size_t i = 0;
    while (i < line.size()) {
        switch (line[i]) {
        case '\t':
            tab();
            ++i;
            continue;
        case '\f':
            startNewPage();
            ++i;
            continue;
        case '\r':
            ++i;
            continue;
        default:
            break;
        }
        const std::size_t end = std::min(line.find_first_of(specialChars, i), line.size());
        writeRun(line.substr(i, end - i));
        i = end;
    }
    endLine(currentLineHeight());
}

int PageLayout::currentLineHeight() {
    return lineHasText_ ? metrics_.charHeight() + 2 : metrics_.charHeight();
}

void PageLayout::tab() {
    const int tabWidth = std::max(1, 8 * metrics_.averageCharWidth());
    x_ = (x_ / tabWidth + 1) * tabWidth;
}

void PageLayout::writeRun(std::string_view run) {
    while (!run.empty()) {
        int width = 0;
        std::size_t count = fittingPrefix(run, pageWidth_ - x_, width);
        if (count == 0) {
            if (x_ > 0) {
                endLine(currentLineHeight());
                continue;
            }
            // Wider than the whole page: it still gets a line of its own.
            count = utf8_ ? core::utf8CharEnd(run, 0) : 1;
            width = this->width(run.substr(0, count));
        }
        emit(run.substr(0, count));
        x_ += width;
        run.remove_prefix(count);
        if (!run.empty()) endLine(currentLineHeight());
    }
}

// The longest prefix of run not wider than room. Galloping then bisecting keeps the
// measured bytes near the prefix length times its logarithm, however long the run.
std::size_t PageLayout::fittingPrefix(std::string_view run, int room, int& width) {
    width = 0;
    if (room < 0) return 0;
    std::size_t fits = 0;
    std::size_t tooWide = 0;
    for (std::size_t stride = 1;; stride *= 2) {
        const std::size_t probe = boundary(run, std::min(fits + stride, run.size()));
        const int w = this->width(run.substr(0, probe));
        if (w > room) {
            tooWide = probe;
            break;
        }
        fits = probe;
        width = w;
        if (probe == run.size()) return fits;
    }
    while (tooWide - fits > 1) {
        std::size_t mid = boundary(run, fits + (tooWide - fits) / 2);
        if (mid <= fits) mid = core::utf8CharEnd(run, fits); // one character on
        if (mid >= tooWide) break;
        const int w = this->width(run.substr(0, mid));
        if (w > room) {
            tooWide = mid;
        } else {
            fits = mid;
            width = w;
        }
    }
    return fits;
}

int PageLayout::width(std::string_view text) {
    return utf8_ ? metrics_.utf8Width(text) : metrics_.textWidth(text);
}

// Where a prefix may end: anywhere in bytes, between characters in UTF-8.
std::size_t PageLayout::boundary(std::string_view run, std::size_t at) const {
    return utf8_ ? core::utf8CharStart(run, at) : at;
}

void PageLayout::emit(std::string_view text) {
    if (pageOpenPending_) {
        sink_.newPage();
        pageOpenPending_ = false;
    }
    if (utf8_)
        sink_.utf8TextOut(x_, y_, text);
    else
        sink_.textOut(x_, y_, text);
    lineHasText_ = true;
}

void PageLayout::endLine(int lineHeight) {
    y_ += lineHeight;
    x_ = 0;
    lineHasText_ = false;
    if (y_ > pageHeight_ - 2 * lineHeight) startNewPage();
}

// The sink hears of a new page only when something is printed on it, so output that
// ends at the foot of a page does not eject a blank sheet.
void PageLayout::startNewPage() {
    if (pageOpenPending_) sink_.newPage(); // the page skipped to before stays blank
    pageOpenPending_ = true;
    ++page_;
    x_ = 0;
    y_ = 0;
    lineHasText_ = false;
}

} // namespace core
