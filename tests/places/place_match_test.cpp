#include "places/place_match.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

using namespace korvane::places;

namespace {

std::vector<std::string> names(const std::vector<const Place*>& places) {
    std::vector<std::string> out;
    for (const Place* place : places) {
        out.push_back(place->name);
    }
    return out;
}

PlaceTable tableOf(const std::vector<std::string>& placeNames) {
    PlaceTable table;
    int32_t x = 0;
    for (const std::string& name : placeNames) {
        table.places.push_back({name, x, 2 * x, "label"});
        ++x;
    }
    return table;
}

TEST(FoldForMatching, DropsMarksFoldsCaseAndBlanks) {
    struct Case {
        const char* text;
        const char* folded;
    };
    const std::vector<Case> cases = {
        {"ВОКЗАЛ", "вокзал"},
        {"Новосёлов", "новоселов"},
        {"Ёлка", "елка"},
        {"Зуй", "зуи"},  // NFD takes й apart into и and a breve
        {"Café Crème", "cafe creme"},
        {"Cafe\xCC\x81", "cafe"},  // an accent already apart is dropped the same
        {"ŁÓDŹ", "łodz"},          // no decomposition for ł: it stays
        {"Øresund", "øresund"},
        {"Straße", "straße"},  // simple folding: no "ss"
        {"  пл.\t\tСвободы \n", "пл. свободы"},
        {"", ""},
        {" \t ", ""},
    };
    for (const Case& c : cases) {
        const std::u32string folded = foldForMatching(c.text);
        EXPECT_EQ(QString::fromStdU32String(folded).toStdString(), c.folded) << c.text;
    }
}

TEST(MatchPlaces, MatchesLooselyAnywhereInTheName) {
    const PlaceTable table =
        tableOf({"ул. Новосёлов", "Café de la Gare", "ВОКЗАЛ", "Вокзальная пл.", "пл. Свободы",
                 "Kaneshie Market", "Straße", "ул. Чайковского"});
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"новосел", {"ул. Новосёлов"}},  // ё typed as е
        {"НОВОСЁЛ", {"ул. Новосёлов"}},  // and as ё, in capitals
        {"cafe", {"Café de la Gare"}},   // an accent left out
        {"CAFÉ", {"Café de la Gare"}},   // or typed
        {"вокзал", {"ВОКЗАЛ", "Вокзальная пл."}},
        {"пл.", {"пл. Свободы", "Вокзальная пл."}},  // at the start, then starting a word
        {"shie mar", {"Kaneshie Market"}},           // across a blank, inside a word
        {"shie   mar", {"Kaneshie Market"}},         // blanks typed twice
        {"  market ", {"Kaneshie Market"}},          // blanks around
        {"strasse", {}},                             // ß is not ss
        {"чаик", {"ул. Чайковского"}},               // й typed as и
        {"xyz", {}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names(matchPlaces(table, c.text)), c.expected) << c.text;
    }
}

TEST(MatchPlaces, PutsPrefixesFirstThenWordStartsThenTheRestShorterFirst) {
    const PlaceTable table = tableOf({
        "Парк Победы",     // starts the name
        "Городской парк",  // starts a word
        "Зоопарк",         // inside
        "Парк",            // starts the name, shorter
        "Лесопарк Север",  // inside, longer than Зоопарк
        "Сквер «Парк»",    // starts a word after a quotation mark
        "Парковая ул.",    // starts the name, longer
        "Спарк, парк",     // inside, then at a word's start: counts as a word start
    });
    EXPECT_EQ(
        names(matchPlaces(table, "парк")),
        (std::vector<std::string>{"Парк", "Парк Победы", "Парковая ул.", "Спарк, парк",
                                  "Сквер «Парк»", "Городской парк", "Зоопарк", "Лесопарк Север"}));
    // The limit keeps the best.
    EXPECT_EQ(names(matchPlaces(table, "парк", 2)),
              (std::vector<std::string>{"Парк", "Парк Победы"}));
    EXPECT_TRUE(matchPlaces(table, "парк", 0).empty());
}

TEST(MatchPlaces, KeepsEveryRowAndTheFileOrderAmongEquals) {
    // One name at three points is three places, in the file's order; names of one length
    // and kind keep it too.
    const PlaceTable table = tableOf({"ул. Мира", "ул. Мир", "ул. Мира", "ул. Мира", "ул. Мар"});
    const std::vector<const Place*> found = matchPlaces(table, "ул. м");
    ASSERT_EQ(found.size(), 5u);
    std::vector<int32_t> rows;
    for (const Place* place : found) {
        rows.push_back(place->x);
    }
    EXPECT_EQ(rows, (std::vector<int32_t>{1, 4, 0, 2, 3}));
    EXPECT_TRUE(matchPlaces(PlaceTable{}, "мира").empty());
}

}  // namespace
