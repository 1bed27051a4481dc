#include "tests/display/pdf_page.h"

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace {

constexpr double kPointsPerInch = 72;

QRectF boxOf(const QRegularExpressionMatch& match, int first) {
    const QPointF topLeft(match.captured(first).toDouble(), match.captured(first + 1).toDouble());
    const QPointF bottomRight(match.captured(first + 2).toDouble(),
                              match.captured(first + 3).toDouble());
    return {topLeft, bottomRight};
}

// pdftotext -bbox writes an HTML page: <page width=".." height=".."> per page and
// <word xMin=".." yMin=".." xMax=".." yMax="..">text</word> per word.
bool readWords(const QString& pdf, PdfPage& page) {
    const auto html =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"),
                                              QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!html) {
        return false;
    }
    const QString text = QString::fromUtf8(*html);
    static const QRegularExpression pagePattern(
        QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">)re"));
    static const QRegularExpression wordPattern(
        QStringLiteral(R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" )re"
                       R"re(xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re"));
    for (const auto& match : pagePattern.globalMatch(text)) {
        if (page.pages++ == 0) {
            page.sheet = QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble());
        }
    }
    // Only the first page's words: they come before the second <page>.
    const qsizetype second =
        text.indexOf(QStringLiteral("<page "), text.indexOf(QStringLiteral("<page ")) + 1);
    for (const auto& match : wordPattern.globalMatch(second < 0 ? text : text.left(second))) {
        page.words.push_back({match.captured(5), boxOf(match, 1)});
    }
    // Line by line from the top, each line from the left: poppler's own reading order varies
    // with how close the lines stand. The words of a line share their top to the last digit.
    std::stable_sort(page.words.begin(), page.words.end(), [](const PdfWord& a, const PdfWord& b) {
        const qint64 lineA = qRound64(a.box.top() * 1000);
        const qint64 lineB = qRound64(b.box.top() * 1000);
        return lineA != lineB ? lineA < lineB : a.box.left() < b.box.left();
    });
    return true;
}

// pdftocairo -svg defines each image once, <image id="image5" width="W" height="H" ...>, and
// places it with <use xlink:href="#image5" transform="matrix(a,b,c,d,e,f)"/>, where the image's
// own pixels are the units: its box is then (e, f) to (e + a W, f + d H) for an upright image.
bool readImages(const QString& pdf, PdfPage& page) {
    const auto svg = runTool(QStringLiteral("pdftocairo"),
                             {QStringLiteral("-svg"), QStringLiteral("-f"), QStringLiteral("1"),
                              QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
    if (!svg) {
        return false;
    }
    const QString text = QString::fromUtf8(*svg);
    static const QRegularExpression imagePattern(
        QStringLiteral(R"re(<image id="([^"]+)" width="(\d+)" height="(\d+)")re"));
    static const QRegularExpression usePattern(QStringLiteral(
        R"re(<use xlink:href="#([^"]+)" transform="matrix\(([-\d.e]+),([-\d.e]+),([-\d.e]+),)re"
        R"re(([-\d.e]+),([-\d.e]+),([-\d.e]+)\)")re"));
    std::vector<std::pair<QString, QSize>> defined;
    for (const auto& match : imagePattern.globalMatch(text)) {
        defined.emplace_back(match.captured(1),
                             QSize(match.captured(2).toInt(), match.captured(3).toInt()));
    }
    for (const auto& match : usePattern.globalMatch(text)) {
        const auto image = std::find_if(defined.begin(), defined.end(), [&](const auto& entry) {
            return entry.first == match.captured(1);
        });
        if (image == defined.end()) {
            continue;  // a glyph or a pattern, not an image
        }
        const double a = match.captured(2).toDouble();
        const double d = match.captured(5).toDouble();
        const QPointF origin(match.captured(6).toDouble(), match.captured(7).toDouble());
        const QSizeF size(a * image->second.width(), d * image->second.height());
        page.images.push_back({image->second, QRectF(origin, size).normalized()});
    }
    return true;
}

}  // namespace

std::optional<QByteArray> runTool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        return std::nullopt;
    }
    return tool.readAllStandardOutput();
}

PdfPage readPdfPage(const QString& pdf) {
    PdfPage page;
    page.wordsRead = readWords(pdf, page);
    page.imagesRead = readImages(pdf, page);
    return page;
}

QRectF toDevicePixels(const QRectF& points, int resolution, QPointF corner) {
    const double scale = resolution / kPointsPerInch;
    return {points.topLeft() * scale - corner, points.bottomRight() * scale - corner};
}
