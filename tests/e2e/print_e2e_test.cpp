// The end-to-end print: the real program prints a trip on a real CUPS queue that writes the job's
// PDF to a file, and poppler's tools read the page back: the whole map, and the texts where the
// layout puts them. With no default queue left the program says so. Only as root, since the
// queue changes the machine's print system.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

#include "display/print_map.h"
#include "tests/display/pdf_page.h"
#include "tests/e2e/desktop.h"
#include "tests/e2e/print_queue.h"

using namespace korvane::display;
using namespace korvane::planning;

namespace {

// Poppler's word box starts at the text's origin and at the font's ascent above the baseline, so
// a text placed by the top-left corner of its line reads back within a fraction of a pixel.
constexpr double kTextTolerance = 0.5;

const QString kTitle = QStringLiteral("Номера маршрутов соединяющих указанные точки");

struct Word {
    QString text;
    QRectF box;  // device pixels from the printable area's top-left corner
};

// The program on the demo city with the test queue as the system's default queue. The queue is
// set up before the program starts and taken down when the test ends, however it ends.
class PrintDesktop : public Desktop {
protected:
    void SetUp() override {
        for (const char* tool : {"pdftotext", "pdftocairo", "pdfimages"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                GTEST_SKIP() << tool << " (poppler-utils) is not installed: cannot read the "
                             << "printed page back";
            }
        }
        ASSERT_TRUE(m_folder.isValid());
        // The print system of this machine, as the program sees it: no server, queue or
        // per-user default named in the environment, and no home folder of a real user.
        for (const char* name : {"CUPS_SERVER", "PRINTER", "LPDEST", "HOME"}) {
            m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qunsetenv(name);
        }
        qputenv("HOME", QFile::encodeName(m_folder.path()));
        output = QDir(m_folder.path()).filePath(QStringLiteral("jobs/page.pdf"));
        const PrintQueue::Result raised = queue.up(output);
        if (raised.status == 77) {
            GTEST_SKIP() << "no print queue can be set up here: " << raised.said.toStdString();
        }
        ASSERT_EQ(raised.status, 0) << raised.said.toStdString();
        Desktop::SetUp();
    }

    void TearDown() override {
        run.reset();
        session.reset();
        if (queue.raised()) {
            const PrintQueue::Result result = queue.down();
            EXPECT_EQ(result.status, 0) << result.said.toStdString();
        }
        for (const Saved& saved : m_saved) {
            if (saved.set) {
                qputenv(saved.name, saved.value);
            } else {
                qunsetenv(saved.name);
            }
        }
    }

    QProcessEnvironment programEnvironment() const override {
        QProcessEnvironment environment = Desktop::programEnvironment();
        for (const char* name : {"CUPS_SERVER", "PRINTER", "LPDEST"}) {
            environment.remove(QString::fromLatin1(name));
        }
        return environment;
    }

    // A new visible window of the program, not one of those given, within the timeout.
    QString newWindow(const QStringList& known, int timeoutMs = 10000) const {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            for (const QString& window : session->windowsOf(run->pid())) {
                if (!known.contains(window)) {
                    return window;
                }
            }
            pause(50);
        }
        return {};
    }

    bool goneWithin(const QString& window, int timeoutMs) const {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (!session->windowsOf(run->pid()).contains(window)) {
                return true;
            }
            pause(50);
        }
        return false;
    }

    // "Печать" as a passenger chooses it from the keyboard: Alt+F opens the File menu with its
    // first command, "Печать", highlighted, and Enter carries it out.
    void choosePrint() {
        const QStringList known = session->windowsOf(run->pid());
        session->keys(QStringLiteral("alt+f"));
        const QString menu = newWindow(known);
        ASSERT_FALSE(menu.isEmpty()) << "Alt+F opened no menu";
        session->keys(QStringLiteral("Return"));
        ASSERT_TRUE(goneWithin(menu, 10000)) << "the menu did not close";
    }

    // xprop's value of a text property, without its quotes.
    QString textProperty(const QString& window, const QString& property) const {
        const QString line = session->propertyOf(window, property).trimmed();
        const int equals = line.indexOf(QLatin1Char('='));
        QString value = equals < 0 ? QString() : line.mid(equals + 1).trimmed();
        if (value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) {
            value = value.mid(1, value.size() - 2);
        }
        return value;
    }

    struct Saved {
        const char* name;
        QByteArray value;
        bool set;
    };

    QTemporaryDir m_folder{QDir::tempPath() + QStringLiteral("/korvane-print-XXXXXX")};
    std::vector<Saved> m_saved;
    QString output;  // where the queue writes each job
    PrintQueue queue;
};

TEST_F(PrintDesktop, PrintsTheTripOnOnePageAndWithoutADefaultQueueSaysSo) {
    // The README's first trip: from the market to пл. Свободы.
    const MapPoint start{386, 628};
    const MapPoint destination{955, 796};
    ASSERT_TRUE(clickable(start) && clickable(destination)) << "the trip is not on the screen";
    ASSERT_TRUE(placeStart(start)) << "the start was not placed";
    session->click(onScreen(destination), 1);
    parkPointer();
    oracle.tripQuery(start, destination);
    ASSERT_EQ(settleOn(oracle.surfaces.working, "trips"), 0);
    std::vector<int32_t> shown;
    for (int32_t k = 0; k < oracle.table->shownCount; ++k) {
        shown.push_back(oracle.table->slots[static_cast<size_t>(k)].routeNumber);
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{244, 13, 73, 37, 91, 97, 36}));

    // The page as printMap sets it up for the default queue and the demo city: the map (7200 x
    // 5400 layout units) is wider than a portrait A4 sheet's short side holds at 600 dpi, so the
    // sheet is turned and the resolution raised until the whole layout fits. Then the printable
    // area in device pixels, and its corner on the sheet (Qt keeps margins of its own inside the
    // queue's printable sheet).
    const std::unique_ptr<QPrinter> printer = openDefaultPrinter();
    ASSERT_NE(printer, nullptr) << "the test queue is not the default queue";
    printer->setFullPage(false);
    const QSizeF layout =
        printLayoutSize(oracle.surfaces.width, oracle.surfaces.height, oracle.table->shownCount);
    const PrintPageFit fit = fitPrintPage(printer->pageLayout(), layout);
    EXPECT_EQ(fit.orientation, QPageLayout::Landscape);
    EXPECT_GT(fit.resolution, kMinPrintResolution);
    printer->setPageOrientation(fit.orientation);
    printer->setResolution(fit.resolution);
    const QRect printable = printer->pageRect(QPrinter::DevicePixel).toRect();
    const QRect sheet = printer->paperRect(QPrinter::DevicePixel).toRect();
    const QPointF corner = printable.topLeft() - sheet.topLeft();
    EXPECT_LE(layout.width(), printable.width());
    EXPECT_LE(layout.height(), printable.height());

    choosePrint();
    const PrintQueue::Result job = queue.wait(60);
    ASSERT_EQ(job.status, 0) << job.said.toStdString();
    ASSERT_TRUE(QFile::exists(output)) << "the queue wrote no file";

    const PdfPage page = readPdfPage(output);
    ASSERT_TRUE(page.wordsRead && page.imagesRead);
    EXPECT_EQ(page.pages, 1);
    EXPECT_GT(page.sheet.width(), page.sheet.height()) << "the sheet is not turned";
    std::vector<Word> words;
    for (const PdfWord& word : page.words) {
        words.push_back({word.text, toDevicePixels(word.box, fit.resolution, corner)});
    }
    const QStringList titleWords = kTitle.split(QLatin1Char(' '));
    ASSERT_GT(words.size(), static_cast<size_t>(titleWords.size()) + shown.size());

    // The title at (1, 3H + 50): its first word's left edge is at x = 1, which places the
    // printable area's corner on the sheet as Qt says.
    const double mapBottom = 3.0 * oracle.surfaces.height;
    size_t w = 0;
    for (const QString& titleWord : titleWords) {
        SCOPED_TRACE(titleWord.toStdString());
        EXPECT_EQ(words[w].text, titleWord);
        EXPECT_NEAR(words[w].box.top(), mapBottom + 50, kTextTolerance);
        ++w;
    }
    EXPECT_NEAR(words[0].box.left(), 1, kTextTolerance);
    // The route numbers shown, in their order, 250 apart in one row at 3H + 150.
    for (size_t k = 0; k < shown.size(); ++k, ++w) {
        SCOPED_TRACE(::testing::Message() << "number " << k);
        EXPECT_EQ(words[w].text, QString::number(shown[k]));
        EXPECT_NEAR(words[w].box.left(), 1 + 250.0 * static_cast<double>(k % 12), kTextTolerance);
        EXPECT_NEAR(words[w].box.top(), mapBottom + 150 + 100.0 * (k / 12), kTextTolerance);
    }
    // The banner 200 below the row where the next number would have gone.
    const double bannerTop = mapBottom + 150 + 100.0 * (shown.size() / 12) + 200;
    EXPECT_NEAR(words[w].box.left(), 1, kTextTolerance);
    for (; w < words.size(); ++w) {
        EXPECT_NEAR(words[w].box.top(), bannerTop, kTextTolerance) << words[w].text.toStdString();
    }
    // Every text inside the printable area, each line within its 100-unit row.
    const QRectF area(QPointF(0, 0), QSizeF(printable.size()));
    for (const Word& word : words) {
        EXPECT_TRUE(area.contains(word.box)) << word.text.toStdString();
        EXPECT_LE(word.box.height(), 100) << word.text.toStdString();
    }

    // The whole map on the page: one image of the map's size, placed at (0, 0) three times
    // enlarged, inside the printable area; and it is the working surface with the trips drawn,
    // pixel for pixel.
    ASSERT_EQ(page.images.size(), 1u);
    EXPECT_EQ(page.images[0].pixels, QSize(oracle.surfaces.width, oracle.surfaces.height));
    const QRectF map = toDevicePixels(page.images[0].box, fit.resolution, corner);
    EXPECT_NEAR(map.left(), 0, kTextTolerance);
    EXPECT_NEAR(map.top(), 0, kTextTolerance);
    EXPECT_NEAR(map.width(), 3.0 * oracle.surfaces.width, kTextTolerance);
    EXPECT_NEAR(map.height(), 3.0 * oracle.surfaces.height, kTextTolerance);
    EXPECT_TRUE(area.contains(
        map.adjusted(kTextTolerance, kTextTolerance, -kTextTolerance, -kTextTolerance)))
        << "the map reaches past the printable area";
    const QString prefix = QDir(m_folder.path()).filePath(QStringLiteral("map"));
    ASSERT_TRUE(runTool(QStringLiteral("pdfimages"), {QStringLiteral("-png"), output, prefix}));
    const QImage printed =
        QImage(prefix + QStringLiteral("-000.png")).convertToFormat(QImage::Format_RGB32);
    const QImage expected =
        oracle.surfaces.working.copy(0, 0, oracle.surfaces.width, oracle.surfaces.height)
            .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(printed.size(), expected.size());
    int wrong = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            wrong += (printed.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF);
        }
    }
    EXPECT_EQ(wrong, 0) << "map pixels printed otherwise than the working surface shows them";

    // No default queue any more: "Печать" brings up the message box, owned by the map window,
    // with an empty caption, and prints nothing.
    const PrintQueue::Result removed = queue.noDefault();
    ASSERT_EQ(removed.status, 0) << removed.said.toStdString();
    QFile::remove(output);
    const QStringList known = session->windowsOf(run->pid());
    choosePrint();
    const QString box = newWindow(known);
    ASSERT_FALSE(box.isEmpty()) << "no message box came up";
    EXPECT_TRUE(textProperty(box, QStringLiteral("_NET_WM_NAME")).trimmed().isEmpty())
        << session->propertyOf(box, QStringLiteral("_NET_WM_NAME")).toStdString();
    EXPECT_TRUE(textProperty(box, QStringLiteral("WM_NAME")).trimmed().isEmpty())
        << session->propertyOf(box, QStringLiteral("WM_NAME")).toStdString();
    // xprop: "WM_TRANSIENT_FOR(WINDOW): window id # 0x400006".
    const QString owner = session->propertyOf(box, QStringLiteral("WM_TRANSIENT_FOR"));
    EXPECT_EQ(owner.section(QLatin1Char('#'), 1).trimmed().toULongLong(nullptr, 0),
              mapWindow.toULongLong())
        << owner.toStdString();
    EXPECT_TRUE(session->propertyOf(box, QStringLiteral("_NET_WM_WINDOW_TYPE"))
                    .contains(QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG")));
    ASSERT_TRUE(waitForKeyboard(box)) << "the message box did not get the keyboard";
    session->keys(QStringLiteral("Return"));
    EXPECT_TRUE(goneWithin(box, 10000)) << "Enter did not close the message box";
    EXPECT_TRUE(run->running()) << run->standardError().toStdString();
    EXPECT_FALSE(QFile::exists(output));
}

}  // namespace
