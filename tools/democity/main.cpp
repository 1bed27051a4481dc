// democity: draws the demo city. Writes the map ff1.dat, the route database Bus.tx2, the names
// on the map places.csv and the town's name city.ini into a folder, and on request the small
// 16-colour test map and a PNG picture of the map to look at.
//
//   democity [--fonts DIR] [--small4 FILE] [--preview FILE.png] [OUTDIR]
//   democity --help
//
// The same build always writes the same bytes: nothing depends on the time, the random numbers
// come from a fixed seed, and the typeface is loaded from the given font folder.
#include <QByteArray>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "files/atomic_file.h"
#include "files/result.h"
#include "tools/democity/city_model.h"
#include "tools/democity/city_painter.h"
#include "tools/democity/demo_generator.h"

using korvane::democity::buildDemoCity;
using korvane::democity::City;
using korvane::democity::demoCityIni;
using korvane::democity::demoPlacesCsv;
using korvane::democity::demoRouteDatabase;
using korvane::democity::DrawnName;
using korvane::democity::kDemoMapHeight;
using korvane::democity::kDemoMapWidth;
using korvane::democity::renderDemoMap;
using korvane::democity::renderSmallMap;
using korvane::files::atomicWriteFile;
using korvane::files::failure;
using korvane::files::Result;
using korvane::files::Status;
using korvane::mapdraw::loadMapFonts;
using korvane::mapdraw::MapFonts;

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "democity: %s\n", message.c_str());
    return 1;
}

// The file written with the bytes made for it, or the failure of either: the writer's reason
// names the file and says why it could not be written.
Status write(const std::filesystem::path& file, const Result<std::string>& bytes) {
    if (!bytes) {
        return failure("cannot make " + file.string() + ": " + bytes.reason());
    }
    std::string reason;
    if (!atomicWriteFile(file, *bytes, &reason)) {
        return failure(reason);
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    // Drawing needs no display; do not let a missing one stop the build.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QString usage = QStringLiteral(
        "usage: democity [--fonts DIR] [--small4 FILE] [--preview FILE.png] [OUTDIR]");

    QCommandLineParser parser;
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Shows how to run the generator."));
    const QCommandLineOption fontsOption(
        QStringLiteral("fonts"), QStringLiteral("The folder of the DejaVu fonts."),
        QStringLiteral("DIR"), QStringLiteral("/usr/share/fonts/truetype/dejavu"));
    const QCommandLineOption small4Option(QStringLiteral("small4"),
                                          QStringLiteral("Also writes the 16-colour test map."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption previewOption(QStringLiteral("preview"),
                                           QStringLiteral("Also writes the map as a PNG picture."),
                                           QStringLiteral("FILE.png"));
    parser.addOption(helpOption);
    parser.addOption(fontsOption);
    parser.addOption(small4Option);
    parser.addOption(previewOption);
    parser.addPositionalArgument(QStringLiteral("OUTDIR"),
                                 QStringLiteral("The folder for the city's files."));
    // Parsed before the application is made, so that a wrong command line is told before
    // anything else is said.
    QStringList arguments;
    for (int k = 0; k < argc; ++k) {
        arguments.append(QString::fromLocal8Bit(argv[k]));
    }
    if (!parser.parse(arguments)) {
        QString why = parser.errorText();
        if (why.endsWith(u'.')) {
            why.chop(1);  // the usage follows in the same sentence
        }
        return fail(QString(why + QStringLiteral("; ") + usage).toStdString());
    }
    if (parser.isSet(helpOption)) {
        std::printf("%s\n", usage.toLocal8Bit().constData());
        return 0;
    }
    const QStringList folders = parser.positionalArguments();
    if (folders.size() > 1) {
        return fail("only one output folder, please");
    }
    const std::string fontFolder = parser.value(fontsOption).toStdString();
    const std::string small4 = parser.value(small4Option).toStdString();
    const std::string preview = parser.value(previewOption).toStdString();
    const std::string outFolder = folders.isEmpty() ? std::string() : folders[0].toStdString();
    if (outFolder.empty() && small4.empty() && preview.empty()) {
        return fail("nothing to do; " + usage.toStdString());
    }

    QGuiApplication app(argc, argv);
    const Result<MapFonts> fonts = loadMapFonts(QString::fromStdString(fontFolder));
    if (!fonts) {
        return fail(fonts.reason());
    }
    const City city = buildDemoCity(kDemoMapWidth, kDemoMapHeight);
    if (!outFolder.empty()) {
        const std::filesystem::path folder(outFolder);
        std::vector<DrawnName> names;
        // The map first: the names come from drawing it.
        Result<std::string> map = renderDemoMap(city, *fonts, &names);
        for (const auto& [name, bytes] :
             {std::pair<const char*, Result<std::string>>{"ff1.dat", std::move(map)},
              {"Bus.tx2", demoRouteDatabase(city)},
              {"places.csv", demoPlacesCsv(names)},
              {"city.ini", demoCityIni(city)}}) {
            if (Status written = write(folder / name, bytes); !written) {
                return fail(written.reason());
            }
        }
    }
    if (!small4.empty()) {
        if (Status written = write(small4, renderSmallMap(city, *fonts)); !written) {
            return fail(written.reason());
        }
    }
    if (!preview.empty()) {
        const Result<std::string> bmp = renderDemoMap(city, *fonts);
        if (!bmp) {
            return fail("cannot make " + preview + ": " + bmp.reason());
        }
        QImage image;
        if (!image.loadFromData(reinterpret_cast<const uchar*>(bmp->data()),
                                static_cast<int>(bmp->size()), "BMP")) {
            return fail("cannot make " + preview + ": Qt cannot read the map it was drawn from");
        }
        QImageWriter writer(QString::fromStdString(preview), "png");
        if (!writer.write(image)) {
            return fail("cannot write " + preview + ": " + writer.errorString().toStdString());
        }
    }
    return 0;
}
