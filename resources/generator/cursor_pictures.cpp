#include <QPoint>
#include <initializer_list>

#include "resources/generator/picture_tools.h"
#include "resources/generator/pictures.h"

namespace korvane::pictures {

namespace {

constexpr int kCursorSize = 32;

// Lower-case letters of the cursors' words, drawn to sit on the capital's baseline.
const char* const kSmallTe[] = {"#####", "..#..", "..#..", "..#..", "..#.."};
const char* const kSmallO[] = {".##.", "#..#", "#..#", "#..#", ".##."};
const char* const kCapitalO[] = {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."};
const char* const kCapitalDe[] = {".###.", ".#.#.", ".#.#.", ".#.#.", ".#.#.", "#####", "#...#"};
// The English words, "From" and "To": the F one column narrower than the font's, so that the
// word and its white edge fit in the cursor.
const char* const kCapitalF[] = {"####", "#...", "#...", "###.", "#...", "#...", "#..."};
const char* const kCapitalT[] = {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."};
const char* const kSmallR[] = {"#.##", "##..", "#...", "#...", "#..."};
const char* const kSmallM[] = {"##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"};

template <size_t Rows>
void setRows(QImage& image, int x, int y, const char* const (&rows)[Rows]) {
    for (size_t row = 0; row < Rows; ++row) {
        for (int column = 0; rows[row][column] != '\0'; ++column) {
            if (rows[row][column] == '#') {
                image.setPixelColor(x + column, y + static_cast<int>(row), Qt::black);
            }
        }
    }
}

// The pointer: a crosshair around the hot spot (5, 5) whose centre stays open, a corner bracket
// to its lower right and the word in black, everything edged with white so that it shows on
// dark and light parts of the map alike.
//
//      |
//      |
//  ---- ----        the hot spot is the open pixel between the four arms
//      |
//      |  +-----
//         | От       ("From" in English)
QImage cursorPicture(bool destination, Lettering lettering) {
    QImage image = newCanvas(kCursorSize, kCursorSize);
    for (int i = 0; i <= 3; ++i) {
        image.setPixelColor(5, i, Qt::black);
        image.setPixelColor(5, 7 + i, Qt::black);
        image.setPixelColor(i, 5, Qt::black);
        image.setPixelColor(7 + i, 5, Qt::black);
    }
    for (int i = 0; i <= 4; ++i) {
        image.setPixelColor(9 + i, 9, Qt::black);
        image.setPixelColor(9, 9 + i, Qt::black);
    }
    if (lettering == Lettering::english) {
        if (destination) {
            setRows(image, 11, 11, kCapitalT);
            setRows(image, 17, 13, kSmallO);
        } else {
            setRows(image, 11, 11, kCapitalF);
            setRows(image, 16, 13, kSmallR);
            setRows(image, 21, 13, kSmallO);
            setRows(image, 26, 13, kSmallM);
        }
    } else if (destination) {
        setRows(image, 11, 11, kCapitalDe);
        setRows(image, 17, 13, kSmallO);
    } else {
        setRows(image, 11, 11, kCapitalO);
        setRows(image, 17, 13, kSmallTe);
    }

    // The white edge: every transparent pixel next to a black one, also diagonally, except
    // within the crosshair's open centre.
    QImage edged = image;
    for (int y = 0; y < kCursorSize; ++y) {
        for (int x = 0; x < kCursorSize; ++x) {
            if (image.pixelColor(x, y).alpha() != 0) {
                continue;
            }
            const bool inCentre = x >= 4 && x <= 6 && y >= 4 && y <= 6;
            bool nextToBlack = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const QPoint p(x + dx, y + dy);
                    if (image.rect().contains(p) && image.pixelColor(p).alpha() != 0) {
                        nextToBlack = true;
                    }
                }
            }
            if (nextToBlack && !inCentre) {
                edged.setPixelColor(x, y, Qt::white);
            }
        }
    }
    return toIndexed(edged, {qRgb(0, 0, 0), qRgb(255, 255, 255)});
}

}  // namespace

QImage startCursor(Lettering lettering) {
    return cursorPicture(false, lettering);
}

QImage destinationCursor(Lettering lettering) {
    return cursorPicture(true, lettering);
}

}  // namespace korvane::pictures
