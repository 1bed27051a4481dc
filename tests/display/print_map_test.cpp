#include "display/print_map.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "tests/display/pdf_page.h"

using namespace korvane::display;
using namespace korvane::planning;
using namespace korvane::routes;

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
    QString text, caption, detail;
    bool operator==(const Message&) const = default;
};

void PrintTo(const Message& m, std::ostream* os) {
    *os << '"' << m.text.toStdString() << "\" / \"" << m.caption.toStdString() << "\" / \""
        << m.detail.toStdString() << '"';
}

class RecordedMessages final : public PrintMessages {
public:
    void showMessage(const QString& text, const QString& caption, const QString& detail) override {
        shown.push_back({text, caption, detail});
    }
    std::vector<Message> shown;
};

struct Word {
    QString text;
    QRectF box;  // device pixels from the printable area's top-left corner
};

constexpr int kMarginPoints = 36;  // half an inch all round: the printable area is not the sheet

// The usual default page, which the PDF tests print on: A4 with half-inch margins.
QPageLayout a4Page(QPageLayout::Orientation orientation) {
    return QPageLayout(QPageSize(QPageSize::A4), orientation,
                       QMarginsF(kMarginPoints, kMarginPoints, kMarginPoints, kMarginPoints),
                       QPageLayout::Point);
}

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

    // A PDF printer on the usual default page, portrait.
    static std::unique_ptr<QPrinter> pdfPrinter(const QString& file) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        printer->setPageLayout(a4Page(QPageLayout::Portrait));
        return printer;
    }

    // Prints on a fresh PDF file and returns its path; keeps the page set-up printMap chose.
    QString print(const MapPrintout& printout) {
        const QString file = m_dir.filePath(QStringLiteral("page%1.pdf").arg(++m_files));
        auto printer = pdfPrinter(file);
        m_result = printMap(printer.get(), printout, m_messages);
        m_resolution = printer->resolution();
        m_orientation = printer->pageLayout().orientation();
        const QRectF printable = printer->pageRect(QPrinter::DevicePixel);
        m_corner = printable.topLeft() - printer->paperRect(QPrinter::DevicePixel).topLeft();
        m_printable = printable.size();
        return file;
    }

    static bool haveTool(const char* tool) {
        return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty();
    }

    // The words of the page, line by line from the top, their boxes in device pixels.
    std::vector<Word> words(const QString& pdf) const {
        const PdfPage page = readPdfPage(pdf);
        EXPECT_TRUE(page.wordsRead);
        std::vector<Word> result;
        for (const PdfWord& word : page.words) {
            result.push_back({word.text, toDevicePixels(word.box, m_resolution, m_corner)});
        }
        return result;
    }

    // The images of the page, their boxes in device pixels, and the sheet in points.
    std::vector<PdfImage> images(const QString& pdf, QSizeF* sheet = nullptr) const {
        PdfPage page = readPdfPage(pdf);
        EXPECT_TRUE(page.imagesRead);
        for (PdfImage& image : page.images) {
            image.box = toDevicePixels(image.box, m_resolution, m_corner);
        }
        if (sheet != nullptr) {
            *sheet = page.sheet;
        }
        return page.images;
    }

    // The printable area's top-left width x height device pixels as pdftoppm renders them,
    // one picture pixel per device pixel. pdftoppm smooths every image it enlarges less than
    // four times, whatever the PDF asks for, so the page is rendered at four times the
    // printer's resolution (the map's pixels then enlarge twelve times and stay sharp) and each
    // device pixel is read at its centre. Vector edges are rendered without smoothing.
    QImage render(const QString& pdf, int width, int height) const {
        constexpr int kOversampling = 4;
        const QString prefix = m_dir.filePath(QStringLiteral("render"));
        const int status = QProcess::execute(
            QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(m_resolution * kOversampling),
             QStringLiteral("-x"), QString::number(qRound(m_corner.x()) * kOversampling),
             QStringLiteral("-y"), QString::number(qRound(m_corner.y()) * kOversampling),
             QStringLiteral("-W"), QString::number(width * kOversampling), QStringLiteral("-H"),
             QString::number(height * kOversampling), QStringLiteral("-aaVector"),
             QStringLiteral("no"), QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf,
             prefix});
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
    int m_files = 0;
    // The page set-up of the last print: pixels an inch, orientation, where the printable area
    // starts on the sheet and its size, in device pixels (= layout units).
    int m_resolution = 0;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    QPointF m_corner;
    QSizeF m_printable;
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
    QStringLiteral("Номера маршрутов соединяющих указанные точки").split(u' ');
const QStringList kBannerWords =
    QStringLiteral("Korvane — справочник маршрутов городских маршрутных такси").split(u' ');

// Title, numbers and banner, word by word, against the layout for a map H pixels high.
void expectTextLayout(const std::vector<Word>& page, int32_t mapHeight,
                      const std::vector<int32_t>& numbers, double bannerTop,
                      const QStringList& titleWords = kTitleWords,
                      const QStringList& bannerWords = kBannerWords) {
    const double bottom = 3.0 * mapHeight;
    const size_t expectedWords = titleWords.size() + numbers.size() + bannerWords.size();
    ASSERT_EQ(page.size(), expectedWords);
    size_t w = 0;
    for (const QString& titleWord : titleWords) {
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
    for (const QString& bannerWord : bannerWords) {
        EXPECT_EQ(page[w].text, bannerWord);
        EXPECT_NEAR(page[w].box.top(), bannerTop, kTextTolerance) << bannerWord.toStdString();
        ++w;
    }
}

TEST_F(PrintMapTest, WithoutPrinterOnlyTheInitialisationMessage) {
    const QImage surface = testSurface(8, 6);
    const CandidateTable table = tableOfNumbers({5}, 1);
    const MapPrintout printout{surface, 8, 6, table, {1, 1}, {2, 2}, kRidePen};
    // The text and caption as they always were, and below them what to do about it.
    EXPECT_EQ(printMap(nullptr, printout, m_messages), 1);
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].text, QStringLiteral("ОШИБКА ИНИЦИАЛИЗАЦИИ"));
    EXPECT_EQ(m_messages.shown[0].caption, QString());
    EXPECT_TRUE(
        m_messages.shown[0].detail.startsWith(QStringLiteral("Принтер по умолчанию не выбран.\n")));
    EXPECT_TRUE(m_messages.shown[0].detail.contains(QStringLiteral("http://localhost:631/")));
    // The reason openDefaultPrinter gave, when it gave one, is the detail.
    m_messages.shown.clear();
    EXPECT_EQ(printMap(nullptr, printout, m_messages, QStringLiteral("why")), 1);
    EXPECT_EQ(m_messages.shown, (std::vector<Message>{{QStringLiteral("ОШИБКА ИНИЦИАЛИЗАЦИИ"),
                                                       QString(), QStringLiteral("why")}}));
}

TEST_F(PrintMapTest, TitleNumbersAndBannerStandOnTheGrid) {
    SKIP_WITHOUT("pdftotext");
    struct Case {
        const char* name;
        int32_t shownCount;
        double bannerBelowMap;  // banner top - 3H
    };
    const Case cases[] = {
        {"no number: banner 200 below the empty first row", 0, 350},
        {"one full row: banner 200 below the second row", 12, 450},
        {"thirteenth number opens the second row", 13, 450},
        {"25 numbers, three rows", 25, 550},
    };
    const int32_t height = 30;
    const QImage surface = testSurface(40, height);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int32_t> numbers = numbersFrom(101, c.shownCount);
        // Slots past shownCount hold numbers too: they must not print.
        const CandidateTable table =
            tableOfNumbers(numbersFrom(101, c.shownCount + 5), c.shownCount);
        const QString pdf = print({surface, 40, height, table, {5, 5}, {30, 20}, kRidePen});
        EXPECT_EQ(m_result, 0);
        EXPECT_TRUE(m_messages.shown.empty());
        // A small map needs no finer resolution than the coarsest.
        EXPECT_EQ(m_resolution, kMinPrintResolution);
        EXPECT_EQ(m_orientation, QPageLayout::Portrait);
        expectTextLayout(words(pdf), height, numbers, 3.0 * height + c.bannerBelowMap);
    }
}

// The English translation installed for the test's life.
class EnglishTexts {
public:
    EnglishTexts() {
        m_loaded = m_translator.load(QStringLiteral(KORVANE_TRANSLATIONS_DIR "/korvane_en.qm")) &&
                   QCoreApplication::installTranslator(&m_translator);
    }
    ~EnglishTexts() { QCoreApplication::removeTranslator(&m_translator); }
    EnglishTexts(const EnglishTexts&) = delete;
    EnglishTexts& operator=(const EnglishTexts&) = delete;
    bool loaded() const { return m_loaded; }

private:
    QTranslator m_translator;
    bool m_loaded = false;
};

// In the English interface the page's title and banner and the messages are the translation's;
// the texts stand where the Russian ones do.
TEST_F(PrintMapTest, EnglishTextsStandOnTheSameGrid) {
    SKIP_WITHOUT("pdftotext");
    const EnglishTexts english;
    ASSERT_TRUE(english.loaded());
    const int32_t height = 30;
    const QImage surface = testSurface(40, height);
    const CandidateTable table = tableOfNumbers(numbersFrom(101, 13), 13);
    const QString pdf = print({surface, 40, height, table, {5, 5}, {30, 20}, kRidePen});
    EXPECT_EQ(m_result, 0);
    expectTextLayout(
        words(pdf), height, numbersFrom(101, 13), 3.0 * height + 450,
        QStringLiteral("Numbers of the routes that connect the points chosen").split(u' '),
        QStringLiteral("Korvane — a guide to the city’s minibus routes").split(u' '));

    const MapPrintout printout{surface, 8, 6, table, {1, 1}, {2, 2}, kRidePen};
    EXPECT_EQ(printMap(nullptr, printout, m_messages), 1);
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].text, QStringLiteral("INITIALIZATION ERROR"));
    EXPECT_TRUE(
        m_messages.shown[0].detail.startsWith(QStringLiteral("No default printer is chosen.\n")));
}

TEST_F(PrintMapTest, RouteNumbersPrintAsTheyAre) {
    SKIP_WITHOUT("pdftotext");
    const QImage surface = testSurface(20, 10);
    const CandidateTable table = tableOfNumbers({5, 27, 112}, 3);
    const QString pdf = print({surface, 20, 10, table, {0, 0}, {0, 0}, kRidePen});
    const std::vector<Word> page = words(pdf);
    ASSERT_EQ(page.size(), kTitleWords.size() + 3 + kBannerWords.size());
    const auto first = static_cast<qsizetype>(kTitleWords.size());
    expectWordAt(page[first], QStringLiteral("5"), 1, 30 + 150);
    expectWordAt(page[first + 1], QStringLiteral("27"), 251, 30 + 150);
    expectWordAt(page[first + 2], QStringLiteral("112"), 501, 30 + 150);
}

TEST_F(PrintMapTest, ShownCountFromNoneToTheWholeTable) {
    SKIP_WITHOUT("pdftotext");
    struct Case {
        const char* name;
        int32_t shownCount;
        int printed;
    };
    const Case cases[] = {
        {"none: no number", 0, 0},
        {"the whole table: every slot once", kMaxRoutes, kMaxRoutes},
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
    EXPECT_EQ(m_messages.shown, (std::vector<Message>{{QStringLiteral("Ошибка перерисовки"),
                                                       QStringLiteral("Ошибка"), QString()}}));
    expectTextLayout(words(pdf), 30, {42}, 90 + 350);
}

// A map of 50 x 50 blocks, each of one colour: read back from a page rendered at any scale, a
// block's centre keeps its colour however the renderer smooths the blocks' edges.
constexpr int kBlock = 50;

QRgb blockColour(int x, int y) {
    const int bx = x / kBlock;
    const int by = y / kBlock;
    return qRgb(20 + 37 * bx % 200, 20 + 53 * by % 200, 60 + 29 * (bx + by) % 180);
}

QImage blockSurface(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int y = 0; y < height; y += kBlock) {
        for (int x = 0; x < width; x += kBlock) {
            painter.fillRect(x, y, kBlock, kBlock, QColor(blockColour(x, y)));
        }
    }
    return image;
}

// Text rows stand apart: any two words on different lines share no height on the page.
void expectRowsApart(const std::vector<Word>& page) {
    for (size_t i = 0; i < page.size(); ++i) {
        for (size_t j = i + 1; j < page.size(); ++j) {
            const QRectF& a = page[i].box;
            const QRectF& b = page[j].box;
            if (std::abs(a.top() - b.top()) > kTextTolerance) {
                EXPECT_TRUE(a.bottom() <= b.top() || b.bottom() <= a.top())
                    << page[i].text.toStdString() << " (" << a.top() << " to " << a.bottom()
                    << ") and " << page[j].text.toStdString() << " (" << b.top() << " to "
                    << b.bottom() << ")";
            }
        }
    }
}

// Maps far larger than a sheet at 600 dpi: the page is fitted to the whole layout. The default
// page is A4 with half-inch margins, 523 x 770 points printable; the fewest pixels an inch that
// hold the layout, with two rows of numbers, at 72 points an inch, are about
//   demo city, 7200 x 5950 units: portrait 72 * 7200 / 523 = 992, landscape 72 * 5950 / 523 = 819
//   4000 x 1000, 12000 x 3550:    portrait 1652, landscape 72 * 12000 / 770 = 1123
//   500 x 3000, 3001 x 9550:      portrait 72 * 9550 / 770 = 893, landscape 1315
TEST_F(PrintMapTest, WholeLayoutFitsTheDefaultPage) {
    SKIP_WITHOUT("pdftotext");
    SKIP_WITHOUT("pdftoppm");
    SKIP_WITHOUT("pdftocairo");
    struct Case {
        const char* name;
        int32_t width, height;
        QPageLayout::Orientation orientation;
        int resolution;  // within a pixel an inch: Qt rounds the page to whole pixels
    };
    const Case cases[] = {
        {"the demo city's map, 2400 x 1800: landscape", 2400, 1800, QPageLayout::Landscape, 819},
        {"a wide map, 4000 x 1000: landscape", 4000, 1000, QPageLayout::Landscape, 1123},
        {"a tall map, 500 x 3000: portrait", 500, 3000, QPageLayout::Portrait, 893},
        {"a small map: the coarsest resolution", 300, 200, QPageLayout::Portrait, 600},
    };
    const std::vector<int32_t> numbers = numbersFrom(11, 13);  // two rows
    const CandidateTable table = tableOfNumbers(numbers, 13);
    std::optional<double> lineHeight;  // the title's, in layout units, the same on every page
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage surface = blockSurface(c.width, c.height);
        const MapPoint start{c.width / 3, c.height / 3};
        const MapPoint destination{2 * c.width / 3, 2 * c.height / 3};
        const QString pdf =
            print({surface, c.width, c.height, table, start, destination, kRidePen});
        ASSERT_EQ(m_result, 0);
        EXPECT_TRUE(m_messages.shown.empty());
        EXPECT_EQ(m_orientation, c.orientation);
        EXPECT_GE(m_resolution, kMinPrintResolution);
        EXPECT_NEAR(m_resolution, c.resolution, 1);
        // The map: one image, the map's own pixels, placed at (0, 0) three times enlarged,
        // within the printable area and so within the sheet.
        QSizeF sheet;
        const std::vector<PdfImage> placed = images(pdf, &sheet);
        EXPECT_EQ(sheet.width() > sheet.height(), c.orientation == QPageLayout::Landscape)
            << sheet.width() << " x " << sheet.height();
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0].pixels, QSize(c.width, c.height));
        const QRectF map = placed[0].box;
        EXPECT_NEAR(map.left(), 0, kTextTolerance);
        EXPECT_NEAR(map.top(), 0, kTextTolerance);
        EXPECT_NEAR(map.width(), 3.0 * c.width, kTextTolerance);
        EXPECT_NEAR(map.height(), 3.0 * c.height, kTextTolerance);
        EXPECT_TRUE(QRectF(QPointF(0, 0), m_printable)
                        .contains(map.adjusted(kTextTolerance, kTextTolerance, -kTextTolerance,
                                               -kTextTolerance)));

        // The layout, down to the banner's row, within the printable area.
        const double bannerTop = 3.0 * c.height + 150 + 100 + 200;
        EXPECT_LE(std::max(3.0 * c.width, 3001.0), m_printable.width());
        EXPECT_LE(bannerTop + 100, m_printable.height());

        // Texts where the layout puts them, in layout units, their rows apart, on the page.
        const std::vector<Word> page = words(pdf);
        expectTextLayout(page, c.height, numbers, bannerTop);
        expectRowsApart(page);
        for (const Word& word : page) {
            EXPECT_TRUE(QRectF(QPointF(0, 0), m_printable).contains(word.box))
                << word.text.toStdString();
        }
        ASSERT_FALSE(page.empty());
        if (!lineHeight) {
            lineHeight = page.front().box.height();
        }
        EXPECT_NEAR(page.front().box.height(), *lineHeight, kTextTolerance);
        EXPECT_LE(page.front().box.height(), 100);

        // The map on the sheet, rendered one map pixel to a picture pixel: its corner blocks
        // where the layout puts them, and white just past its right and bottom edges.
        const QString prefix = m_dir.filePath(QStringLiteral("sheet"));
        ASSERT_EQ(
            QProcess::execute(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-r"), QString::number(m_resolution / 3.0),
                               QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, prefix}),
            0);
        const QImage rendered(prefix + QStringLiteral(".png"));
        ASSERT_FALSE(rendered.isNull());
        const QPointF mapCorner = m_corner / 3;
        auto pixelAt = [&](int x, int y) {
            const QPoint at = (mapCorner + QPointF(x + 0.5, y + 0.5)).toPoint();
            EXPECT_TRUE(rendered.rect().contains(at)) << "map pixel " << x << ", " << y;
            return rendered.rect().contains(at) ? rendered.pixel(at) & 0xffffffu : 0u;
        };
        const int half = kBlock / 2;
        for (const auto& [x, y] : {std::pair{half, half},
                                   {c.width - half, half},
                                   {half, c.height - half},
                                   {c.width - half, c.height - half}}) {
            EXPECT_EQ(pixelAt(x, y), blockColour(x, y) & 0xffffffu) << x << ", " << y;
        }
        EXPECT_EQ(pixelAt(c.width + 3, c.height - half), 0xffffffu);
        EXPECT_EQ(pixelAt(c.width - half, c.height + 3), 0xffffffu);
    }
}

// A passenger's desktop may set a large default font: it is made smaller, in its own family, so
// that the rows of numbers still stand apart and the banner stays within a full row's width.
TEST_F(PrintMapTest, LargeDefaultFontIsMadeToFitItsRows) {
    SKIP_WITHOUT("pdftotext");
    const QFont before = QGuiApplication::font();
    QFont large = before;
    large.setPointSize(20);  // 167 units an em at 600 dpi: too tall for rows 100 apart
    QGuiApplication::setFont(large);
    const QImage surface = testSurface(40, 30);
    const std::vector<int32_t> numbers = numbersFrom(101, 25);
    const CandidateTable table = tableOfNumbers(numbers, 25);
    const QString pdf = print({surface, 40, 30, table, {5, 5}, {30, 20}, kRidePen});
    QGuiApplication::setFont(before);
    const std::vector<Word> page = words(pdf);
    expectTextLayout(page, 30, numbers, 90 + 550);
    expectRowsApart(page);
    for (const Word& word : page) {
        // Smaller only as far as the rows need: within a pixel size of kPrintLineHeight.
        EXPECT_LE(word.box.height(), kPrintLineHeight + kTextTolerance) << word.text.toStdString();
        EXPECT_GT(word.box.height(), kPrintLineHeight - 5) << word.text.toStdString();
        EXPECT_LE(word.box.right(), 3001) << word.text.toStdString();
    }
}

// The print job cannot be opened (here: the output folder does not exist): nothing is drawn,
// the user is told which queue did not take the job, and printMap returns 1.
TEST_F(PrintMapTest, FailedPageStartDrawsNothingAndSaysSo) {
    const QString file = m_dir.filePath(QStringLiteral("no-such-folder/page.pdf"));
    auto printer = pdfPrinter(file);
    const QImage surface = testSurface(8, 6);
    const CandidateTable table = tableOfNumbers({5}, 1);
    EXPECT_EQ(printMap(printer.get(), {surface, 8, 6, table, {1, 1}, {2, 2}, kRidePen}, m_messages),
              1);
    ASSERT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(m_messages.shown[0].text, QStringLiteral("ОШИБКА ИНИЦИАЛИЗАЦИИ"));
    EXPECT_TRUE(m_messages.shown[0].detail.startsWith(
        QStringLiteral("Очередь печати «%1» не приняла задание.\n").arg(file)))
        << m_messages.shown[0].detail.toStdString();
    EXPECT_FALSE(QFile::exists(file));
}

// Whatever this machine's print system holds: a printer exactly when there is a default queue,
// and then that queue at the coarsest print resolution.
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
    EXPECT_EQ(printer->resolution(), kMinPrintResolution);
}

TEST(PrintLayoutSize, FromTheMapToTheBannersRow) {
    struct Case {
        const char* name;
        int32_t width, height, shownCount;
        QSizeF size;
    };
    const Case cases[] = {
        {"the demo city, one row of numbers", 2400, 1800, 7, {7200, 5400 + 450}},
        {"narrower than a full row of numbers", 500, 3000, 0, {3001, 9000 + 450}},
        {"3W just short of a full row", 1000, 10, 12, {3001, 30 + 550}},
        {"3W just past it", 1001, 10, 25, {3003, 30 + 650}},
        {"no map", 0, 0, 0, {3001, 450}},
        {"negative sizes", -5, -7, 0, {3001, 450}},
        {"the whole table", 10, 10, kMaxRoutes, {3001, 30 + 450 + 100.0 * (kMaxRoutes / 12)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(printLayoutSize(c.width, c.height, c.shownCount), c.size);
    }
}

#ifndef NDEBUG
// The ranking shows at most one trip a slot; a count outside the table is the caller's fault,
// caught where assertions are on (the sanitizer build).
TEST(PrintLayoutSize, ShownCountOutsideTheTableIsAFault) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int32_t shownCount : {-1, kMaxRoutes + 1}) {
        SCOPED_TRACE(shownCount);
        EXPECT_DEATH(printLayoutSize(10, 10, shownCount), "");
    }
}
#endif

bool fitsAt(const QPageLayout& page, QPageLayout::Orientation orientation, int resolution,
            QSizeF size) {
    QPageLayout turned = page;
    turned.setOrientation(orientation);
    const QRect pixels = turned.paintRectPixels(resolution);
    return pixels.width() >= size.width() && pixels.height() >= size.height();
}

TEST(FitPrintPage, FewestPixelsAnInchThatHoldTheLayout) {
    const QPageLayout a4 = a4Page(QPageLayout::Portrait);
    // 523 x 770 points printable: 4358 x 6416 pixels at 600 dpi.
    const QRect at600 = a4.paintRectPixels(600);
    struct Case {
        const char* name;
        QPageLayout page;
        QSizeF size;
        int resolution;
        QPageLayout::Orientation orientation;
    };
    const Case cases[] = {
        {"fits at 600: 600, upright", a4, {3001, 450}, 600, QPageLayout::Portrait},
        {"the whole printable area at 600", a4, QSizeF(at600.size()), 600, QPageLayout::Portrait},
        {"a pixel taller: finer", a4, QSizeF(at600.width(), at600.height() + 1), 601,
         QPageLayout::Portrait},
        {"wide: turned", a4, {12000, 3450}, 1123, QPageLayout::Landscape},
        {"a landscape page given, tall layout: upright",
         a4Page(QPageLayout::Landscape),
         {3001, 9450},
         884,
         QPageLayout::Portrait},
        {"a landscape page given, small layout: stays turned",
         a4Page(QPageLayout::Landscape),
         {3001, 450},
         600,
         QPageLayout::Landscape},
        {"square sheet, square layout: a tie keeps the page's way up",
         QPageLayout(QPageSize(QSizeF(10, 10), QPageSize::Inch, QString(), QPageSize::ExactMatch),
                     QPageLayout::Portrait, QMarginsF()),
         {9000, 9000},
         900,
         QPageLayout::Portrait},
        {"the same sheet given turned: it stays turned",
         QPageLayout(QPageSize(QSizeF(10, 10), QPageSize::Inch, QString(), QPageSize::ExactMatch),
                     QPageLayout::Landscape, QMarginsF()),
         {9000, 9000},
         900,
         QPageLayout::Landscape},
        {"no printable area: 600, the page's way up",
         QPageLayout(),
         {9000, 9000},
         600,
         QPageLayout().orientation()},
        {"beyond any resolution: the finest",
         a4,
         {1e12, 1e12},
         kMaxPrintResolution,
         QPageLayout::Portrait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrintPageFit fit = fitPrintPage(c.page, c.size);
        EXPECT_NEAR(fit.resolution, c.resolution, 1);
        EXPECT_EQ(fit.orientation, c.orientation);
        if (c.page.isValid() && fit.resolution < kMaxPrintResolution) {
            EXPECT_TRUE(fitsAt(c.page, fit.orientation, fit.resolution, c.size));
        }
        if (c.page.isValid() && fit.resolution > kMinPrintResolution &&
            fit.resolution < kMaxPrintResolution) {
            // Nothing coarser fits, either way up.
            for (const auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
                EXPECT_FALSE(fitsAt(c.page, orientation, fit.resolution - 1, c.size));
            }
        }
    }
}

}  // namespace

TEST_F(PrintMapTest, ChangeLinesPrintAsTheListShowsThem) {
    SKIP_WITHOUT("pdftotext");
    const int32_t height = 30;
    const QImage surface = testSurface(40, height);
    // The direct trips' slots must not print when the list holds changes.
    const CandidateTable table = tableOfNumbers({7, 8}, 2);
    QStringList lines;
    for (int k = 0; k < 5; ++k) {
        lines.append(QStringLiteral("%1 \u2192 44").arg(101 + k));
    }
    MapPrintout printout{surface, 40, height, table, {5, 5}, {30, 20}, kRidePen};
    printout.lines = &lines;
    const std::vector<Word> page = words(print(printout));
    const double bottom = 3.0 * height;
    int found = 0;
    for (size_t w = 0; w < page.size(); ++w) {
        const int k = page[w].text.toInt() - 101;
        if (k < 0 || k >= 5) {
            EXPECT_NE(page[w].text, QStringLiteral("7"));
            continue;
        }
        ++found;
        SCOPED_TRACE(k);
        // Four a row, 750 apart, rows 100 apart; the arrow and the second number follow.
        EXPECT_NEAR(page[w].box.left(), 1 + 750.0 * (k % 4), kTextTolerance);
        EXPECT_NEAR(page[w].box.top(), bottom + 150 + 100.0 * (k / 4), kTextTolerance);
        ASSERT_LT(w + 2, page.size());
        EXPECT_EQ(page[w + 1].text, QStringLiteral("\u2192"));
        EXPECT_EQ(page[w + 2].text, QStringLiteral("44"));
    }
    EXPECT_EQ(found, 5);
    // The banner 200 below the second row, the one the fifth line opened.
    for (const Word& word : page) {
        if (word.text == kBannerWords[0]) {
            EXPECT_NEAR(word.box.top(), bottom + 450, kTextTolerance);
        }
    }
}
