#pragma once
#include <zip.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// A small GTFS feed written by a test: tables as text, written as a folder or a zip archive.
// Places are given in metres east and north of a point in Accra, so that a test can say where a
// line runs without thinking in degrees.
struct FeedFixture {
    std::map<std::string, std::string> tables;

    static constexpr double kLat0 = 5.6;
    static constexpr double kLon0 = -0.2;

    static std::string lat(double north) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.7f", kLat0 + north / 111195.0);
        return buffer;
    }
    static std::string lon(double east) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.7f",
                      kLon0 + east / (111195.0 * std::cos(kLat0 * 3.14159265358979 / 180)));
        return buffer;
    }

    // A shape through the points (metres east, north).
    void addShape(const std::string& id, const std::vector<std::pair<double, double>>& points) {
        std::string& text = tables["shapes.txt"];
        if (text.empty()) {
            text = "shape_id,shape_pt_lat,shape_pt_lon,shape_pt_sequence\n";
        }
        int sequence = 1;
        for (const auto& [east, north] : points) {
            text +=
                id + "," + lat(north) + "," + lon(east) + "," + std::to_string(sequence++) + "\n";
        }
    }

    void addStop(const std::string& id, const std::string& name, double east, double north) {
        std::string& text = tables["stops.txt"];
        if (text.empty()) {
            text = "stop_id,stop_name,stop_lat,stop_lon\n";
        }
        text += id + "," + name + "," + lat(north) + "," + lon(east) + "\n";
    }

    void addRoute(const std::string& id, const std::string& shortName,
                  const std::string& longName) {
        std::string& text = tables["routes.txt"];
        if (text.empty()) {
            text = "route_id,route_short_name,route_long_name,route_type\n";
        }
        text += id + "," + shortName + "," + longName + ",3\n";
    }

    // A trip of the route and its calls at the stops, in order.
    void addTrip(const std::string& route, const std::string& trip, int direction,
                 const std::string& shape, const std::vector<std::string>& stops) {
        std::string& text = tables["trips.txt"];
        if (text.empty()) {
            text = "route_id,service_id,trip_id,direction_id,shape_id\n";
        }
        text += route + ",daily," + trip + "," + std::to_string(direction) + "," + shape + "\n";
        std::string& times = tables["stop_times.txt"];
        if (times.empty()) {
            times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n";
        }
        int sequence = 1;
        for (const std::string& stop : stops) {
            times += trip + ",08:00:00,08:00:00," + stop + "," + std::to_string(sequence++) + "\n";
        }
    }

    // Two routes both ways along two streets that cross, with their stops:
    //
    //        C
    //        |          route 7 (R7): A - B - ... east, 3 km;  back the same way
    //   A----X----B     route 12 (R12): C - D, north to south, 2 km; back the same way
    //        |
    //        D
    static FeedFixture twoRoutes() {
        FeedFixture feed;
        feed.tables["agency.txt"] =
            "agency_id,agency_name,agency_url,agency_timezone\n"
            "A1,Test Trotro,http://example.org,Africa/Accra\n";
        feed.tables["feed_info.txt"] =
            "feed_publisher_name,feed_publisher_url,feed_lang\nTest Publisher,http://x,en\n";
        feed.addStop("A", "West End", 0, 0);
        feed.addStop("X", "Cross Roads", 1500, 0);
        feed.addStop("B", "East End", 3000, 0);
        feed.addStop("C", "North Gate", 1500, 1000);
        feed.addStop("D", "South Market", 1500, -1000);
        feed.addRoute("R7", "7", "West End - East End");
        feed.addRoute("R12", "12", "North Gate - South Market");
        feed.addShape("S7E", {{0, 0}, {700, 30}, {1500, 0}, {2200, -40}, {3000, 0}});
        feed.addShape("S7W", {{3000, 0}, {2200, -40}, {1500, 0}, {700, 30}, {0, 0}});
        feed.addShape("S12S", {{1500, 1000}, {1520, 500}, {1500, 0}, {1480, -500}, {1500, -1000}});
        feed.addShape("S12N", {{1500, -1000}, {1480, -500}, {1500, 0}, {1520, 500}, {1500, 1000}});
        feed.addTrip("R7", "t7a", 0, "S7E", {"A", "X", "B"});
        feed.addTrip("R7", "t7b", 1, "S7W", {"B", "X", "A"});
        feed.addTrip("R12", "t12a", 0, "S12S", {"C", "X", "D"});
        feed.addTrip("R12", "t12b", 1, "S12N", {"D", "X", "C"});
        return feed;
    }

    void writeFolder(const std::filesystem::path& folder) const {
        std::filesystem::create_directories(folder);
        for (const auto& [name, text] : tables) {
            std::ofstream(folder / name, std::ios::binary) << text;
        }
    }

    // A zip archive, the tables in a folder inside it when inner is given.
    bool writeZip(const std::filesystem::path& file, const std::string& inner = "") const {
        int error = 0;
        zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (archive == nullptr) {
            return false;
        }
        for (const auto& [name, text] : tables) {
            zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
            if (source == nullptr ||
                zip_file_add(archive, (inner + name).c_str(), source, ZIP_FL_OVERWRITE) < 0) {
                zip_source_free(source);
                zip_discard(archive);
                return false;
            }
        }
        return zip_close(archive) == 0;
    }
};
