#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace korvane::settings {

// The four values that tune the planning. No range is enforced: whatever the file or the
// Parameters dialog delivers, negative or 0 included, is used unchanged.
struct SearchSettings {
    int32_t K1 = 300;  // per mille: a trip is shown only if score x 1000 is below K1
    int32_t K2 = 40;   // map pixels: a trip is shown only if its two walks together are below K2
    int32_t K3 = 7;    // map pixels: the zone query lists a route only if its walk is below K3
    int32_t skor = 9;  // minibus speed / walking speed; riding counts 1/skor of walking
};

// Where the Parameters dialog shows the values as loadSettings reads them.
class SettingsView {
public:
    static constexpr int kK1Field = 1003;
    static constexpr int kK2Field = 1004;
    static constexpr int kK3Field = 1005;
    static constexpr int kSkorField = 1006;

    virtual void showSetting(int field, int32_t value) = 0;  // field: one of the ids above

protected:
    ~SettingsView() = default;
};

// K1 300, K2 40, K3 7, skor 9.
void setDefaultSettings(SearchSettings& settings);

// Reads K1, K2, K3 and skor from section "options" of the settings file, in that order; a key
// that is missing keeps the value in force. With a view, shows each value read in its field.
void loadSettings(SearchSettings& settings, const std::filesystem::path& file,
                  SettingsView* view = nullptr);

// Writes the four values (as "%d") to section "options", replacing the file atomically. The
// result says whether it was written; when not, reason (when given) names the file and says why
// (another program holding the file's update lock too long among the reasons).
bool saveSettings(const SearchSettings& settings, const std::filesystem::path& file,
                  std::string* reason = nullptr);

// The settings file: $XDG_CONFIG_HOME/korvane/korvane.ini, or ~/.config/korvane/korvane.ini
// when that variable is unset, empty or not an absolute path.
std::filesystem::path settingsFilePath();

}  // namespace korvane::settings
