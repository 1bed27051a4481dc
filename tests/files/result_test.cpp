// The one shape of a step's success or failure: a failure keeps its reason on the way up, and a
// value is handed over without a copy.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "files/result.h"

using namespace korvane::files;

namespace {

Status check(int value) {
    if (value < 0) {
        return failure("the value " + std::to_string(value) + " is negative");
    }
    return {};
}

Result<std::unique_ptr<int>> make(int value) {
    if (Status checked = check(value); !checked) {
        return checked.failure();
    }
    return std::make_unique<int>(value);
}

// A step that passes a failure of a step below it on with more said.
Result<std::string> describe(int value) {
    Result<std::unique_ptr<int>> made = make(value);
    if (!made) {
        return failure("cannot describe it: " + made.reason());
    }
    return "the value " + std::to_string(**made);
}

TEST(Result, ASuccessHasItsValueAndNoReason) {
    const Status fine = check(1);
    EXPECT_TRUE(fine.ok());
    EXPECT_TRUE(static_cast<bool>(fine));
    EXPECT_EQ(fine.reason(), "");

    Result<std::unique_ptr<int>> made = make(7);
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(*made.value(), 7);
    EXPECT_TRUE(made.status().ok());
    const std::unique_ptr<int> taken = std::move(made).value();  // moved out, not copied
    EXPECT_EQ(*taken, 7);

    EXPECT_EQ(describe(3).value(), "the value 3");
    EXPECT_EQ(describe(3)->size(), 11u);
}

TEST(Result, AFailureKeepsItsReasonThroughEveryStep) {
    const Status refused = check(-2);
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(static_cast<bool>(refused));
    EXPECT_EQ(refused.reason(), "the value -2 is negative");

    const Result<std::unique_ptr<int>> made = make(-2);
    EXPECT_FALSE(made.ok());
    EXPECT_EQ(made.reason(), "the value -2 is negative");
    EXPECT_EQ(made.status().reason(), "the value -2 is negative");
    EXPECT_FALSE(made.status().ok());

    const Result<std::string> described = describe(-2);
    EXPECT_FALSE(described.ok());
    EXPECT_EQ(described.reason(), "cannot describe it: the value -2 is negative");
}

struct Shape {
    virtual ~Shape() = default;
    virtual int corners() const = 0;
};
struct Square : Shape {
    int corners() const override { return 4; }
};

Result<std::unique_ptr<Square>> square(bool made) {
    if (!made) {
        return failure("no square");
    }
    return std::make_unique<Square>();
}

// A step that returns its own kind of value from a step that makes a more particular one.
Result<std::unique_ptr<Shape>> shape(bool made) {
    return square(made);
}

TEST(Result, AValueConvertsAsAPointerToABaseDoes) {
    const Result<std::unique_ptr<Shape>> made = shape(true);
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(made.value()->corners(), 4);
    const Result<std::unique_ptr<Shape>> none = shape(false);
    EXPECT_FALSE(none.ok());
    EXPECT_EQ(none.reason(), "no square");
}

TEST(Result, AFailureWithoutWordsIsStillAFailure) {
    // The flag, not the reason's text, says whether a step failed.
    const Status quiet = failure("");
    EXPECT_FALSE(quiet.ok());
    const Result<int> none = failure("");
    EXPECT_FALSE(none.ok());
}

}  // namespace
