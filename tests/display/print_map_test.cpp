#include "display/print_map.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPen>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

// Print layout tests: printMap draws on a PDF printer, poppler's tools read the page back.
// pdftotext -bbox gives each word's box in points from the page's top-left corner; pdftoppm
// renders the page, and render() below reads it back one device pixel at a time.

namespace {

void ensureGuiApplication() {
    static int argc = 1;
    static char name[] = "print_tests";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends: Qt wants one application object for all the tests.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

struct Message {
    QString text, caption;
    bool operator==(const Message&) const = default;
};

void PrintTo(const Message& m, std::ostream* os) {
    *os << '"' << m.text.toStdString() << "\" / \"" << m.caption.toStdString() << '"';
}

class RecordedMessages final : public PrintMessages {
public:
    void showMessage(const QString& text, const QString& caption) override {
        shown.push_back({text, caption});
    }
    std::vector<Message> shown;
};

struct Word {
    QString text;
    QRectF box;  // device pixels from the printable area's top-left corner
};

constexpr double kPointsPerInch = 72;
constexpr int kMarginPoints = 36;  // half an inch all round: the printable area is not the sheet

// The map pixel (x, y) of the test surface: every pixel differs from its neighbours.
QRgb mapColour(int x, int y) {
    return qRgb(40 + 17 * x % 200, 30 + 23 * y % 200, 255 - 9 * x);
}

QImage testSurface(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, mapColour(x, y));
        }
    }
    return image;
}

const QPen kRidePen(QColor(0, 128, 0), 2);

class PrintMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureGuiApplication();
        ASSERT_TRUE(m_dir.isValid());
    }

    // A PDF printer on a tall custom sheet, large enough for 800 route numbers at 300 dpi.
    std::unique_ptr<QPrinter> pdfPrinter(int resolution, const QString& file) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        printer->setResolution(resolution);
        printer->setPageSize(
            QPageSize(QSizeF(14, 30), QPageSize::Inch, QString(), QPageSize::ExactMatch));
        printer->setPageMargins(
            QMarginsF(kMarginPoints, kMarginPoints, kMarginPoints, kMarginPoints),
            QPageLayout::Point);
        return printer;
    }

    // Prints on a fresh PDF file and returns its path.
    QString print(const MapPrintout& printout, int resolution = 300) {
        const QString file = m_dir.filePath(QStringLiteral("page%1.pdf").arg(++m_files));
        auto printer = pdfPrinter(resolution, file);
        m_resolution = resolution;
        m_result = printMap(printer.get(), printout, m_messages);
        return file;
    }

    double marginPixels() const { return kMarginPoints * m_resolution / kPointsPerInch; }

    static bool haveTool(const char* tool) {
        return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty();
    }

    // The words of the page, line by line, their boxes in device pixels.
    std::vector<Word> words(const QString& pdf) const {
        QProcess tool;
        tool.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                    QStringLiteral("-")});
        EXPECT_TRUE(tool.waitForFinished(60000));
        const QString html = QString::fromUtf8(tool.readAllStandardOutput());
        static const QRegularExpression wordPattern(
            QStringLiteral(R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" )re"
                           R"re(xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re"));
        const double scale = m_resolution / kPointsPerInch;
        std::vector<Word> result;
        for (const auto& match : wordPattern.globalMatch(html)) {
            const double x0 = match.captured(1).toDouble() * scale - marginPixels();
            const double y0 = match.captured(2).toDouble() * scale - marginPixels();
            const double x1 = match.captured(3).toDouble() * scale - marginPixels();
            const double y1 = match.captured(4).toDouble() * scale - marginPixels();
            result.push_back({match.captured(5), QRectF(QPointF(x0, y0), QPointF(x1, y1))});
        }
        // Line by line from the top, each line from the left: poppler's own reading order
        // varies with how close the lines stand.
        std::stable_sort(result.begin(), result.end(), [](const Word& a, const Word& b) {
            const int lineA = qRound(a.box.top());
            const int lineB = qRound(b.box.top());
            return lineA != lineB ? lineA < lineB : a.box.left() < b.box.left();
        });
        return result;
    }

    // The printable area's top-left width x height device pixels as pdftoppm renders them,
    // one picture pixel per device pixel. pdftoppm smooths every image it enlarges less than
    // four times, whatever the PDF asks for, so the page is rendered at four times the
    // printer's resolution (the map's pixels then enlarge twelve times and stay sharp) and each
    // device pixel is read at its centre. Vector edges are rendered without smoothing.
    QImage render(const QString& pdf, int width, int height) const {
        constexpr int kOversampling = 4;
        const QString prefix = m_dir.filePath(QStringLiteral("render"));
        const int margin = qRound(marginPixels()) * kOversampling;
        const int status = QProcess::execute(
            QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(m_resolution * kOversampling),
             QStringLiteral("-x"), QString::number(margin), QStringLiteral("-y"),
             QString::number(margin), QStringLiteral("-W"), QString::number(width * kOversampling),
             QStringLiteral("-H"), QString::number(height * kOversampling),
             QStringLiteral("-aaVector"), QStringLiteral("no"), QStringLiteral("-singlefile"),
             QStringLiteral("-png"), pdf, prefix});
        EXPECT_EQ(status, 0);
        const QImage rendered(prefix + QStringLiteral(".png"));
        if (rendered.isNull()) {
            return rendered;
        }
        QImage page(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                page.setPixel(x, y,
                              rendered.pixel(kOversampling * x + kOversampling / 2,
                                             kOversampling * y + kOversampling / 2));
            }
        }
        return page;
    }

    QTemporaryDir m_dir;
    RecordedMessages m_messages;
    int m_result = -1;
    int m_resolution = 0;
    int m_files = 0;
};

#define SKIP_WITHOUT(tool)                                    \
    if (!haveTool(tool)) {                                    \
        GTEST_SKIP() << tool                                  \
            " (poppler-utils) is not installed: cannot read " \
            "the printed page back";                          \
    }

CandidateTable tableOfNumbers(std::vector<int32_t> numbers, int32_t shownCount) {
    CandidateTable table;
    for (size_t k = 0; k < numbers.size(); ++k) {
        table.slots[k].routeNumber = numbers[k];
    }
    table.count = static_cast<int32_t>(numbers.size());
    table.shownCount = shownCount;
    return table;
}

std::vector<int32_t> numbersFrom(int32_t first, int count) {
    std::vector<int32_t> numbers;
    for (int k = 0; k < count; ++k) {
        numbers.push_back(first + k);
    }
    return numbers;
}

// Texts are placed by the top-left corner of their line. Poppler's word box starts at the text's
// origin and at the font's ascent above the baseline, so both corners read back within a
// fraction of a pixel; a text placed by its baseline would stand a whole ascent too high.
constexpr double kTextTolerance = 0.5;

void expectWordAt(const Word& word, const QString& text, double x, double y) {
    SCOPED_TRACE(word.text.toStdString());
    EXPECT_EQ(word.text, text);
    EXPECT_NEAR(word.box.left(), x, kTextTolerance);
    EXPECT_NEAR(word.box.top(), y, kTextTolerance);
}

const QStringList kTitleWords =
    QStringLiteral("Номера маршрутов соединяющих указанные точки").split(' ');
const QStringList kBannerWords =
    QStringLiteral("Korvane — справочник маршрутов городских маршрутных такси").split(' ');

// Title, numbers and banner, word by word, against the layout for a map H pixels high.
void expectTextLayout(const std::vector<Word>& page, int32_t mapHeight,
                      const std::vector<int32_t>& numbers, double bannerTop) {
    const double bottom = 3.0 * mapHeight;
    const size_t expectedWords = kTitleWords.size() + numbers.size() + kBannerWords.size();
    ASSERT_EQ(page.size(), expectedWords);
    size_t w = 0;
    for (const QString& titleWord : kTitleWords) {
        EXPECT_EQ(page[w].text, titleWord);
        EXPECT_NEAR(page[w].box.top(), bottom + 50, kTextTolerance) << titleWord.toStdString();
        ++w;
    }
    EXPECT_NEAR(page[0].box.left(), 1, kTextTolerance);
    for (size_t k = 0; k < numbers.size(); ++k, ++w) {
        SCOPED_TRACE(::testing::Message() << "number " << k);
        expectWordAt(page[w], QString::number(numbers[k]), 1 + 250.0 * (k % 12),
                     bottom + 150 + 100.0 * (k / 12));
    }
    EXPECT_NEAR(page[w].box.left(), 1, kTextTolerance);
    for (const QString& bannerWord : kBannerWords) {
        EXPECT_EQ(page[w].text, bannerWord);
        EXPECT_NEAR(page[w].box.top(), bannerTop, kTextTolerance) << bannerWord.toStdString();
        ++w;
    }
}

TEST_F(PrintMapTest, WithoutPrinterOnlyTheInitialisationMessage) {
    const QImage surface = testSurface(8, 6);
    const CandidateTable table = tableOfNumbers({5}, 1);
    const MapPrintout printout{surface, 8, 6, table, {1, 1}, {2, 2}, kRidePen};
    EXPECT_EQ(printMap(nullptr, printout, m_messages), 1);
    EXPECT_EQ(m_messages.shown, (std::vector<Message>{{"ОШИБКА ИНИЦИАЛИЗАЦИИ", ""}}));
}

TEST_F(PrintMapTest, TitleNumbersAndBannerStandOnTheGrid) {
    SKIP_WITHOUT("pdftotext");
    struct Case {
        const char* name;
        int32_t shownCount;
        int resolution;
        double bannerBelowMap;  // banner top - 3H
    };
    const Case cases[] = {
        {"no number: banner 200 below the empty first row", 0, 300, 350},
        {"one full row: banner 200 below the second row", 12, 300, 450},
        {"thirteenth number opens the second row", 13, 300, 450},
        {"the same at the print resolution", 13, kPrintResolution, 450},
        {"25 numbers, three rows", 25, 300, 550},
    };
    const int32_t height = 30;
    const QImage surface = testSurface(40, height);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int32_t> numbers = numbersFrom(101, c.shownCount);
        // Slots past shownCount hold numbers too: they must not print.
        const CandidateTable table =
            tableOfNumbers(numbersFrom(101, c.shownCount + 5), c.shownCount);
        const QString pdf =
            print({surface, 40, height, table, {5, 5}, {30, 20}, kRidePen}, c.resolution);
        EXPECT_EQ(m_result, 0);
        EXPECT_TRUE(m_messages.shown.empty());
        expectTextLayout(words(pdf), height, numbers, 3.0 * height + c.bannerBelowMap);
    }
}

TEST_F(PrintMapTest, RouteNumbersPrintAsTheyAre) {
    SKIP_WITHOUT("pdftotext");
    const QImage surface = testSurface(20, 10);
    const CandidateTable table = tableOfNumbers({5, 27, 112}, 3);
    const QString pdf = print({surface, 20, 10, table, {0, 0}, {0, 0}, kRidePen});
    const std::vector<Word> page = words(pdf);
    ASSERT_EQ(page.size(), kTitleWords.size() + 3 + kBannerWords.size());
    const auto first = static_cast<qsizetype>(kTitleWords.size());
    expectWordAt(page[first], "5", 1, 30 + 150);
    expectWordAt(page[first + 1], "27", 251, 30 + 150);
    expectWordAt(page[first + 2], "112", 501, 30 + 150);
}

TEST_F(PrintMapTest, ShownCountOutsideTheTable) {
    SKIP_WITHOUT("pdftotext");
    struct Case {
        const char* name;
        int32_t shownCount;
        int printed;
    };
    const Case cases[] = {
        {"negative: no number", -3, 0},
        {"past the table: every slot once", kMaxRoutes + 1000, kMaxRoutes},
    };
    const QImage surface = testSurface(10, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CandidateTable table = tableOfNumbers(numbersFrom(1, kMaxRoutes), c.shownCount);
        const QString pdf = print({surface, 10, 10, table, {0, 0}, {0, 0}, kRidePen});
        // The row that would come next is row printed / 12, counted from 0.
        expectTextLayout(words(pdf), 10, numbersFrom(1, c.printed),
                         30 + 150 + 100.0 * (c.printed / 12) + 200);
    }
}

// The map area: every map pixel a solid 3 x 3 block of its colour, except under the circles,
// which are white inside and green on their outline.
TEST_F(PrintMapTest, MapEnlargedThreeTimesWithCirclesOnTop) {
    SKIP_WITHOUT("pdftoppm");
    const int width = 40;
    const int height = 30;
    const QImage surface = testSurface(width, height);
    const MapPoint start{10, 8};
    const MapPoint destination{31, 21};
    const CandidateTable table = tableOfNumbers({7}, 1);
    const QString pdf = print({surface, width, height, table, start, destination, kRidePen});
    ASSERT_EQ(m_result, 0);
    const QImage page = render(pdf, 3 * width + 10, 3 * height + 10);
    ASSERT_FALSE(page.isNull());

    // A device pixel is covered by a circle when it lies within 22 pixels of a centre (the
    // outline's 2-pixel pen straddles radius 20); compare the map only well outside.
    auto nearCircle = [&](int px, int py, double radius) {
        for (const MapPoint c : {start, destination}) {
            const double dx = px + 0.5 - 3 * c.x;
            const double dy = py + 0.5 - 3 * c.y;
            if (dx * dx + dy * dy < radius * radius) {
                return true;
            }
        }
        return false;
    };
    int mismatches = 0;
    for (int py = 0; py < 3 * height; ++py) {
        for (int px = 0; px < 3 * width; ++px) {
            if (nearCircle(px, py, 23)) {
                continue;
            }
            const QRgb expected = mapColour(px / 3, py / 3);
            if (page.pixel(px, py) != (expected | 0xff000000u) && ++mismatches <= 5) {
                ADD_FAILURE() << "device pixel (" << px << ", " << py << ") is " << std::hex
                              << page.pixel(px, py) << ", map pixel (" << std::dec << px / 3 << ", "
                              << py / 3 << ") is " << std::hex << expected;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Beside and below the map the page stays white.
    EXPECT_EQ(page.pixel(3 * width + 5, 10), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(10, 3 * height + 5), qRgb(255, 255, 255));

    const QRgb white = qRgb(255, 255, 255);
    const QRgb green = qRgb(0, 128, 0);
    for (const MapPoint c : {start, destination}) {
        SCOPED_TRACE(::testing::Message() << "circle around (" << c.x << ", " << c.y << ")");
        const int cx = 3 * c.x;
        const int cy = 3 * c.y;
        // Inside: white, from the centre to just inside the outline.
        for (const auto& [dx, dy] :
             {std::pair{0, 0}, {-17, 0}, {16, 0}, {0, -17}, {0, 16}, {11, 11}, {-12, -12}}) {
            EXPECT_EQ(page.pixel(cx + dx, cy + dy), white) << dx << "," << dy;
        }
        // The outline: the pixels either side of radius 20 on the four axes.
        for (const auto& [dx, dy] : {std::pair{19, 0},
                                     {20, 0},
                                     {-20, 0},
                                     {-21, 0},
                                     {0, 19},
                                     {0, 20},
                                     {0, -20},
                                     {0, -21}}) {
            EXPECT_EQ(page.pixel(cx + dx, cy + dy), green) << dx << "," << dy;
        }
    }
}

// Before any query both points are (0, 0): only the circles' lower-right quarters are on the page.
TEST_F(PrintMapTest, CirclesAtTheCornerBeforeAnyQuery) {
    SKIP_WITHOUT("pdftoppm");
    const QImage surface = testSurface(20, 20);
    const CandidateTable table;
    const QString pdf = print({surface, 20, 20, table, {0, 0}, {0, 0}, kRidePen});
    const QImage page = render(pdf, 60, 60);
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(12, 12), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(19, 0), qRgb(0, 128, 0));
    EXPECT_EQ(page.pixel(0, 19), qRgb(0, 128, 0));
    EXPECT_EQ(page.pixel(30, 30), mapColour(10, 10) | 0xff000000u);
}

// A surface that could not be made: the transfer is reported, and the rest of the page prints
// where the map's size puts it.
TEST_F(PrintMapTest, MissingSurfaceIsReportedAndThePagePrints) {
    SKIP_WITHOUT("pdftotext");
    const QImage missing;
    const CandidateTable table = tableOfNumbers({42}, 1);
    const QString pdf = print({missing, 40, 30, table, {1, 1}, {2, 2}, kRidePen});
    EXPECT_EQ(m_result, 0);
    EXPECT_EQ(m_messages.shown, (std::vector<Message>{{"Ошибка перерисовки", "Ошибка"}}));
    expectTextLayout(words(pdf), 30, {42}, 90 + 350);
}

// The print job cannot be opened (here: the output folder does not exist): nothing is drawn or
// reported, and printMap still returns 0.
TEST_F(PrintMapTest, FailedPageStartDrawsNothing) {
    const QString file = m_dir.filePath(QStringLiteral("no-such-folder/page.pdf"));
    auto printer = pdfPrinter(300, file);
    const QImage surface = testSurface(8, 6);
    const CandidateTable table = tableOfNumbers({5}, 1);
    EXPECT_EQ(printMap(printer.get(), {surface, 8, 6, table, {1, 1}, {2, 2}, kRidePen}, m_messages),
              0);
    EXPECT_TRUE(m_messages.shown.empty());
    EXPECT_FALSE(QFile::exists(file));
}

// Whatever this machine's print system holds: a printer exactly when there is a default queue,
// and then that queue at the print resolution.
TEST(OpenDefaultPrinter, TheSystemDefaultQueueOrNone) {
    ensureGuiApplication();
    const QPrinterInfo queue = QPrinterInfo::defaultPrinter();
    const std::unique_ptr<QPrinter> printer = openDefaultPrinter();
    if (queue.isNull()) {
        EXPECT_EQ(printer, nullptr);
        return;
    }
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->printerName(), queue.printerName());
    EXPECT_EQ(printer->outputFormat(), QPrinter::NativeFormat);
    EXPECT_EQ(printer->resolution(), kPrintResolution);
}

}  // namespace
