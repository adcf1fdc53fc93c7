#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

std::vector<std::string> names(const std::vector<SceneObject*>& objects) {
    std::vector<std::string> out;
    for (auto* o : objects) out.push_back(o->name());
    return out;
}

// Lookups answer in hierarchy order, whatever order the tags were given in, and stay
// right as the hierarchy and the tags change between lookups.
TEST(TagLookup, AnswersInHierarchyOrderAcrossChanges) {
    tctest::TestEngine t;
    Scene& s = *t.scene;
    auto& a = s.createObject("A");
    auto& b = s.createObject("B");
    auto& a1 = s.createObject("A1", &a);
    auto& b1 = s.createObject("B1", &b);
    auto& b2 = s.createObject("B2", &b);
    for (SceneObject* o : {&b2, &a1, &b, &b1}) o->setTag("Enemy");
    t.start();

    EXPECT_EQ(names(s.findAllWithTag("Enemy")), (std::vector<std::string>{"A1", "B", "B1", "B2"}));
    EXPECT_EQ(s.findWithTag("Enemy"), &a1);

    // Moved under A, after A1: now ahead of B.
    b2.setParent(&a);
    EXPECT_EQ(names(s.findAllWithTag("Enemy")), (std::vector<std::string>{"A1", "B2", "B", "B1"}));

    // A new tag member in the middle of the hierarchy.
    auto& a0 = s.createObject("A0", &a);
    a.setTag("Enemy");
    a0.setTag("Enemy");
    EXPECT_EQ(names(s.findAllWithTag("Enemy")), (std::vector<std::string>{"A", "A1", "B2", "A0", "B", "B1"}));
    EXPECT_EQ(s.findWithTag("Enemy"), &a);

    // Leaving the tag, going inactive, being destroyed.
    a.setTag("Untagged");
    b.setActive(false);
    s.destroy(a1);
    t.frames(1);
    EXPECT_EQ(names(s.findAllWithTag("Enemy")), (std::vector<std::string>{"B2", "A0"}));
    EXPECT_EQ(s.findWithTag("Enemy"), &b2);

    // A root moved under another object and back to the roots.
    b.setActive(true);
    b.setParent(&a0);
    EXPECT_EQ(names(s.findAllWithTag("Enemy")), (std::vector<std::string>{"B2", "A0", "B", "B1"}));
    b.setParent(nullptr);
    EXPECT_EQ(names(s.findAllWithTag("Enemy")), (std::vector<std::string>{"B2", "A0", "B", "B1"}));
    a.setParent(&b1);
    EXPECT_EQ(names(s.findAllWithTag("Enemy")), (std::vector<std::string>{"B", "B1", "B2", "A0"}));
    EXPECT_TRUE(s.findAllWithTag("Nobody").empty());
    EXPECT_EQ(s.findWithTag("Nobody"), nullptr);
}

}  // namespace
