#pragma once
#include <cstdint>
#include <ostream>

#include "settings/search_settings.h"

// The four search settings as one value that tests compare whole and print as K1,K2,K3,skor.
struct SettingsValues {
    int32_t K1, K2, K3, skor;
    bool operator==(const SettingsValues&) const = default;
};

inline SettingsValues valuesOf(const korvane::settings::SearchSettings& s) {
    return {s.K1, s.K2, s.K3, s.skor};
}

inline void PrintTo(const SettingsValues& v, std::ostream* os) {
    *os << v.K1 << "," << v.K2 << "," << v.K3 << "," << v.skor;
}
