// The ranking's fast path against the exchange sort the literal path runs, which defines the
// order: every tie pattern of small tables, and random tables up to the full 800 slots. Every
// slot of the table (those past count too), shownCount and every presentation call must be the
// same, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "planning/candidate_table.h"
#include "planning/recording_presenter.h"
#include "planning/route_queries.h"
#include "tests/planning/route_fixtures.h"

using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::settings;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

bool sameBits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

bool sameCapture(const CapturePoint& a, const CapturePoint& b) {
    return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.walk, b.walk) &&
           a.sample == b.sample && a.segment == b.segment;
}

bool sameSlot(const TripCandidate& a, const TripCandidate& b) {
    return a.routeIndex == b.routeIndex && a.routeNumber == b.routeNumber &&
           sameCapture(a.boarding, b.boarding) && sameCapture(a.alighting, b.alighting) &&
           sameBits(a.ride, b.ride) && sameBits(a.time, b.time) && sameBits(a.score, b.score);
}

// The scores of slots 0 to count - 1 with their route indices, for a failure's message.
std::string scoresText(const CandidateTable& table, int32_t count) {
    std::ostringstream out;
    out.precision(17);
    for (int32_t k = 0; k < count; ++k) {
        out << " " << table.slots[k].routeIndex << ":" << table.slots[k].score;
    }
    return out.str();
}

bool sameCall(const PresenterCall& a, const PresenterCall& b) {
    return a.kind == b.kind && a.routeIndex == b.routeIndex &&
           sameCapture(a.boarding, b.boarding) && sameCapture(a.alighting, b.alighting) &&
           a.withWholeRoute == b.withWholeRoute && a.text == b.text;
}

// One table ranked on both paths from the same start. Fill slots 0 to count - 1 of start(), then
// compare: each path ranks a copy of the start's first slots, the rest of its table being marked
// like the start's, so that a slot moved or written shows.
class BothPaths {
public:
    BothPaths() {
        for (CandidateTable* table : {m_start.get(), m_fast.get(), m_literal.get()}) {
            for (int32_t k = 0; k < kMaxRoutes; ++k) {
                TripCandidate& slot = table->slots[k];
                slot.routeIndex = k;
                slot.routeNumber = 1000 + k;
                slot.boarding.segment = k;
                slot.alighting.sample = k;
                slot.ride = k * 0.5;
                slot.score = -1.0 - k;
            }
            table->shownCount = 77;
        }
    }

    CandidateTable& start() { return *m_start; }

    // The ranking on both paths, compared on slots 0 to checked - 1. Slots from checked on are
    // not copied: the caller leaves those of the start as the construction marked them.
    void compare(const SearchSettings& settings, int32_t checked) {
        for (CandidateTable* table : {m_fast.get(), m_literal.get()}) {
            std::copy_n(m_start->slots.begin(), checked, table->slots.begin());
            table->count = m_start->count;
            table->shownCount = m_start->shownCount;
        }
        m_fastCalls.clear();
        m_literalCalls.clear();
        rankAndShowTrips(*m_fast, settings, m_fastCalls, PlanningPath::fast);
        rankAndShowTrips(*m_literal, settings, m_literalCalls, PlanningPath::literal);
        ASSERT_EQ(m_fast->count, m_literal->count);
        ASSERT_EQ(m_fast->shownCount, m_literal->shownCount)
            << "scores" << scoresText(*m_start, checked);
        for (int32_t k = 0; k < checked; ++k) {
            ASSERT_TRUE(sameSlot(m_fast->slots[k], m_literal->slots[k]))
                << "slot " << k << "; scores" << scoresText(*m_start, checked) << "; fast"
                << scoresText(*m_fast, checked) << "; literal" << scoresText(*m_literal, checked);
        }
        const std::vector<PresenterCall>& fast = m_fastCalls.calls();
        const std::vector<PresenterCall>& literal = m_literalCalls.calls();
        ASSERT_EQ(fast.size(), literal.size());
        for (size_t c = 0; c < fast.size(); ++c) {
            ASSERT_TRUE(sameCall(fast[c], literal[c])) << "call " << c;
        }
    }

private:
    std::unique_ptr<CandidateTable> m_start = std::make_unique<CandidateTable>();
    std::unique_ptr<CandidateTable> m_fast = std::make_unique<CandidateTable>();
    std::unique_ptr<CandidateTable> m_literal = std::make_unique<CandidateTable>();
    RecordingPresenter m_fastCalls;
    RecordingPresenter m_literalCalls;
};

// The score a small table gives to value v (0 to 7) at slot k, in the order of v: value 2 is zero,
// its sign changing from slot to slot, so that 0 and -0 tie too, with smaller scores below it;
// kNotANumber is not a number.
constexpr int32_t kNotANumber = -1;
double smallScore(int32_t v, int32_t k) {
    if (v == kNotANumber) {
        return kNaN;
    }
    if (v == 2) {
        return k % 2 == 0 ? 0.0 : -0.0;
    }
    return std::array{-kInf, -0.25, 0.0, 0.125, 0.375, 0.5, 1e300, kInf}[v];
}

// Calls visit(values) with each way of giving count slots ranks 0 to m - 1 (for any m, every
// rank used): every weak order of the slots, each once. Each partition of the slots into m
// groups, as the slot's group number (a new group numbered one past those so far), with each
// order of its groups.
template <class Visit>
int64_t everyWeakOrder(int32_t count, Visit visit) {
    std::vector<int32_t> group(static_cast<size_t>(count));
    std::vector<int32_t> values(static_cast<size_t>(count));
    int64_t visited = 0;
    const auto grow = [&](const auto& self, int32_t k, int32_t groups) -> void {
        if (k == count) {
            std::vector<int32_t> rankOf(static_cast<size_t>(groups));
            for (int32_t g = 0; g < groups; ++g) {
                rankOf[g] = g;
            }
            do {
                for (int32_t j = 0; j < count; ++j) {
                    values[j] = rankOf[group[j]];
                }
                visit(values);
                ++visited;
            } while (std::next_permutation(rankOf.begin(), rankOf.end()));
            return;
        }
        for (int32_t g = 0; g <= groups; ++g) {
            group[k] = g;
            self(self, k + 1, std::max(groups, g + 1));
        }
    };
    grow(grow, 0, 0);
    return visited;
}

// Calls visit(values) with every sequence of count values, each one of choices.
template <class Visit>
void everySequence(int32_t count, const std::vector<int32_t>& choices, Visit visit) {
    std::vector<size_t> digit(static_cast<size_t>(count), 0);
    std::vector<int32_t> values(static_cast<size_t>(count), choices[0]);
    for (;;) {
        visit(values);
        int32_t k = 0;
        while (k < count && ++digit[k] == choices.size()) {
            digit[k] = 0;
            values[k] = choices[0];
            ++k;
        }
        if (k == count) {
            return;
        }
        values[k] = choices[digit[k]];
    }
}

// Small tables of each size: up to 7 slots every sequence of the first six values (among them 0
// and -0) and not-a-number, so every pattern of ties with or without not-a-number; 7 and 8 slots
// every weak order of them as well. Each on thresholds that show nothing, so that the slots show
// the sort alone, and on ones that show some. The 7 and 8 slots come in slices by slot 0's
// choice (for the sequences) or rank (for the weak orders), so that the slices run side by side.
struct SmallTables {
    int32_t count;
    int32_t slice;  // kWhole, or which choice or rank of slot 0 this slice takes
};
constexpr int32_t kWhole = -1;

std::vector<SmallTables> smallTables() {
    std::vector<SmallTables> all;
    for (int32_t count = 0; count <= 6; ++count) {
        all.push_back({count, kWhole});
    }
    for (int32_t count = 7; count <= 8; ++count) {
        for (int32_t slice = 0; slice < count; ++slice) {
            all.push_back({count, slice});
        }
    }
    return all;
}

class RankingPathsOnSmallTables : public ::testing::TestWithParam<SmallTables> {};

TEST_P(RankingPathsOnSmallTables, EveryTiePattern) {
    const int32_t count = GetParam().count;
    const int32_t slice = GetParam().slice;
    BothPaths paths;
    paths.start().count = count;
    for (int32_t k = 0; k < count; ++k) {
        // The walks of every third slot fail K2 of "some".
        paths.start().slots[k].boarding.walk = k % 3 == 2 ? 15 : 4;
        paths.start().slots[k].alighting.walk = 5;
    }
    const SearchSettings none = settingsWith(300, 0, 7, 9);
    const SearchSettings some = settingsWith(400, 20, 7, 9);  // values up to 4 pass K1
    bool passing = true;
    const auto check = [&](const std::vector<int32_t>& values) {
        if (!passing) {
            return;
        }
        for (int32_t k = 0; k < count; ++k) {
            paths.start().slots[k].score = smallScore(values[k], k);
        }
        paths.compare(none, count + 1);
        paths.compare(some, count + 1);
        passing = !::testing::Test::HasFatalFailure();
    };
    if (count <= 7) {
        const std::vector<int32_t> choices = {0, 1, 2, 3, 4, 5, kNotANumber};
        everySequence(count, choices, [&](const std::vector<int32_t>& values) {
            if (slice == kWhole || values[0] == choices[slice]) {
                check(values);
            }
        });
    }
    if (count >= 7) {
        const int64_t orders = everyWeakOrder(count, [&](const std::vector<int32_t>& values) {
            if (values[0] == slice) {
                check(values);
            }
        });
        // The number of weak orders of 7 and 8 things (ordered Bell numbers): none was missed.
        EXPECT_EQ(orders, count == 7 ? 47293 : 545835);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RankingPathsOnSmallTables, ::testing::ValuesIn(smallTables()),
                         [](const ::testing::TestParamInfo<SmallTables>& tables) {
                             return "Slots" + std::to_string(tables.param.count) +
                                    (tables.param.slice == kWhole
                                         ? std::string()
                                         : "Slice" + std::to_string(tables.param.slice));
                         });

// Random tables of every size, their scores drawn in one of several styles.
class RankingPathsOnRandomTables : public ::testing::TestWithParam<uint64_t> {};

TEST_P(RankingPathsOnRandomTables, MatchTheExchangeSort) {
    std::mt19937_64 engine(GetParam());
    const auto uniform = [&](int32_t low, int32_t high) {
        return low + static_cast<int32_t>(engine() % static_cast<uint64_t>(high - low + 1));
    };
    enum Style { allEqual, twoGroups, fewValues, manyValues, signedZeros, infinities, distinct };
    for (int32_t t = 0; t < 700; ++t) {
        const Style style = static_cast<Style>(t % 7);
        const int32_t count = t % 10 == 0 ? kMaxRoutes : uniform(0, kMaxRoutes);
        // A share of not-a-number scores in some tables; in some, most of them.
        const int32_t nanShare = t % 4 == 0 ? uniform(1, 90) : 0;
        const int32_t values = uniform(2, 40);
        const double equal = uniform(-3, 3) * 0.1;
        SCOPED_TRACE(::testing::Message()
                     << "table " << t << " style " << style << " count " << count);
        BothPaths paths;
        paths.start().count = count;
        for (int32_t k = 0; k < count; ++k) {
            TripCandidate& slot = paths.start().slots[k];
            switch (style) {
                case allEqual:
                    slot.score = equal;
                    break;
                case twoGroups:
                    slot.score = uniform(0, 1) == 0 ? 0.25 : 0.5;
                    break;
                case fewValues:
                    slot.score = uniform(0, values - 1) / 100.0;
                    break;
                case manyValues:  // as a full search leaves them: ties here and there
                    slot.score = uniform(0, 3999) / 1000.0;
                    break;
                case signedZeros:
                    slot.score = uniform(0, 2) == 0 ? uniform(-2, 2) * 0.125
                                                    : (uniform(0, 1) == 0 ? 0.0 : -0.0);
                    break;
                case infinities:
                    slot.score = std::array{-kInf, kInf, 0.125, 1e300, -0.0, 0.0}[uniform(0, 5)];
                    break;
                case distinct:
                    slot.score = (k * 317 % kMaxRoutes) / 1000.0 + (engine() % 1000) * 1e-9;
                    break;
            }
            if (uniform(1, 100) <= nanShare) {
                slot.score = kNaN;
            }
            slot.boarding.walk = uniform(0, 300);
            slot.alighting.walk = uniform(0, 300);
        }
        // Thresholds that show all, some or none of them.
        const SearchSettings settings = settingsWith(uniform(-10, 4500), uniform(0, 700), 7, 9);
        ASSERT_NO_FATAL_FAILURE(paths.compare(settings, kMaxRoutes));
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RankingPathsOnRandomTables, ::testing::Values(27, 1, 2));

// A count past either end of the table is kept inside it on both paths.
TEST(RankingPaths, CountOutsideTheTable) {
    for (const int32_t count : {-5, kMaxRoutes + 3}) {
        SCOPED_TRACE(count);
        BothPaths paths;
        paths.start().count = count;
        for (int32_t k = 0; k < kMaxRoutes; ++k) {
            paths.start().slots[k].score = (k * 7 % 11) / 8.0;
        }
        ASSERT_NO_FATAL_FAILURE(paths.compare(settingsWith(1000, 40, 7, 9), kMaxRoutes));
    }
}

}  // namespace
