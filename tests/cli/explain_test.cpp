/*
 * Checks the explain command in two ways: against the trip command on a worst-case table, and
 * against hand-sized routes whose numbers can be followed on paper. The large test writes an
 * in-memory table to disk, runs trip on that file and calls explainTrip on the same table, then
 * joins both results by record index. The fixture tests write five small records and drive the
 * command line in process, reading its JSON back through parseObject. They cover the full text of
 * a shown record, the handling of reversed matches, the verdict of each failing test, bad
 * arguments and the batch mode.
 */
#include "cli/explain_command.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "bench/worst_case_routes.h"
#include "cli/json_writer.h"
#include "cli/planning_json.h"
#include "tests/cli/cli_support.h"
#include "tests/support/text_lines.h"

using namespace korvane::cli;
using namespace korvane::planning;
using namespace korvane::routes;
using namespace korvane::settings;

namespace {

// A parse error does not stop the caller: the expectation is recorded, and the null document then
// gives an empty object, so later lookups yield defaults. Only the first 200 characters are
// printed, since a worst-case answer can be very long.
QJsonObject parseObject(const std::string& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.substr(0, 200);
    return document.object();
}

// A slot as the command line writes it, read back: equal objects hold equal doubles, since each
// is written in the shortest form that reads back to it.
QJsonObject slotObject(const TripCandidate& slot) {
    JsonWriter json;
    writeSlot(json, slot);
    return parseObject(json.text());
}

// Every record of the largest table, explained for one query, against what the trip command
// printed for the same query: a record yields a candidate exactly when the search table holds
// one for it, bit for bit the same, and it is shown exactly when the ranking shows it, at the
// same place.
TEST(ExplainWorstCase, EveryRecordAgreesWithTheTripCommand) {
    TempConfig config;
    const std::unique_ptr<RouteTable> routes = makeWorstCaseRoutes();
    const std::string file = config.file("worst.tx2").string();
    // The trip run reads this file while explainTrip gets the table in memory, so both must
    // describe the same records in the same order for the indices to match.
    config.write(file, encodeRouteDatabase(*routes));
    // Generous thresholds, so that K1, K2 and the shown trips all have members.
    const std::vector<std::string> options = {"--routes", file, "--K1", "1200", "--K2", "700"};
    const MapPoint start{1800, 2100};
    const MapPoint destination{2600, 1500};
    // K1 and K2 must repeat the values in the options above. The trip run sets neither K3 nor
    // skor, so 7 and 9 have to equal their defaults, or the two sides would answer different
    // queries.
    const SearchSettings settings = settingsWith(1200, 700, 7, 9);

    std::vector<std::string> tripArgs = options;
    for (const int32_t value : {start.x, start.y, destination.x, destination.y}) {
        tripArgs.push_back(std::to_string(value));
    }
    // The four coordinates are already at the end, so the command goes in just before them:
    // --routes FILE --K1 1200 --K2 700 trip 1800 2100 2600 1500.
    tripArgs.insert(tripArgs.end() - 4, "trip");
    const CliRun trip = runInProcess(tripArgs);
    ASSERT_EQ(trip.code, kExitOk) << trip.err;
    const QJsonObject tripJson = parseObject(trip.out);
    // Keyed by record index rather than by place in the list, because an explanation knows only
    // its record. A record without a slot is simply absent here.
    std::map<int, QJsonObject> searched;  // routeIndex -> slot
    for (const QJsonValue& slot : tripJson[u"search"][u"slots"].toArray()) {
        searched[slot[u"routeIndex"].toInt()] = slot.toObject();
    }
    const QJsonArray shownSlots = tripJson[u"table"][u"slots"].toArray();
    const int shownCount = tripJson[u"table"][u"shownCount"].toInt();
    std::map<int, int> rankOf;  // routeIndex -> rank from 1
    // Only the first shownCount slots count as shown; the rank is the place in that part of the
    // table plus one, so slot 0 has rank 1.
    for (int k = 0; k < shownCount; ++k) {
        rankOf[shownSlots[k][u"routeIndex"].toInt()] = k + 1;
    }

    // Asks for the indices 0 to kMaxRoutes - 1, which relies on the worst-case table being full.
    std::vector<int32_t> all(kMaxRoutes);
    std::iota(all.begin(), all.end(), 0);
    const TripExplanation explanation = explainTrip(*routes, settings, start, destination, all);
    EXPECT_EQ(explanation.count, tripJson[u"search"][u"count"].toInt());
    EXPECT_EQ(explanation.shownCount, shownCount);
    std::map<std::string, int> verdicts;
    for (const RecordExplanation& e : explanation.records) {
        SCOPED_TRACE("record " + std::to_string(e.record) + ", " + e.verdict);
        ++verdicts[e.verdict];
        // Repairs are tallied in the same map under names of their own, next to the verdict of the
        // same record, so that the last loop can demand both kinds of repair.
        if (e.reversal && e.reversal->repaired) {
            ++verdicts[e.reversal->boardingReplaced ? "boarding replaced" : "alighting replaced"];
        }
        const auto slot = searched.find(e.record);
        // This has to be fatal: the next step reads slot->second when there is a candidate, and
        // without a matching slot that would dereference the end iterator.
        ASSERT_EQ(e.candidate.has_value(), slot != searched.end());
        if (e.candidate) {
            EXPECT_EQ(slotObject(*e.candidate), slot->second);
        }
        const auto rank = rankOf.find(e.record);
        EXPECT_EQ(std::string(e.verdict) == "shown", rank != rankOf.end());
        // A record that is not shown carries rank 0, which cannot clash with a real rank since
        // those start at 1.
        EXPECT_EQ(e.rank, rank == rankOf.end() ? 0 : rank->second);
    }
    // The query reaches every verdict, or the comparison above would leave a path untried.
    for (const char* verdict : {"shown", "walk-limit", "order", "reversed-kind", "reversed-twin",
                                "K1", "K2", "boarding replaced", "alighting replaced"}) {
        // A verdict that never occurred is inserted by the lookup with a count of 0, and so fails
        // here.
        EXPECT_GT(verdicts[verdict], 0) << verdict;
    }
}

// The score example of the trip tests (routes 27 and 28), and three records of the same shape
// that run from the destination towards the start: route 30 (kind 1, repaired), then route 31
// twice (kind 1; the first is followed by its twin, the second by the end of the table).
//
//   start (20,0)                        30, 31, 31: (52,42) -> (35,20) -> (21,2)
//        \  27: (20,5) (6,5) (6,37) (120,37)
//         \ 28: (20,1) -> (50,41)
//          destination (50,40)
class Explain : public testing::Test {
protected:
    // Must stay declared before m_routes, whose initializer writes its file through it. The
    // records get the indices 0 to 4 in the order listed, so #3 and #4 are the two numbered 31.
    TempConfig m_config;
    std::string m_routes = writeRoutes(m_config, "Bus.tx2",
                                       {{27, 0, {{20, 5}, {6, 5}, {6, 37}, {120, 37}}},
                                        {28, 0, {{20, 1}, {50, 41}}},
                                        {30, 1, {{52, 42}, {35, 20}, {21, 2}}},
                                        {31, 1, {{52, 42}, {35, 20}, {21, 2}}},
                                        {31, 1, {{52, 42}, {35, 20}, {21, 2}}}});

    // Puts the command right behind the routes file, so args holds only what follows the word
    // explain. Options that belong before the command cannot be passed this way.
    CliRun explain(std::vector<std::string> args) {
        args.insert(args.begin(), {"--routes", m_routes, "explain"});
        return runInProcess(args);
    }
};

TEST_F(Explain, ShownRecordTellsEveryStepAndItsRank) {
    const CliRun run = explain({"27", "20", "0", "50", "40"});
    EXPECT_EQ(run.code, kExitOk) << run.err;
    EXPECT_EQ(run.err, "");
    // The walks are 5, from (20,0) to (20,5), and 3, from (50,40) to (50,37). The same text is
    // expected twice below, since a kind 0 record in the right order keeps its matches unchanged
    // as the candidate's.
    const std::string capture27 = R"("boarding":{"x":20,"y":5,"walk":5,"sample":0,"segment":0},)"
                                  R"("alighting":{"x":50,"y":37,"walk":3,"sample":89,"segment":2})";
    // Compares the whole line, so member order and number format count too. The ride is 14 + 32 +
    // 44 = 90 along the three segments. The count of 4 leaves out only record 3, the twin. The
    // score and perMille differ in their last digits because each double is written in its own
    // shortest form.
    EXPECT_EQ(run.out,
              R"({"start":{"x":20,"y":0},"destination":{"x":50,"y":40},"count":4,"shownCount":2,)"
              R"("records":[{"record":0,"number":27,"kind":0,)" +
                  capture27 +
                  R"(,"walking":{"sum":8,"walkLimit":69,"passed":true},)"
                  R"("order":{"boardingSegment":0,"boardingSample":0,"alightingSegment":2,)"
                  R"("alightingSample":89,"passed":true},)"
                  R"("candidate":{"routeIndex":0,"routeNumber":27,)" +
                  capture27 +
                  R"(,"ride":90,"score":0.2535211267605634},)"
                  R"("K1":{"perMille":253.52112676056336,"K1":300,"passed":true},)"
                  R"("K2":{"walks":8,"K2":40,"passed":true},"verdict":"shown","rank":2}]})"
                  "\n");
}

TEST_F(Explain, ReversedMatchesNameTheFollowingNumberAndTheRepair) {
    const CliRun run = explain({"31", "20", "0", "50", "40"});
    EXPECT_EQ(run.code, kExitOk) << run.err;
    const QJsonArray records = parseObject(run.out)[u"records"].toArray();
    ASSERT_EQ(records.size(), 2);  // both records numbered 31, in table order

    const QJsonObject twin = records[0].toObject();
    EXPECT_EQ(twin[u"record"].toInt(), 3);
    EXPECT_EQ(twin[u"verdict"].toString(), QStringLiteral("reversed-twin"));
    // Comparing whole objects also proves that an unrepaired record has no further members, such
    // as the walks of the two possible repairs.
    EXPECT_EQ(twin[u"reversed"].toObject(),
              parseObject(R"({"kind":1,"number":31,"followingNumber":31,"repaired":false})"));
    EXPECT_FALSE(twin.contains(QStringLiteral("candidate")));

    const QJsonObject repaired = records[1].toObject();
    EXPECT_EQ(repaired[u"record"].toInt(), 4);
    const QJsonObject reversed = repaired[u"reversed"].toObject();
    // Record 4 has kind 1 like record 3, but the number after it differs from 31, and that is what
    // lets it be repaired instead of rejected as a twin.
    EXPECT_EQ(reversed[u"followingNumber"].toInt(), 0);  // the zero word that ends the file
    EXPECT_TRUE(reversed[u"repaired"].toBool());
    // Moving the boarding back costs less walking than moving the alighting on.
    EXPECT_LT(reversed[u"walksIfBoardingMoved"].toDouble(),
              reversed[u"walksIfAlightingMoved"].toDouble());
    EXPECT_EQ(reversed[u"replaced"].toString(), QStringLiteral("boarding"));
    // Only the replaced end changes: the candidate boards at the earlier match and keeps the
    // alighting first found.
    EXPECT_EQ(repaired[u"candidate"][u"boarding"].toObject(),
              reversed[u"boardingBefore"].toObject());
    EXPECT_EQ(repaired[u"candidate"][u"alighting"].toObject(), repaired[u"alighting"].toObject());
    EXPECT_EQ(repaired[u"verdict"].toString(), QStringLiteral("K1"));
    EXPECT_FALSE(repaired[u"K1"][u"passed"].toBool());
    // Also guards the line above, where a missing member would read as false: a missing perMille
    // reads as 0 and fails here.
    EXPECT_GE(repaired[u"K1"][u"perMille"].toDouble(), 300.0);

    // The same record by its index.
    EXPECT_EQ(parseObject(explain({"#4", "20", "0", "50", "40"}).out)[u"records"][0].toObject(),
              repaired);
}

TEST_F(Explain, FirstFailingTestIsTheVerdict) {
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after --routes FILE
        const char* verdict;
        const char* member;  // the member that holds the deciding numbers
        // The name of the flag inside that member which has to be false.
        const char* passedFalse;
    };
    // The last two cases reuse the query that shows route 27 under the defaults. Its score of
    // about 253.5 per mille fails K1 = 200, and its walks of 5 + 3 = 8 fail K2 = 8, so reaching
    // the limit already fails. In the order case both matches lie on the single segment of route
    // 28, while (6,37) to (20,5) on route 27 goes back to an earlier segment and is therefore
    // judged as reversed.
    const Case cases[] = {
        {"start equals destination",
         {"explain", "#1", "20", "0", "20", "0"},
         "walk-limit",
         "walking",
         "passed"},
        {"boarding after alighting on one segment",
         {"explain", "#1", "50", "41", "20", "1"},
         "order",
         "order",
         "passed"},
        {"against the direction, kind 0",
         {"explain", "#0", "6", "37", "20", "5"},
         "reversed-kind",
         "reversed",
         "repaired"},
        {"score too high",
         {"--K1", "200", "explain", "#0", "20", "0", "50", "40"},
         "K1",
         "K1",
         "passed"},
        {"walks too long",
         {"--K2", "8", "explain", "#0", "20", "0", "50", "40"},
         "K2",
         "K2",
         "passed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built by hand because some cases put --K1 or --K2 before the command.
        std::vector<std::string> args = {"--routes", m_routes};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = runInProcess(args);
        ASSERT_EQ(run.code, kExitOk) << run.err;
        const QJsonObject record = parseObject(run.out)[u"records"][0].toObject();
        EXPECT_EQ(record[u"verdict"].toString(), QLatin1String(c.verdict)) << run.out;
        // The default of true makes an absent member or flag fail, instead of passing as false.
        EXPECT_FALSE(record[QLatin1String(c.member)][QLatin1String(c.passedFalse)].toBool(true))
            << run.out;
        EXPECT_FALSE(record.contains(QStringLiteral("rank")));
    }
}

TEST_F(Explain, BadArgumentsAndUnknownNumbers) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    // Five records make 4 the last valid index, so #5 is the first one refused. The number 99 is
    // well formed but matches no record, so it ends with kExitFailed rather than as bad usage.
    const Case cases[] = {
        {"missing", {"27", "1", "2", "3"}, kExitBadUsage, "explain: missing"},
        {"surplus", {"27", "1", "2", "3", "4", "5"}, kExitBadUsage, "explain: surplus"},
        {"R not a number", {"x27", "1", "2", "3", "4"}, kExitBadUsage, "R must"},
        {"index not a number", {"#x", "1", "2", "3", "4"}, kExitBadUsage, "#I must"},
        {"index negative", {"#-1", "1", "2", "3", "4"}, kExitBadUsage, "#I must"},
        {"index = routeCount", {"#5", "1", "2", "3", "4"}, kExitBadUsage, "from 0 to"},
        {"coordinate", {"27", "1", "2", "3", "4.5"}, kExitBadUsage, "DY"},
        {"no such number", {"99", "1", "2", "3", "4"}, kExitFailed, "no route has the number 99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = explain(c.args);
        EXPECT_EQ(run.code, c.code);
        // A refused query prints nothing on standard output, not even the start of an object, and
        // exactly one line of error.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(lineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

TEST_F(Explain, BatchAnswersItAndKeepsTheCandidateTable) {
    // The zone at (0,0) lists nothing, so its table shows what the trip before left.
    const std::string trip = "trip 20 0 50 40\n";
    const std::string zone = "zone 0 0\n";
    const std::vector<std::string> args = {"--routes", m_routes, "batch"};
    const CliRun plain = runInProcess(args, trip + zone);
    // The explained query runs the opposite way to the trip, so if it wrote its own results into
    // the candidate table, the zone line after it would change.
    const CliRun explained = runInProcess(args, trip + "explain 28 50 40 20 0\n" + zone);
    ASSERT_EQ(explained.code, kExitOk) << explained.out;
    const std::vector<std::string> plainLines = linesOf(plain.out);
    const std::vector<std::string> lines = linesOf(explained.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(parseObject(lines[1])[u"records"][0][u"number"].toInt(), 28);
    // The explain line moves the zone answer from index 1 to index 2; its text must stay the same.
    EXPECT_EQ(lines[2], plainLines[1]);
}

}  // namespace
