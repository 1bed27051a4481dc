#pragma once
#include <QImage>
#include <QString>
#include <filesystem>
#include <fstream>
#include <string>

#include "routes/route_table.h"
#include "routes/route_writer.h"

// A city's folder written for a test: its map, and when given its route database and city.ini.
// The map is a palettised bitmap of one colour, so that the surfaces tell which city is shown.
inline bool writeCityFolder(const std::filesystem::path& folder, int width, int height, QRgb colour,
                            const korvane::routes::RouteTable* routes = nullptr,
                            const char* cityIni = nullptr) {
    std::filesystem::create_directories(folder);
    QImage map(width, height, QImage::Format_Indexed8);
    map.setColorTable({colour});
    map.fill(0);
    if (!map.save(QString::fromStdString((folder / "ff1.dat").string()), "BMP")) {
        return false;
    }
    if (routes != nullptr) {
        std::ofstream(folder / "Bus.tx2", std::ios::binary)
            << korvane::routes::encodeRouteDatabase(*routes);
    }
    if (cityIni != nullptr) {
        std::ofstream(folder / "city.ini", std::ios::binary) << cityIni;
    }
    return true;
}

// A route table of one straight route of three points.
inline korvane::routes::RouteTable oneRoute(int number, int x0, int y0, int x1, int y1) {
    korvane::routes::RouteTable table;
    korvane::routes::RouteRecord& record = table.records[0];
    record.number = number;
    record.pointCount = 3;
    record.x = {x0, (x0 + x1) / 2, x1};
    record.y = {y0, (y0 + y1) / 2, y1};
    table.routeCount = 1;
    return table;
}
