#pragma once
#include <QPen>
#include <QString>
#include <cstdint>
#include <memory>

#include "planning/candidate_table.h"

class QImage;
class QPrinter;

// How printing tells the passenger what went wrong: one plain sentence with a caption. The shell
// shows it in a message box owned by the map window with the button OK; tests record it.
class PrintMessages {
public:
    virtual void showMessage(const QString& text, const QString& caption) = 0;

protected:
    ~PrintMessages() = default;
};

// The resolution the printout is laid out in. CUPS drivers rasterise the page at their own
// resolution, so Qt's device pixels are a unit of our choosing: at 600 dpi a row of twelve route
// numbers (3000 pixels, 5 in) fits an A4 or Letter sheet and the 100-pixel rows are 12 pt apart,
// room for the default font; at Qt's own 1200 dpi the rows would overlap.
inline constexpr int kPrintResolution = 600;

// The system's default print queue (CUPS, through Qt PrintSupport) at kPrintResolution dots per
// inch, with its default paper and margins; null when the system names no default queue or Qt
// cannot use it.
std::unique_ptr<QPrinter> openDefaultPrinter();

// What one printout shows; the shell fills it from the map surfaces, the ride pen, the candidate
// table and the two points of the last query. Nothing in it is changed.
struct MapPrintout {
    const QImage& workingSurface;  // the map with its overlays; its top-left W x H pixels print
    int32_t mapWidth;              // W, map pixels
    int32_t mapHeight;             // H, map pixels
    const CandidateTable& table;   // slots 0 to shownCount - 1 give the printed route numbers
    MapPoint start;                // StartPoint: the start circle is drawn around 3 * start
    MapPoint destination;          // DestinationPoint: the other circle, around 3 * destination
    QPen ridePen;                  // outlines both circles
};

// Prints one page on printer; printer null (no default queue): the message
// "ОШИБКА ИНИЦИАЛИЗАЦИИ" with an empty caption and result 1, nothing else. Otherwise result 0.
// Every position is in the printer's device pixels from the printable area's top-left corner:
//
//   (0,0) +--------------+        the working surface, each map pixel a 3 x 3 block
//         |   3W x 3H    |
//         +--------------+
//   (1, 3H + 50)   Номера маршрутов соединяющих указанные точки
//   (1, 3H + 150)  n0  n1  ...  n11       number k at x = 1 + 250 (k mod 12),
//   (1, 3H + 250)  n12 ...                             y = 3H + 150 + 100 (k div 12)
//   200 below the row that would come next: the banner line
//
// and two circles of radius 20 around 3 * start and 3 * destination, outlined with the ride pen
// and filled white, over everything else. Each number prints as "%d " (with its trailing blank).
// A text's position is the top-left corner of its line, as the layout counts it. The texts use
// the printer's default font and colours. The printer's full-page mode is switched off.
// A working surface that is null while the map has a size cannot be transferred: the message
// "Ошибка перерисовки" (caption "Ошибка"), and the rest of the page prints.
// When the page cannot be started (the print job does not open), nothing is drawn or reported.
int printMap(QPrinter* printer, const MapPrintout& printout, PrintMessages& messages);
