#include "display/print_map.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <initializer_list>

namespace korvane::display {

using planning::MapPoint;
using routes::kMaxRoutes;

namespace {

// The page layout, in layout units.
constexpr qreal kMagnification = 3;  // each map pixel prints as a 3 x 3 block
constexpr qreal kLeft = 1;           // left edge of every text
constexpr qreal kTitleGap = 50;      // from the map's bottom edge to the title
constexpr qreal kFirstRowGap = 150;  // from the map's bottom edge to the first row of numbers
constexpr qreal kColumnStep = 250;   // from one number to the next in a row
constexpr qreal kRowEnd = 3000;      // a number that would start right of this opens a new row
constexpr qreal kRowStep = 100;      // from one row of numbers to the next
constexpr qreal kBannerGap = 200;    // from the row that would come next to the banner
constexpr qreal kCircleRadius = 20;  // of the circles around the start and destination points
// How many numbers a row holds: x = 1, 251, ..., 2751; the next would start past kRowEnd.
constexpr int32_t kNumbersPerRow = 12;
static_assert(kLeft + (kNumbersPerRow - 1) * kColumnStep <= kRowEnd &&
              kLeft + kNumbersPerRow * kColumnStep > kRowEnd);
// A full row of numbers reaches from x = 0 to kRowEnd + kLeft.
constexpr qreal kFullRowWidth = kRowEnd + kLeft;

constexpr qreal kPointsPerInch = 72;

// The page's and the messages' words, in the interface's language: made when used, so that
// they follow the translation in force.
struct Words {
    Q_DECLARE_TR_FUNCTIONS(PrintMap)
};

QString noPrinterText() {
    return Words::tr("ОШИБКА ИНИЦИАЛИЗАЦИИ");
}

// Where a user of any desktop sets up a printer: the desktop's printer settings, or CUPS's own
// pages, which every Debian print system serves.
QString whereToSetUp() {
    return Words::tr(
        "Принтер устанавливают и выбирают принтером по умолчанию в настройках печати "
        "системы или на странице CUPS http://localhost:631/ (там же видно, работает "
        "ли очередь); из терминала: lpoptions -d ИМЯ_ОЧЕРЕДИ.");
}

QString noDefaultQueue() {
    return Words::tr("Принтер по умолчанию не выбран.");
}

QString titleText() {
    return Words::tr("Номера маршрутов соединяющих указанные точки");
}

QString bannerText() {
    return Words::tr("Korvane — справочник маршрутов городских маршрутных такси");
}

// The layout gives each text the top-left corner of its line, where QPainter::drawText expects
// the start of the baseline: so the text goes down by the font's ascent.
void drawTextAt(QPainter& painter, qreal x, qreal top, const QString& text) {
    const QFontMetricsF metrics(painter.font(), painter.device());
    painter.drawText(QPointF(x, top + metrics.ascent()), text);
}

int32_t printedCount(int32_t shownCount) {
    // The ranking shows at most one trip a slot.
    assert(shownCount >= 0 && shownCount <= kMaxRoutes);
    return shownCount;
}

// The list lines of trips with one change are wider than numbers: a row holds four.
constexpr qreal kLineColumnStep = 750;
constexpr int32_t kLinesPerRow = 4;

// The count of numbers that take as many rows as count lines do, for the layout's height.
int32_t numbersForLines(qsizetype count) {
    const auto lines = static_cast<int32_t>(std::clamp<qsizetype>(count, 0, kMaxRoutes));
    return kNumbersPerRow * (lines / kLinesPerRow) + lines % kLinesPerRow;
}

// The top of the banner's line: 200 below the row where the next number would have gone.
qreal bannerTop(qreal mapBottom, int32_t printed) {
    return mapBottom + kFirstRowGap + kRowStep * (printed / kNumbersPerRow) + kBannerGap;
}

// The printer's default font in its own family, sized in layout units (pixels, so that the size
// does not follow the resolution the page was fitted to): as large as it is at the coarsest
// resolution, and smaller only where a line would be too tall for its row or the banner wider
// than a full row of numbers.
QFont layoutFont(QFont font, QPaintDevice* device) {
    const qreal defaultSize = font.pointSizeF() > 0
                                  ? font.pointSizeF() * kMinPrintResolution / kPointsPerInch
                                  : font.pixelSize();
    for (int size = std::max(1, qRound(defaultSize)); size > 1; --size) {
        font.setPixelSize(size);
        const QFontMetricsF metrics(font, device);
        if (metrics.height() <= kPrintLineHeight &&
            metrics.horizontalAdvance(bannerText()) <= kFullRowWidth - kLeft &&
            metrics.horizontalAdvance(titleText()) <= kFullRowWidth - kLeft) {
            return font;
        }
    }
    font.setPixelSize(1);
    return font;
}

// The fewest pixels an inch, from kMinPrintResolution up, at which size fits page's printable
// area as Qt rounds it to device pixels; 0 when it has no area.
int fittingResolution(const QPageLayout& page, QSizeF size) {
    const QRectF printable = page.paintRect(QPageLayout::Point);
    if (!(printable.width() > 0 && printable.height() > 0)) {
        return 0;
    }
    const auto fits = [&](int resolution) {
        const QRect pixels = page.paintRectPixels(resolution);
        return pixels.width() >= size.width() && pixels.height() >= size.height();
    };
    // The exact quotient first; Qt's rounding of the sheet and the margins to whole pixels may
    // then take a pixel an inch more or one less.
    const double needed = kPointsPerInch * std::max(size.width() / printable.width(),
                                                    size.height() / printable.height());
    int resolution = static_cast<int>(
        std::clamp<double>(std::ceil(needed), kMinPrintResolution, kMaxPrintResolution));
    while (resolution > kMinPrintResolution && fits(resolution - 1)) {
        --resolution;
    }
    while (resolution < kMaxPrintResolution && !fits(resolution)) {
        ++resolution;
    }
    return resolution;
}

}  // namespace

std::unique_ptr<QPrinter> openDefaultPrinter(QString* whyNot) {
    const QPrinterInfo queue = QPrinterInfo::defaultPrinter();
    if (queue.isNull()) {
        if (whyNot != nullptr) {
            *whyNot = noDefaultQueue() + QLatin1Char('\n') + whereToSetUp();
        }
        return nullptr;
    }
    auto printer = std::make_unique<QPrinter>(queue, QPrinter::HighResolution);
    // Without a print system to drive the queue Qt falls back to PDF output: no printer.
    if (!printer->isValid() || printer->outputFormat() != QPrinter::NativeFormat ||
        printer->printerName() != queue.printerName()) {
        if (whyNot != nullptr) {
            *whyNot = Words::tr(
                          "Не удалось открыть очередь печати «%1», принтер по "
                          "умолчанию.\n")
                          .arg(queue.printerName()) +
                      whereToSetUp();
        }
        return nullptr;
    }
    printer->setResolution(kMinPrintResolution);
    return printer;
}

QSizeF printLayoutSize(int32_t mapWidth, int32_t mapHeight, int32_t shownCount) {
    // In qreal: 3 * W and 3 * H stay exact for every int32 value.
    const qreal mapBottom = kMagnification * std::max(mapHeight, 0);
    return {std::max(kMagnification * std::max(mapWidth, 0), kFullRowWidth),
            bannerTop(mapBottom, printedCount(shownCount)) + kRowStep};
}

PrintPageFit fitPrintPage(const QPageLayout& page, QSizeF layoutSize) {
    PrintPageFit best{0, page.orientation()};
    // The page's own orientation first: the other one only when it prints the layout larger.
    const QPageLayout::Orientation other = page.orientation() == QPageLayout::Portrait
                                               ? QPageLayout::Landscape
                                               : QPageLayout::Portrait;
    for (const QPageLayout::Orientation orientation : {page.orientation(), other}) {
        QPageLayout turned = page;
        turned.setOrientation(orientation);
        const int resolution = fittingResolution(turned, layoutSize);
        if (resolution > 0 && (best.resolution == 0 || resolution < best.resolution)) {
            best = {resolution, orientation};
        }
    }
    if (best.resolution == 0) {
        return {kMinPrintResolution, page.orientation()};
    }
    return best;
}

int printMap(QPrinter* printer, const MapPrintout& printout, PrintMessages& messages,
             const QString& whyNoPrinter) {
    if (printer == nullptr) {
        messages.showMessage(noPrinterText(), QString(),
                             whyNoPrinter.isEmpty()
                                 ? noDefaultQueue() + QLatin1Char('\n') + whereToSetUp()
                                 : whyNoPrinter);
        return 1;
    }
    // Without full-page mode the painter's origin is the printable area's top-left corner, and
    // with no transform of our own one painter unit, one layout unit, is one device pixel.
    printer->setFullPage(false);
    const bool printsLines = printout.lines != nullptr && !printout.lines->isEmpty();
    const int32_t printed = printsLines ? numbersForLines(printout.lines->size())
                                        : printedCount(printout.table.shownCount);
    const PrintPageFit fit = fitPrintPage(
        printer->pageLayout(), printLayoutSize(printout.mapWidth, printout.mapHeight, printed));
    printer->setPageOrientation(fit.orientation);
    printer->setResolution(fit.resolution);
    QPainter painter;
    // Qt opens the print job and its first page together in begin() and closes both in end().
    // When begin() fails Qt has opened neither, so there is nothing left to end; but nothing
    // was printed either, and the user is told so rather than left waiting for a page.
    if (!painter.begin(printer)) {
        const QString queue = printer->outputFormat() == QPrinter::NativeFormat
                                  ? printer->printerName()
                                  : printer->outputFileName();
        messages.showMessage(
            noPrinterText(), QString(),
            Words::tr("Очередь печати «%1» не приняла задание.\n").arg(queue) + whereToSetUp());
        return 1;
    }

    const qreal width = std::max(printout.mapWidth, 0);
    const qreal height = std::max(printout.mapHeight, 0);
    if (width > 0 && height > 0) {
        if (printout.workingSurface.isNull()) {
            messages.showMessage(Words::tr("Ошибка перерисовки"), Words::tr("Ошибка"), QString());
        } else {
            // One scaled draw straight onto the page: no enlarged copy of the map is made, and
            // without smoothing each map pixel stays one solid block. Lossless: Qt would
            // otherwise send the map as a JPEG, whose colours bleed across the thin route lines.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.setRenderHint(QPainter::LosslessImageRendering, true);
            painter.drawImage(QRectF(0, 0, kMagnification * width, kMagnification * height),
                              printout.workingSurface, QRectF(0, 0, width, height));
        }
    }

    painter.setFont(layoutFont(painter.font(), printer));
    const qreal mapBottom = kMagnification * height;
    drawTextAt(painter, kLeft, mapBottom + kTitleGap, titleText());
    qreal x = kLeft;
    qreal y = mapBottom + kFirstRowGap;
    for (int32_t k = 0; printsLines && k < printout.lines->size(); ++k) {
        drawTextAt(painter, kLeft + kLineColumnStep * (k % kLinesPerRow),
                   y + kRowStep * (k / kLinesPerRow), printout.lines->at(k) + QLatin1Char(' '));
    }
    for (int32_t k = 0; !printsLines && k < printed; ++k) {
        drawTextAt(painter, x, y, QStringLiteral("%1 ").arg(printout.table.slots[k].routeNumber));
        x += kColumnStep;
        if (x > kRowEnd) {
            x = kLeft;
            y += kRowStep;
        }
    }
    drawTextAt(painter, kLeft, bannerTop(mapBottom, printed), bannerText());

    painter.setPen(printout.ridePen);
    painter.setBrush(Qt::white);
    for (const MapPoint centre : {printout.start, printout.destination}) {
        painter.drawEllipse(QRectF(kMagnification * centre.x - kCircleRadius,
                                   kMagnification * centre.y - kCircleRadius, 2 * kCircleRadius,
                                   2 * kCircleRadius));
    }
    painter.end();
    return 0;
}

}  // namespace korvane::display
