// democity: draws the demo city. Writes the map ff1.dat and the route database Bus.tx2 into a
// folder, and on request the small 16-colour test map and a PNG picture of the map to look at.
//
//   democity [--fonts DIR] [--small4 FILE] [--preview FILE.png] [OUTDIR]
//
// The same build always writes the same bytes: nothing depends on the time, the random numbers
// come from a fixed seed, and the typeface is loaded from the given font folder.
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "settings/atomic_file.h"
#include "tools/democity/city_model.h"
#include "tools/democity/city_painter.h"
#include "tools/democity/demo_generator.h"

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "democity: %s\n", message.c_str());
    return 1;
}

bool write(const std::filesystem::path& file, const std::string& bytes, std::string& error) {
    if (!atomicWriteFile(file, bytes)) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Drawing needs no display; do not let a missing one stop the build.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    std::string fontFolder = "/usr/share/fonts/truetype/dejavu";
    std::string small4;
    std::string preview;
    std::string outFolder;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        auto value = [&](std::string& into) {
            if (k + 1 >= argc) {
                return false;
            }
            into = argv[++k];
            return true;
        };
        if (arg == "--fonts" || arg == "--small4" || arg == "--preview") {
            if (!value(arg == "--fonts" ? fontFolder : arg == "--small4" ? small4 : preview)) {
                return fail(arg + " needs a value");
            }
        } else if (!arg.empty() && arg[0] == '-') {
            return fail(
                "unknown option " + arg +
                "; usage: democity [--fonts DIR] [--small4 FILE] [--preview FILE.png] [OUTDIR]");
        } else if (outFolder.empty()) {
            outFolder = arg;
        } else {
            return fail("only one output folder, please");
        }
    }
    if (outFolder.empty() && small4.empty() && preview.empty()) {
        return fail(
            "nothing to do; usage: democity [--fonts DIR] [--small4 FILE] [--preview FILE.png] "
            "[OUTDIR]");
    }

    QGuiApplication app(argc, argv);
    MapFonts fonts;
    std::string error;
    if (!loadMapFonts(QString::fromStdString(fontFolder), fonts, error)) {
        return fail(error);
    }
    const City city = buildDemoCity(kDemoMapWidth, kDemoMapHeight);
    if (!outFolder.empty()) {
        const std::filesystem::path folder(outFolder);
        if (!write(folder / "ff1.dat", renderDemoMap(city, fonts), error) ||
            !write(folder / "Bus.tx2", demoRouteDatabase(city), error)) {
            return fail(error);
        }
    }
    if (!small4.empty() && !write(small4, renderSmallMap(city, fonts), error)) {
        return fail(error);
    }
    if (!preview.empty()) {
        const std::string bmp = renderDemoMap(city, fonts);
        QImage image;
        if (!image.loadFromData(reinterpret_cast<const uchar*>(bmp.data()),
                                static_cast<int>(bmp.size()), "BMP") ||
            !image.save(QString::fromStdString(preview), "PNG")) {
            return fail("cannot write " + preview);
        }
    }
    return 0;
}
