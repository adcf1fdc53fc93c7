// Registering component types: a name used twice must not leave a type without its
// description.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

// The two Hit methods add different amounts, 1 here and 10 in the other type, so the count shows
// which one ran.
class FirstOfName : public Behaviour {
public:
    int hits = 0;
    void Hit() { ++hits; }
};
class SecondOfName : public Behaviour {
public:
    int hits = 0;
    void Hit() { hits += 10; }
};

TEST(ComponentRegistry, ANameRegisteredTwiceKeepsBothTypesUsable) {
    // Emptied first, so the message found below must come from these registrations.
    Log::clear();
    Registry::add<FirstOfName>("SharedNameForTest", [](TypeBuilder<FirstOfName>& t) {
        t.method("Hit", &FirstOfName::Hit);
    });
    Registry::add<SecondOfName>("SharedNameForTest", [](TypeBuilder<SecondOfName>& t) {
        t.method("Hit", &SecondOfName::Hit);
    });
    // The shared name stays with the type registered first; the second remains reachable through
    // its type.
    EXPECT_EQ(Registry::find("SharedNameForTest"), Registry::find(typeid(FirstOfName)));
    ASSERT_NE(Registry::find(typeid(SecondOfName)), nullptr);
    EXPECT_TRUE(Log::contains("SharedNameForTest"));

    tctest::TestEngine t;
    auto& o = t.scene->createObject("O");
    auto& second = o.addComponent<SecondOfName>();
    t.start();
    EXPECT_EQ(second.typeName(), "SharedNameForTest");
    // Looked up by name alone, this would reach the first type's Hit. Reaching 10 shows that the
    // component's own type decides.
    EXPECT_TRUE(Registry::invoke(second, "Hit", nullptr));
    EXPECT_EQ(second.hits, 10);
}

}  // namespace
