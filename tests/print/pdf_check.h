#pragma once
// The printed output of a job sent to the test's PDF queue (with-cups.sh), read
// back as the text and font list of its PDF.
#include <optional>
#include <string>

struct PrintedPdf {
    std::string text;  // pdftotext -layout: pages separated by form feeds
    std::string fonts; // pdffonts
    int pages = 0;
    std::string page1; // the first page as a binary PPM picture
    // Pixels of page 1 whose colour is clearly red rather than grey or black.
    int reddishPixels() const;
};

// True when the tests run with the PDF queue (MORVANE_PDF_DIR set).
bool havePdfQueue();

// Waits for the PDF of the job whose title contains `title`.
std::optional<PrintedPdf> waitForPdf(const std::string& title, int seconds = 90);
