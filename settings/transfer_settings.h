#pragma once
#include <cstdint>
#include <filesystem>

namespace korvane::settings {

// The values that tune trips with one change, kept in a section of their own so that the four
// search settings and the Parameters dialog stay as they are. All are map pixels, like K2; the
// defaults suit a map of about 2.5 m a pixel.
struct TransferSettings {
    // What changing costs besides its walk (waiting for the second minibus), as walking
    // distance: 60 pixels is about 150 m, two minutes on foot.
    int32_t penalty = 60;
    // How much more a trip with a change may walk than K2 allows a direct trip: its three walks
    // together must be below K2 + walk. 40 pixels, like K2, is about 100 m for the change.
    int32_t walk = 40;
    // How far a trip with a change rides each of its two routes at least: a change after a few
    // pixels on the first route, or a few before the end on the second, is a direct trip on
    // the other route with part of its walk dressed up as a ride. 40 pixels is about 100 m.
    int32_t ride = 40;
};

// penalty 60, walk 40, ride 40.
void setDefaultTransferSettings(TransferSettings& transfer);

// Reads "penalty", "walk" and "ride" from section "transfer" of the settings file; a key that is
// missing keeps the value in force. Read like the search settings: decimal, sign allowed,
// saturating. A negative penalty or ride is read as 0 (a change that saves time, or a ride
// shorter than none, would mean nothing); a negative walk is kept: it leaves less than K2 for
// the three walks.
void loadTransferSettings(TransferSettings& transfer, const std::filesystem::path& file);

}  // namespace korvane::settings
