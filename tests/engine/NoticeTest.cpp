/*
 * Checks the list of timed on-screen messages by driving its clock by hand through update and
 * reading back what remains. The list is static and outlives a test, so the fixture empties it
 * before and after each one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/ui/Notice.h"

using tc::Notice;

namespace {

class Notices : public ::testing::Test {
protected:
    void SetUp() override { Notice::clear(); }
    void TearDown() override { Notice::clear(); }
    static std::string texts() {
        std::string s;
        for (auto& m : Notice::messages()) s += m.text + ";";
        return s;
    }
};

TEST_F(Notices, EachStaysForItsOwnTime) {
    Notice::show("a", 2.0);
    Notice::show("b", 5.0);
    Notice::update(1.5);
    EXPECT_EQ(texts(), "a;b;");
    Notice::update(0.6);
    EXPECT_EQ(texts(), "b;");
    // "b" has 5.0 - 1.5 - 0.6 = 2.9 s left, so this step leaves about 0.1 s and the next ends it.
    Notice::update(2.8);
    EXPECT_EQ(texts(), "b;");
    Notice::update(0.2);
    EXPECT_EQ(texts(), "");
}

TEST_F(Notices, TheSameTextAgainRenewsItAndMovesItLast) {
    Notice::show("broken scene", 2.0);
    Notice::show("other", 4.0);
    Notice::update(1.5);
    Notice::show("broken scene", 2.0);
    EXPECT_EQ(texts(), "other;broken scene;");
    // The renewed text has 1.0 s left here; on its first 2 s alone it would have run out.
    Notice::update(1.0);
    EXPECT_EQ(texts(), "other;broken scene;");
}

TEST_F(Notices, OnlyTheNewestFewAreKept) {
    for (int i = 0; i < 7; ++i) Notice::show("n" + std::to_string(i));
    EXPECT_EQ(Notice::messages().size(), Notice::kMaxShown);
    // n3 to n6 survive, which also pins kMaxShown at 4.
    EXPECT_EQ(Notice::messages().front().text, "n3");
    EXPECT_EQ(Notice::messages().back().text, "n6");
}

TEST_F(Notices, EmptyTextsBadTimesAndBadClockStepsChangeNothing) {
    Notice::show("", 3.0);
    Notice::show("zero", 0.0);
    Notice::show("nan", std::nan(""));
    EXPECT_TRUE(Notice::messages().empty());
    Notice::show("kept", 3.0);
    Notice::update(std::nan(""));
    Notice::update(-5.0);
    // Taken as a real step, infinity would expire "kept" at once.
    Notice::update(std::numeric_limits<double>::infinity());
    ASSERT_EQ(Notice::messages().size(), 1u);
    EXPECT_DOUBLE_EQ(Notice::messages()[0].remaining, 3.0);
}

}  // namespace
