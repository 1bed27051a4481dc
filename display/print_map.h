#pragma once
#include <QPageLayout>
#include <QPen>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "planning/candidate_table.h"

class QImage;
class QPrinter;

namespace korvane::display {

// How printing tells the passenger what went wrong: one plain sentence with a caption. The shell
// shows it in a message box owned by the map window with the button OK; tests record it.
class PrintMessages {
public:
    // detail, when not empty, goes below the text: what the user can do about it.
    virtual void showMessage(const QString& text, const QString& caption,
                             const QString& detail) = 0;

protected:
    ~PrintMessages() = default;
};

// The printout is laid out in units of its own (the layout below), and each unit prints as one
// device pixel: fitting the page to a map changes only how many of them go to an inch, and
// which way up the sheet lies. Never coarser than 600 an inch, where a row of twelve route
// numbers (3000 units) is 5 in wide.
inline constexpr int kMinPrintResolution = 600;
inline constexpr int kMaxPrintResolution = 1000000;  // keeps a sheet's sides in int pixels

// The system's default print queue (CUPS, through Qt PrintSupport) with its default paper and
// margins, at kMinPrintResolution dots per inch until printMap fits it to a map; null when the
// system names no default queue or Qt cannot use it.
// whyNot, when given, says why there is none (no default queue, or the queue that could not be
// opened and where to set one up), for the detail of printMap's message.
std::unique_ptr<QPrinter> openDefaultPrinter(QString* whyNot = nullptr);

// The tallest a line of text may be, in layout units: a tenth of each 100-unit row stays free.
inline constexpr qreal kPrintLineHeight = 90;

// How much room the layout takes, in layout units, from its top-left corner: 3W wide, or the
// 3001 units a full row of numbers takes if that is wider; down to the bottom of the banner's
// 100-unit row. Negative sizes and counts count as 0, a count past the table as the table.
QSizeF printLayoutSize(int32_t mapWidth, int32_t mapHeight, int32_t shownCount);

// How the page is set up for one printout.
struct PrintPageFit {
    int resolution = kMinPrintResolution;  // device pixels (= layout units) an inch
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
};

// The fewest pixels an inch, never fewer than kMinPrintResolution, at which a layout of
// layoutSize units fits page's printable area, and the orientation that lets it print larger:
// the page's own, unless turning the sheet needs fewer pixels an inch. The page's size and
// margins are kept. A page with no printable area gets kMinPrintResolution in its own
// orientation; one so small that the layout would need more than kMaxPrintResolution gets that.
PrintPageFit fitPrintPage(const QPageLayout& page, QSizeF layoutSize);

// What one printout shows; the shell fills it from the map surfaces, the ride pen, the candidate
// table and the two points of the last query. Nothing in it is changed.
struct MapPrintout {
    const QImage& workingSurface;  // the map with its overlays; its top-left W x H pixels print
    int32_t mapWidth;              // W, map pixels
    int32_t mapHeight;             // H, map pixels
    // Slots 0 to shownCount - 1 give the printed route numbers.
    const planning::CandidateTable& table;
    planning::MapPoint start;        // StartPoint: the start circle is drawn around 3 * start
    planning::MapPoint destination;  // DestinationPoint: the other circle, around 3 * destination
    QPen ridePen;                    // outlines both circles
    // The route list's lines when they are not route numbers (trips with one change, "27 → 44"):
    // printed instead of the numbers, each with a trailing blank, four a row at x = 1 + 750
    // (k mod 4), rows 100 apart as the numbers' are. Null or empty: the numbers print.
    const QStringList* lines = nullptr;
};

// Prints one page on printer; printer null (no default queue): the message
// "ОШИБКА ИНИЦИАЛИЗАЦИИ" with an empty caption, whyNoPrinter below it (or a note that no default
// printer is set up and where to set one), and result 1, nothing else. A queue that does not take
// the job gives the same message, naming the queue, and result 1. Otherwise result 0.
// The page is fitted to the layout first (fitPrintPage with printLayoutSize), and every
// position below is in layout units, one device pixel each, from the printable area's top-left
// corner:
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
// the printer's default font family and colours, at a size in layout units: the default font's
// size at kMinPrintResolution, made smaller where needed so that a line is at most
// kPrintLineHeight units high (rows are 100 apart) and the banner, the widest text, stays
// within the 3001 units of a full row. The printer's full-page mode is switched off.
// A working surface that is null while the map has a size cannot be transferred: the message
// "Ошибка перерисовки" (caption "Ошибка"), and the rest of the page prints.
// When the page cannot be started (the print job does not open), nothing is drawn or reported.
int printMap(QPrinter* printer, const MapPrintout& printout, PrintMessages& messages,
             const QString& whyNoPrinter = {});

}  // namespace korvane::display
