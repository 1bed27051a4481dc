/*
 * Declares a bitmap with its size, and a loader that reports success or a reason.
 */
#pragma once
#include <QImage>
#include <filesystem>
#include <string>
struct MapImage { QImage image; int32_t width = 0, height = 0; };
struct MapLoadResult { bool ok = false; std::string reason; };
MapLoadResult loadMapImage(MapImage&, const std::filesystem::path&);
