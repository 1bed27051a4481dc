// korvane-cli-man-page TEMPLATE OUT: writes korvane-cli's manual page from the template and the
// program's --help text.

#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/korvane_cli.h"
#include "desktop/man_page.h"
#include "files/regular_file.h"
#include "korvane_version.h"

using namespace korvane::files;

using korvane::cli::helpText;
using korvane::desktop::writeManPage;

// Exits with 2 for a wrong argument count and 1 when reading, building or writing fails. The page
// is complete in memory before OUT is opened, so a template or help text that fails leaves an
// existing OUT untouched.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvane-cli-man-page TEMPLATE OUT\n");
        return 2;
    }
    const FileRead pageTemplate = readRegularFile(argv[1], uint64_t{1} << 30);
    if (!pageTemplate.ok()) {
        std::fprintf(stderr, "korvane-cli-man-page: cannot read %s: %s\n", argv[1],
                     pageTemplate.reason.c_str());
        return 1;
    }
    std::string page;
    std::string why;
    if (!writeManPage(helpText(), pageTemplate.data, kKorvaneVersion, page, why)) {
        std::fprintf(stderr, "korvane-cli-man-page: %s\n", why.c_str());
        return 1;
    }
    // Binary mode keeps the line ends as they are in page on every platform.
    std::FILE* out = std::fopen(argv[2], "wb");
    // Buffered bytes may only reach the disk on closing, so a failing fclose counts as a failed
    // write too.
    if (out == nullptr || std::fwrite(page.data(), 1, page.size(), out) != page.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "korvane-cli-man-page: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
