#pragma once
#include <QByteArray>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// What poppler's tools read back from a printed PDF, in points from the sheet's top-left corner
// (y downwards): the words with pdftotext -bbox, the images as pdftocairo -svg places them.
// Poppler's word box starts at the text's origin and at the font's ascent above the baseline.
struct PdfWord {
    QString text;
    QRectF box;
};

struct PdfImage {
    QSize pixels;  // the embedded image's own size
    QRectF box;    // where it stands on the sheet
};

struct PdfPage {
    bool wordsRead = false;        // pdftotext ran and gave its output
    bool imagesRead = false;       // so did pdftocairo
    int pages = 0;                 // pages in the file
    QSizeF sheet;                  // the first page's sheet
    std::vector<PdfWord> words;    // line by line from the top, each line from the left
    std::vector<PdfImage> images;  // of the first page, in drawing order
};

// Runs a tool to its end (two minutes at most); its standard output, or nothing when it failed.
std::optional<QByteArray> runTool(const QString& program, const QStringList& arguments);

// The file's first page; the tools are pdftotext and pdftocairo (poppler-utils).
PdfPage readPdfPage(const QString& pdf);

// A box in points turned into device pixels at resolution, less the printable area's corner
// (device pixels from the sheet's corner): the units printMap lays the page out in.
QRectF toDevicePixels(const QRectF& points, int resolution, QPointF corner);
