/*
 * Checks that an event calls its subscribers in the order they joined, and that changes made by a
 * callback during a raise follow fixed rules.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/vehicles/Event.h"

namespace {

TEST(Event, CallsSubscribersInOrderAndStopsAfterUnsubscribe) {
    game::Event<int> e;
    std::vector<int> got;
    EXPECT_TRUE(e.empty());
    int a = e.subscribe([&](int v) { got.push_back(v); });
    e.subscribe([&](int v) { got.push_back(10 * v); });
    e.raise(2);
    EXPECT_EQ(got, (std::vector<int>{2, 20}));
    e.unsubscribe(a);
    e.raise(3);
    EXPECT_EQ(got, (std::vector<int>{2, 20, 30}));
    EXPECT_EQ(e.size(), 1u);
}

TEST(Event, ChangesDuringARaiseTakeEffectSafely) {
    game::Event<> e;
    std::vector<char> got;
    int b = 0;
    e.subscribe([&] {
        got.push_back('a');
        e.unsubscribe(b);                               // b is not called in this raise
        e.subscribe([&] { got.push_back('c'); });       // c waits for the next one
    });
    // The first callback captures b by reference, so it sees this id when raised. The second raise
    // adds another c, which again has to wait.
    b = e.subscribe([&] { got.push_back('b'); });
    e.raise();
    EXPECT_EQ(got, (std::vector<char>{'a'}));
    got.clear();
    e.raise();
    EXPECT_EQ(got, (std::vector<char>{'a', 'c'}));
}

}  // namespace
