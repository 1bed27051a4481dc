#pragma once
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "places/place_table.h"

namespace korvane::places {

// Finding a place by what the passenger types: a name matches when its folded form holds the
// folded text anywhere.
//
// Folding makes the comparison loose in the ways a passenger expects and no more. Letters are
// decomposed (Unicode NFD) and their combining marks dropped: "ё" is "е", "é" is "e", and "й"
// is "и", since NFD takes it apart too (a passenger who types one for the other still finds the
// place); "ł" or "ø", which have no decomposition, stay as they are. Then case is folded by
// Unicode's simple folding, so "ß" matches only "ß", never "ss". Every run of blanks is one
// blank, and blanks at either end are dropped.
std::u32string foldForMatching(std::string_view utf8);

// No limit on the number of matches.
inline constexpr size_t kEveryMatch = std::numeric_limits<size_t>::max();

// The places whose names hold the text, best first: those that start with it, then those where
// it starts a word (after a character that is no letter or digit), then the rest; within each kind
// shorter names (folded, in characters) first, then the order of the file. Every row of the table
// is a place of its own, so one name at two points is two matches. At most limit of them; an empty
// or blank text matches nothing.
std::vector<const Place*> matchPlaces(const PlaceTable& table, std::string_view text,
                                      size_t limit = kEveryMatch);

}  // namespace korvane::places
