#include "display/print_map.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <initializer_list>

namespace {

// The page layout, in device pixels.
constexpr qreal kMagnification = 3;  // each map pixel prints as a 3 x 3 block
constexpr qreal kLeft = 1;           // left edge of every text
constexpr qreal kTitleGap = 50;      // from the map's bottom edge to the title
constexpr qreal kFirstRowGap = 150;  // from the map's bottom edge to the first row of numbers
constexpr qreal kColumnStep = 250;   // from one number to the next in a row
constexpr qreal kRowEnd = 3000;      // a number that would start right of this opens a new row
constexpr qreal kRowStep = 100;      // from one row of numbers to the next
constexpr qreal kBannerGap = 200;    // from the row that would come next to the banner
constexpr qreal kCircleRadius = 20;  // of the circles around the start and destination points

const QString kNoPrinterText = QStringLiteral("ОШИБКА ИНИЦИАЛИЗАЦИИ");
const QString kTransferFailedText = QStringLiteral("Ошибка перерисовки");
const QString kTransferFailedCaption = QStringLiteral("Ошибка");
const QString kTitle = QStringLiteral("Номера маршрутов соединяющих указанные точки");
const QString kBanner = QStringLiteral("Korvane — справочник маршрутов городских маршрутных такси");

// The layout gives each text the top-left corner of its line, where QPainter::drawText expects
// the start of the baseline: so the text goes down by the font's ascent.
void drawTextAt(QPainter& painter, qreal x, qreal top, const QString& text) {
    const QFontMetricsF metrics(painter.font(), painter.device());
    painter.drawText(QPointF(x, top + metrics.ascent()), text);
}

}  // namespace

std::unique_ptr<QPrinter> openDefaultPrinter() {
    const QPrinterInfo queue = QPrinterInfo::defaultPrinter();
    if (queue.isNull()) {
        return nullptr;
    }
    auto printer = std::make_unique<QPrinter>(queue, QPrinter::HighResolution);
    // Without a print system to drive the queue Qt falls back to PDF output: no printer.
    if (!printer->isValid() || printer->outputFormat() != QPrinter::NativeFormat ||
        printer->printerName() != queue.printerName()) {
        return nullptr;
    }
    printer->setResolution(kPrintResolution);
    return printer;
}

int printMap(QPrinter* printer, const MapPrintout& printout, PrintMessages& messages) {
    if (printer == nullptr) {
        messages.showMessage(kNoPrinterText, QString());
        return 1;
    }
    // Without full-page mode the painter's origin is the printable area's top-left corner, and
    // with no transform of our own one painter unit is one device pixel.
    printer->setFullPage(false);
    QPainter painter;
    // Qt opens the print job and its first page together in begin() and closes both in end().
    // When begin() fails Qt has opened neither, so there is nothing left to end.
    if (!painter.begin(printer)) {
        return 0;
    }

    // Positions are computed in qreal: 3 * H and 3 * S.x stay exact for every int32 value.
    const qreal width = std::max(printout.mapWidth, 0);
    const qreal height = std::max(printout.mapHeight, 0);
    if (width > 0 && height > 0) {
        if (printout.workingSurface.isNull()) {
            messages.showMessage(kTransferFailedText, kTransferFailedCaption);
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

    const qreal mapBottom = kMagnification * height;
    drawTextAt(painter, kLeft, mapBottom + kTitleGap, kTitle);
    // A count outside the table (it is never written so) prints no more numbers than slots.
    const int32_t shown = std::clamp(printout.table.shownCount, 0, kMaxRoutes);
    qreal x = kLeft;
    qreal y = mapBottom + kFirstRowGap;
    for (int32_t k = 0; k < shown; ++k) {
        drawTextAt(painter, x, y, QStringLiteral("%1 ").arg(printout.table.slots[k].routeNumber));
        x += kColumnStep;
        if (x > kRowEnd) {
            x = kLeft;
            y += kRowStep;
        }
    }
    drawTextAt(painter, kLeft, y + kBannerGap, kBanner);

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
