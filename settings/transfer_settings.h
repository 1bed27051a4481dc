#pragma once
#include <cstdint>
#include <filesystem>

// The two values that tune trips with one change, kept in a section of their own so that the
// four search settings and the Parameters dialog stay as they are. Both are map pixels of
// walking, like K2; the defaults suit a map of about 2.5 m a pixel.
struct TransferSettings {
    // What changing costs besides its walk (waiting for the second minibus), as walking
    // distance: 60 pixels is about 150 m, two minutes on foot.
    int32_t penalty = 60;
    // How much more a trip with a change may walk than K2 allows a direct trip: its three walks
    // together must be below K2 + walk. 40 pixels, like K2, is about 100 m for the change.
    int32_t walk = 40;
};

// penalty 60, walk 40.
void setDefaultTransferSettings(TransferSettings& transfer);

// Reads "penalty" and "walk" from section "transfer" of the settings file; a key that is missing
// keeps the value in force. Read like the search settings: decimal, sign allowed, saturating.
void loadTransferSettings(TransferSettings& transfer, const std::filesystem::path& file);
