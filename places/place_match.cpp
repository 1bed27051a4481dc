#include "places/place_match.h"

#include <QChar>
#include <QList>
#include <QString>
#include <algorithm>
#include <optional>

namespace korvane::places {

namespace {

// How a name holds the text, best first.
enum class MatchKind {
    prefix,     // the name starts with it
    wordStart,  // it starts a word of the name
    inside,     // anywhere else
};

struct Match {
    const Place* place;
    MatchKind kind;
    size_t length;  // the folded name's, in characters
};

bool isMark(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            return true;
        default:
            return false;
    }
}

// The best way name holds text (both folded, text not empty), or none.
std::optional<MatchKind> matchKind(const std::u32string& name, const std::u32string& text) {
    std::optional<MatchKind> best;
    for (size_t at = name.find(text); at != std::u32string::npos; at = name.find(text, at + 1)) {
        if (at == 0) {
            return MatchKind::prefix;
        }
        if (!QChar::isLetterOrNumber(name[at - 1])) {
            return MatchKind::wordStart;  // no later place can start the name
        }
        best = MatchKind::inside;
    }
    return best;
}

}  // namespace

// Unicode's decomposition, marks and case folding come from Qt Core, which the program links
// anyway: the tables are large and a copy of them here would have to be kept in step with it.
std::u32string foldForMatching(std::string_view utf8) {
    const QString decomposed = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
                                   .normalized(QString::NormalizationForm_D)
                                   .toCaseFolded();
    std::u32string folded;
    bool blankPending = false;
    for (const char32_t c : decomposed.toUcs4()) {
        if (isMark(c)) {
            continue;
        }
        if (QChar::isSpace(c)) {
            blankPending = !folded.empty();
            continue;
        }
        if (blankPending) {
            folded.push_back(U' ');
            blankPending = false;
        }
        folded.push_back(c);
    }
    return folded;
}

std::vector<const Place*> matchPlaces(const PlaceTable& table, std::string_view text,
                                      size_t limit) {
    const std::u32string wanted = foldForMatching(text);
    std::vector<const Place*> found;
    if (wanted.empty() || limit == 0) {
        return found;
    }
    std::vector<Match> matches;
    for (const Place& place : table.places) {
        const std::u32string name = foldForMatching(place.name);
        if (const std::optional<MatchKind> kind = matchKind(name, wanted)) {
            matches.push_back({&place, *kind, name.size()});
        }
    }
    // Stable: among equals the file's order stays.
    std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.length < b.length;
    });
    const size_t count = std::min(limit, matches.size());
    found.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        found.push_back(matches[k].place);
    }
    return found;
}

}  // namespace korvane::places
