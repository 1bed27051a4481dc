#pragma once
#include <cstddef>
#include <cstdint>

// The fuzz targets, one input each. A target returns 0; when the program's code breaks one of
// the properties it checks, it prints which and aborts, so that the input is kept as a crash.

// The route database reader, the writer's round trip, a trip query and a zone query.
int fuzzRouteTable(const uint8_t* data, size_t size);
// The map loader and the surfaces made, drawn on and cleared.
int fuzzMapImage(const uint8_t* data, size_t size);
// The settings file loaded, saved into and read again.
int fuzzSettingsFile(const uint8_t* data, size_t size);
// The route text import, its round trips and the file form.
int fuzzRouteText(const uint8_t* data, size_t size);
// korvane-cli batch in this process.
int fuzzCliBatch(const uint8_t* data, size_t size);
// The GTFS CSV reader, whole and in pieces, and a folder feed loaded within its budget.
int fuzzGtfsFeed(const uint8_t* data, size_t size);
