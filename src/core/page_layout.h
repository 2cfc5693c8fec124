#pragma once
// Lays text lines out on printed pages the way the printer's text device does:
// from the top-left of the printable area, breaking a line that is too wide after
// the last character that fits (inside a word too), tabs to multiples of eight
// average character widths, form feed to a new page, carriage return ignored.
// A line with text is charHeight() + 2 high, an empty one charHeight(); the next line
// goes to a new page when its top would lie below pageHeight - 2 * that height.
#include <cstddef>
#include <string_view>

namespace core {

// What the layout needs to know of the printer's font, in device pixels.
class TextMetrics {
  public:
    virtual ~TextMetrics() = default;
    virtual int textWidth(std::string_view text) = 0; // width of a run without tabs
    // The same for whole characters of a line shown as UTF-8.
    virtual int utf8Width(std::string_view text) { return textWidth(text); }
    virtual int charHeight() = 0; // the font's character height
    virtual int averageCharWidth() = 0;
};

// Receives the layout's output; the printer adapter turns it into GDI calls.
class PageSink {
  public:
    virtual ~PageSink() = default;
    virtual void newPage() = 0; // called before any text of every page after the first
    virtual void textOut(int x, int y, std::string_view text) = 0;
    // Whole characters of a line shown as UTF-8.
    virtual void utf8TextOut(int x, int y, std::string_view text) { textOut(x, y, text); }
};

class PageLayout {
  public:
    PageLayout(TextMetrics& metrics, PageSink& sink, int pageWidth, int pageHeight);
    // Writes one line followed by a line end; a line shown as UTF-8 (LineStore::utf8)
    // is measured and broken by whole characters, as the pane shows it.
    void writeLine(std::string_view line, bool utf8 = false);
    int page() const { return page_; } // 0-based page of the current position
    int x() const { return x_; }
    int y() const { return y_; }

  private:
    void endLine(int lineHeight);
    void startNewPage();
    int currentLineHeight();
    void tab();
    void writeRun(std::string_view run);
    std::size_t fittingPrefix(std::string_view run, int room, int& width);
    void emit(std::string_view text);
    int width(std::string_view text);
    std::size_t boundary(std::string_view run, std::size_t at) const;
    bool utf8_ = false; // the line being written shows as UTF-8
    TextMetrics& metrics_;
    PageSink& sink_;
    int pageWidth_;
    int pageHeight_;
    int page_ = 0;
    int x_ = 0;
    int y_ = 0;
    bool lineHasText_ = false;
    bool pageOpenPending_ = false; // moved to a new page the sink has not been told of yet
};

} // namespace core
