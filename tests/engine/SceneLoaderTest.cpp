/*
 * Checks the loading of scene JSON into objects: what a good file produces, how problems are
 * reported, and what a repeated load sees. The tests load a file by scene name or pass JSON text
 * straight to the loader, which returns a scene, or an empty result and a list of issues. A probe
 * component with fields of many kinds takes what the loader writes. The good fixture is compared
 * through a state dump, the inline scenes through their live objects.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "engine/core/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/core/Binding.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scripting/StateDump.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace sltest {

// The fields cover plain values, references to an object, a transform and a component, a list of
// references, bindings and an asset, so one JSON block can exercise these conversions together.
// The two methods leave a visible trace, a count or a label, when a binding calls them.
class SceneProbe : public Behaviour {
public:
    int count = 0;
    std::string label;
    Ref<SceneObject> target;
    Ref<Transform> pivot;
    Ref<SceneProbe> buddy;
    std::vector<Ref<SceneObject>> stops;
    std::vector<Binding> onDone;
    std::shared_ptr<Material> look;

    void bump() { ++count; }
    void setLabel(std::string s) { label = std::move(s); }
};

// JSON keys, binding calls and error messages use the names given here. A member left out of this
// list would be an unknown field or method to the loader.
TC_COMPONENT(SceneProbe, {
    t.field("count", &SceneProbe::count);
    t.field("label", &SceneProbe::label);
    t.field("target", &SceneProbe::target);
    t.field("pivot", &SceneProbe::pivot);
    t.field("buddy", &SceneProbe::buddy);
    t.field("stops", &SceneProbe::stops);
    t.field("onDone", &SceneProbe::onDone);
    t.field("look", &SceneProbe::look);
    t.method("bump", &SceneProbe::bump);
    t.method("setLabel", &SceneProbe::setLabel);
})

}  // namespace sltest

namespace {

const std::string kFixtures = TC_SOURCE_DIR "/tests/fixtures/scene";

// Returns a pointer into the dump, so the dump must outlive it and stay unchanged. A path that is
// not there gives null.
const json* findObject(const json& dump, const std::string& path) {
    for (auto& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

// Takes the first component of the type; a second one of the same type on the object is not
// reached.
const json& fieldsOf(const json& object, const std::string& type) {
    for (auto& c : object["components"])
        if (c["type"] == type) return c["fields"];
    // Static because a reference to it is returned; a plain local would be gone by then. The
    // failure is a non-fatal one, since a function that returns a value cannot use ASSERT.
    static const json none;
    ADD_FAILURE() << object["path"] << " has no " << type;
    return none;
}

TEST(SceneLoader, FixtureLoadsAndRoundTripsThroughTheDump) {
    tctest::TestEngine t;
    SceneLoader(kFixtures + "/content").install(t.engine.scenes());
    // loadNow answers only with success or failure, so the last log line goes into the message as
    // a hint to the reason.
    ASSERT_TRUE(t.engine.scenes().loadNow("Fixture")) << Log::lines().back();
    EXPECT_EQ(t.engine.scenes().activeName(), "Fixture");

    json d = StateDump::record(t.engine, "loaded");
    EXPECT_EQ(d["scene"], "Fixture");

    // Template instances: renamed roots, nested template child, overrides applied to
    // one instance only.
    const json* bar0 = findObject(d, "/Zone0/Bar");
    const json* bar1 = findObject(d, "/Zone1/Bar");
    // Fatal, because the pointers are dereferenced from here on.
    ASSERT_TRUE(bar0 && bar1);
    // Only the first instance has the 0.25 override. The 1.0 on the second shows that an override
    // does not leak into the template they share.
    EXPECT_EQ(fieldsOf(*bar0, "UIImage")["fillAmount"], 0.25);
    EXPECT_EQ(fieldsOf(*bar1, "UIImage")["fillAmount"], 1.0);
    EXPECT_EQ(fieldsOf(*bar0, "UIImage")["color"], json::array({0.0, 1.0, 0.0, 1.0}));
    EXPECT_EQ((*bar1)["active"], false);
    EXPECT_EQ((*bar0)["active"], true);
    const json* zone1 = findObject(d, "/Zone1");
    ASSERT_TRUE(zone1);
    EXPECT_EQ((*zone1)["active"], false);
    EXPECT_EQ((*zone1)["tag"], "Zone");

    // References resolve to paths: absolute, and relative from inside a template.
    const json* play = findObject(d, "/Canvas/PlayButton");
    ASSERT_TRUE(play);
    EXPECT_EQ(fieldsOf(*play, "UIButton")["onClick"],
              json::parse(R"([{"target": "/Music", "call": "AudioSource.play"}])"));
    const json* reset0 = findObject(d, "/Zone0/Reset");
    const json* reset1 = findObject(d, "/Zone1/Reset");
    ASSERT_TRUE(reset0 && reset1);
    // The same relative target in the template must end at the zone that holds the instance, so
    // each button gets a different object.
    EXPECT_EQ(fieldsOf(*reset0, "UIButton")["onClick"][0]["target"], "/Zone0");
    EXPECT_EQ(fieldsOf(*reset1, "UIButton")["onClick"][0]["target"], "/Zone1");

    // Transforms: the instance position replaces the template's, the override moves
    // the child, and world positions compose.
    EXPECT_EQ((*findObject(d, "/Zone0"))["position"], json::array({5.0, 0.0, 20.0}));
    EXPECT_EQ((*reset0)["localPosition"], json::array({1.0, 2.0, 3.0}));
    // The parent's position plus the local offset: (5, 0, 20) + (1, 2, 3) = (6, 2, 23).
    EXPECT_EQ((*reset0)["position"], json::array({6.0, 2.0, 23.0}));
    const json* road = findObject(d, "/Road");
    ASSERT_TRUE(road);
    EXPECT_EQ((*road)["tag"], "Terren");
    // The tolerance leaves room for rounding in the angle, while the scale on the next line must
    // match exactly.
    EXPECT_NEAR((*road)["rotation"][1].get<double>(), 90.0, 1e-3);
    EXPECT_EQ((*road)["scale"], json::array({2.0, 1.0, 8.0}));
    EXPECT_EQ(fieldsOf(*road, "MeshRenderer")["materials"], json::array({"FixtureRoad", "FixtureGlass"}));

    // The scene's own palette.
    auto glass = Assets::find<Material>("FixtureGlass");
    ASSERT_TRUE(glass);
    EXPECT_TRUE(glass->transparent);
    EXPECT_FALSE(glass->lit);
    EXPECT_FLOAT_EQ(glass->color.a, 0.5f);
    EXPECT_FLOAT_EQ(glass->color.g, 0.75f);

    // The hierarchy order is the file order (children, components).
    std::vector<std::string> paths;
    for (auto& o : d["objects"]) paths.push_back(o["path"]);
    // Depth first: a parent comes right before its children, and a whole branch ends before the
    // next root, as /Canvas and its four children do before /Road.
    std::vector<std::string> want = {"/Music",      "/Canvas",    "/Canvas/PlayButton", "/Canvas/StopButton",
                                     "/Canvas/Hidden", "/Canvas/Stick", "/Road",   "/Zone0",             "/Zone0/Bar",
                                     "/Zone0/Reset", "/Zone1",    "/Zone1/Bar",         "/Zone1/Reset"};
    EXPECT_EQ(paths, want);
}

TEST(SceneLoader, ReferencesResolveForwardsRelativelyAndThroughTemplates) {
    tctest::TestEngine t;
    SceneLoader loader(kFixtures + "/content");
    std::vector<SceneIssue> issues;
    // Root names /Other, which stands later in the text, so references can be resolved only once
    // the objects they point to exist. A path with a leading slash starts at the top of the scene;
    // one without starts at the object that holds the component.
    auto scene = loader.loadText(R"({
      "assets": {"materials": [{"name": "ProbeLook", "color": "#ff000080"}]},
      "objects": [
        {"name": "Root",
         "components": {"SceneProbe": [
           {"target": "Zone/Bar", "pivot": "/Other", "buddy": "/Other",
            "stops": ["Zone", "Zone/Reset", null, "."], "look": "ProbeLook",
            "onDone": [{"target": "/Other", "call": "SceneProbe.bump"},
                       {"call": "SceneProbe.setLabel", "arg": "done"}]},
           {"label": "second"}
         ]},
         "children": [{"template": "templates/zone.json", "name": "Zone",
                       "overrides": {".": {"AudioSource": {"volume": 0.25}}}}]},
        {"name": "Other", "components": {"SceneProbe": {"count": 5}}}
      ]})",
                                 "inline.json", "Inline", -1, issues);
    ASSERT_TRUE(scene) << (issues.empty() ? "" : issues[0].text());
    SceneObject* root = scene->findByPath("/Root");
    SceneObject* other = scene->findByPath("/Other");
    ASSERT_TRUE(root && other);
    auto probes = root->getComponents<sltest::SceneProbe>();
    // A component key may hold an array, and each entry becomes a component of its own, in order.
    // The check is fatal because both entries are indexed below.
    ASSERT_EQ(probes.size(), 2u);
    auto& p = *probes[0];
    EXPECT_EQ(probes[1]->label, "second");
    ASSERT_TRUE(p.target);
    EXPECT_EQ(p.target->path(), "/Root/Zone/Bar");
    // The type of the field picks what a path yields: the same /Other gives a transform here and a
    // component in buddy.
    EXPECT_EQ(p.pivot.get(), &other->transform());
    EXPECT_EQ(p.buddy.get(), other->getComponent<sltest::SceneProbe>());
    // A null keeps its place in the list as an empty reference, so the length stays four and later
    // entries do not shift. The single dot names the object itself.
    ASSERT_EQ(p.stops.size(), 4u);
    EXPECT_EQ(p.stops[0]->path(), "/Root/Zone");
    EXPECT_EQ(p.stops[1]->path(), "/Root/Zone/Reset");
    EXPECT_TRUE(p.stops[2].empty());
    EXPECT_EQ(p.stops[3].get(), root);
    ASSERT_TRUE(p.look);
    EXPECT_FLOAT_EQ(p.look->color.r, 1.0f);
    // The last two hex digits are alpha: 0x80 is 128, and 128 / 255 is about 0.502, not exactly
    // one half.
    EXPECT_NEAR(p.look->color.a, 128.0f / 255.0f, 1e-6);
    // The override key "." addresses the root of the template instance, here the Zone object.
    EXPECT_EQ(*Registry::getField(*root->find("Zone")->getComponentByType("AudioSource"), "volume"), 0.25);

    // Bindings are live: the binding without a target calls its own object.
    t.engine.scenes().replace(std::move(scene));
    // Of the two bindings, bump takes the count of /Other from 5 to 6, and setLabel passes its
    // stored argument, done, to p.
    invokeBindings(p.onDone, &p, "onDone");
    EXPECT_EQ(other->getComponent<sltest::SceneProbe>()->count, 6);
    EXPECT_EQ(p.label, "done");
}

// One faulty text and where its first problem must be found. The file comes last and has a
// default, so that only cases whose problem lies in a template need to name it.
struct BrokenCase {
    const char* what;
    std::string text;
    // Both count from 1. For a faulty value they point at the value and not at its key: in the
    // unknown component case the key starts in column 5, but the expected column is 13, where its
    // opening brace stands. A duplicate key is reported at the second key itself.
    int line, column;
    // Empty when the text itself is at fault, as with a syntax error, a duplicate key or too deep
    // nesting.
    std::string path;      // JSON pointer of the value
    std::string fragment;  // part of the message
    std::string file = "inline.json";  // the file the problem is in (suffix)
};

TEST(SceneLoader, EveryProblemNamesFileLineColumnAndPath) {
    // The outer brace is level 1, so the 256th bracket opens level 257, the first one too many.
    // The text before the brackets is 12 characters long, which puts that bracket in column 12 +
    // 256 = 268.
    std::string deep = "{\"objects\": " + std::string(5000, '[') + std::string(5000, ']') + "}";
    // Builds one object with a1 to a20 and then a3 again. On the second line the part up to the
    // name's value takes 14 characters, a1 to a9 take 9 each and a10 to a20 take 10 each, 205
    // together. A comma and a space follow, so the repeated key starts in column 208.
    std::string manyKeys = "{\"objects\": [\n  {\"name\": \"A\"";
    for (int i = 1; i <= 20; ++i) manyKeys += ", \"a" + std::to_string(i) + "\": 1";
    manyKeys += ", \"a3\": 2}]}";
    const std::vector<BrokenCase> cases = {
        {"syntax error", "{\"objects\": [\n  {\"name\": \"A\",}\n]}", 2, 16, "", "syntax error"},
        {"unknown component", "{\"objects\": [\n  {\"name\": \"A\", \"components\": {\n    \"Nope\": {}}}]}", 3, 13,
         "/objects/0/components/Nope", "unknown component \"Nope\""},
        {"unknown field", "{\"objects\": [\n  {\"name\": \"A\", \"components\": {\"SceneProbe\": {\n    \"cuont\": 3}}}]}",
         3, 14, "/objects/0/components/SceneProbe/cuont", "unknown field SceneProbe.cuont"},
        {"wrong type", "{\"objects\": [\n  {\"name\": \"A\", \"components\": {\"SceneProbe\": {\n    \"count\": \"three\"}}}]}",
         3, 14, "/objects/0/components/SceneProbe/count", "SceneProbe.count: expected an integer"},
        {"read-only field", "{\"objects\": [\n  {\"name\": \"A\", \"components\": {\"AudioSource\": {\n    \"state\": \"playing\"}}}]}",
         3, 14, "/objects/0/components/AudioSource/state", "read-only"},
        {"broken reference", "{\"objects\": [\n  {\"name\": \"A\", \"components\": {\"SceneProbe\": {\n    \"target\": \"/Missing\"}}}]}",
         3, 15, "/objects/0/components/SceneProbe/target", "does not resolve: /Missing"},
        {"broken reference in an array",
         "{\"objects\": [\n  {\"name\": \"A\", \"components\": {\"SceneProbe\": {\n    \"stops\": [\".\",\n      \"B/C\"]}}}]}",
         4, 7, "/objects/0/components/SceneProbe/stops/1", "does not resolve: B/C"},
        {"unknown method in a binding",
         "{\"objects\": [\n  {\"name\": \"A\", \"components\": {\"SceneProbe\": {\n    \"onDone\": [{\"target\": \"/A\", \"call\": \"SceneProbe.nope\"}]}}}]}",
         3, 16, "/objects/0/components/SceneProbe/onDone/0", "unknown method in a binding: SceneProbe.nope"},
        {"unknown object key", "{\"objects\": [\n  {\"name\": \"A\", \"colour\": 1}]}", 2, 27, "/objects/0/colour",
         "unknown object key \"colour\""},
        {"object without a name", "{\"objects\": [\n  {\"tag\": \"A\"}]}", 2, 3, "/objects/0", "needs a \"name\""},
        {"duplicate key", "{\"objects\": [\n  {\"name\": \"A\", \"name\": \"B\"}]}", 2, 17, "", "duplicate key \"name\""},
        {"duplicate key among many", manyKeys, 2, 208, "", "duplicate key \"a3\""},
        {"duplicate key written with an escape", "{\"objects\": [\n  {\"name\": \"A\", \"n\\u0061me\": \"B\"}]}", 2, 17, "",
         "duplicate key \"name\""},
        {"deep nesting", deep, 1, 12 + 256, "", "nesting deeper than 256"},
        {"template outside the content folder", "{\"objects\": [\n  {\"template\": \"../secret.json\"}]}", 2, 16,
         "/objects/0/template", "stays inside"},
        {"missing template", "{\"objects\": [\n  {\"template\": \"templates/none.json\"}]}", 2, 16,
         "/objects/0/template", "cannot read template"},
        {"template cycle", "{\"objects\": [\n  {\"template\": \"templates/cycle_a.json\"}]}", 4, 18,
         "/children/0/template",
         "template cycle: templates/cycle_a.json -> templates/cycle_b.json -> templates/cycle_a.json",
         "templates/cycle_b.json"},
        {"problem inside a template", "{\"objects\": [\n  {\"template\": \"templates/bad_field.json\"}]}", 4, 18,
         "/components/UIImage/fillAmout", "unknown field UIImage.fillAmout", "templates/bad_field.json"},
        {"override of a missing object",
         "{\"objects\": [\n  {\"template\": \"templates/good.json\", \"overrides\": {\n    \"Nothing\": {\"UIImage\": {}}}}]}",
         3, 16, "/objects/0/overrides/Nothing", "no object \"Nothing\""},
        {"override of a missing component",
         "{\"objects\": [\n  {\"template\": \"templates/good.json\", \"overrides\": {\n    \"Inner\": {\"UIImage\": {}}}}]}",
         3, 26, "/objects/0/overrides/Inner/UIImage", "has no component UIImage"},
        {"unknown material key", "{\"assets\": {\"materials\": [\n  {\"name\": \"M\", \"shiny\": true}]}, \"objects\": []}",
         2, 26, "/assets/materials/0/shiny", "unknown material key"},
        {"unknown asset section", "{\"assets\": {\"sounds\": []}, \"objects\": []}", 1, 23, "/assets/sounds",
         "unknown asset section \"sounds\""},
        {"materials not a list", "{\"assets\": {\"materials\": {}}, \"objects\": []}", 1, 26, "/assets/materials",
         "expected an array of materials"},
        {"assets not an object", "{\"assets\": [], \"objects\": []}", 1, 12, "/assets",
         "expected an object with \"materials\""},
        {"material without a name", "{\"assets\": {\"materials\": [\n  {\"lit\": true}]}, \"objects\": []}", 2, 3,
         "/assets/materials/0", "a material needs a \"name\""},
        {"material value of the wrong type",
         "{\"assets\": {\"materials\": [\n  {\"name\": \"M\", \"lit\": 3}]}, \"objects\": []}", 2, 24,
         "/assets/materials/0/lit", "material lit: expected a boolean"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh engine and loader for each case, so that no case starts from the state the one
        // before left in them.
        tctest::TestEngine t;
        SceneLoader loader(kFixtures + "/errors");
        std::vector<SceneIssue> issues;
        auto scene = loader.loadText(c.text, "inline.json", "Broken", -1, issues);
        EXPECT_FALSE(scene);
        ASSERT_FALSE(issues.empty());
        // Only the first issue is compared; a text may cause more than one.
        const SceneIssue& i = issues[0];
        // Compares the end of the path and leaves the folder in front open. The size is checked
        // first, because the unsigned subtraction would wrap around for a shorter path.
        EXPECT_TRUE(i.file.size() >= c.file.size() && i.file.compare(i.file.size() - c.file.size(), c.file.size(), c.file) == 0)
            << i.file;
        EXPECT_EQ(i.line, c.line) << i.text();
        EXPECT_EQ(i.column, c.column) << i.text();
        EXPECT_EQ(i.jsonPath, c.path) << i.text();
        EXPECT_NE(i.message.find(c.fragment), std::string::npos) << i.text();
        EXPECT_NE(i.text().find(":" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": "), std::string::npos);
    }
}

// Before the fields are written, the assets they name (single and in arrays, objects
// and templates alike) go to their kind's batch maker in one call.
TEST(SceneLoader, TheAssetsFieldsNameAreAskedForTogetherFirst) {
    tctest::TestEngine t;
    // Holds the names of the last call for each kind. The makers assign and do not append, so a
    // loader that asked for box and sphere in two calls would leave only the second name and fail
    // the check.
    std::map<std::string, std::vector<std::string>> asked;
    // The map is captured by reference and the kind by value, since the loop variable is gone when
    // a maker runs.
    for (const char* kind : {Mesh::kKind, Material::kKind})
        Assets::setBatchMaker(kind, [&asked, kind](const std::vector<std::string>& names) {
            asked[kind] = names;
            // Hands back nothing, so the loader has to make the assets without the batch; the mesh
            // check at the end of the test relies on that.
            return std::vector<std::shared_ptr<Asset>>{};
        });
    std::vector<SceneIssue> issues;
    auto scene = SceneLoader(kFixtures)
                     .loadText(R"({"assets": {"materials": [{"name": "Red"}, {"name": "Blue"}]}, "objects": [
                       {"name": "A", "components": {"MeshRenderer": {"mesh": "box", "materials": ["Red", "Blue"]}}},
                       {"name": "B", "components": {"MeshRenderer": {"mesh": "sphere", "materials": ["Red"]}}},
                       {"name": "C", "components": {"MeshRenderer": {"mesh": "box"}}}]})",
                               "inline.json", "Batch", -1, issues);
    // Must come before the ASSERT below. That one can leave the test early, and the makers would
    // then stay installed with a reference to a map that is gone.
    for (const char* kind : {Mesh::kKind, Material::kKind}) Assets::setBatchMaker(kind, nullptr);
    ASSERT_TRUE(scene) << (issues.empty() ? "" : issues[0].text());
    // Sorted because the order of the names is left open. A and C both name box, yet it must
    // appear once.
    std::sort(asked[Mesh::kKind].begin(), asked[Mesh::kKind].end());
    EXPECT_EQ(asked[Mesh::kKind], (std::vector<std::string>{"box", "sphere"})) << "asked once per name";
    EXPECT_TRUE(asked[Material::kKind].empty()) << "the file's own materials are made already";
    auto* a = scene->findByPath("/A");
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->getComponent<MeshRenderer>());
    EXPECT_EQ(a->getComponent<MeshRenderer>()->mesh, Assets::find<Mesh>("box")) << "made the usual way after all";
}

TEST(SceneLoader, ReportsEveryProblemOfAFileNotOnlyTheFirst) {
    tctest::TestEngine t;
    std::vector<SceneIssue> issues;
    auto scene = SceneLoader(kFixtures + "/errors")
                     .loadText(R"({"objects": [
                       {"name": "A", "components": {"Nope": {}, "SceneProbe": {"cuont": 1, "target": "/B"}}}]})",
                               "inline.json", "Broken", -1, issues);
    EXPECT_FALSE(scene);
    std::vector<std::string> paths;
    for (auto& i : issues) paths.push_back(i.jsonPath);
    // An unknown component does not keep the next one from being checked, and an unknown field
    // does not keep the reference beside it from being resolved. The reference fails because the
    // text has no object B.
    EXPECT_EQ(paths, (std::vector<std::string>{"/objects/0/components/Nope", "/objects/0/components/SceneProbe/cuont",
                                                "/objects/0/components/SceneProbe/target"}));
}

// A load of the same text again is served from the document kept of the last one:
// what a changed scene or template file says must win, and a kept document must give
// every load its own objects and the same messages.
TEST(SceneLoader, LoadsAgainFollowTheFilesAsTheyAreNow) {
    namespace fs = std::filesystem;
    tctest::TestEngine t;
    // The process id keeps test processes that share the temporary folder apart.
    const fs::path root = fs::temp_directory_path() / ("tc_scene_reload_" + std::to_string(::getpid()));
    fs::create_directories(root / "scenes");
    fs::create_directories(root / "templates");
    // The stream is a temporary, so the file is closed and its content written out when the
    // statement ends, before a load reads it. Binary mode writes the text unchanged, which keeps
    // the sizes the steps below rely on.
    auto write = [&](const fs::path& file, const std::string& text) {
        std::ofstream(root / file, std::ios::binary | std::ios::trunc) << text;
    };
    // A carries the count and B comes from the template, so one load shows the state of both
    // files. Counts with the same number of digits give texts of the same size.
    auto scene = [](int count) {
        return R"({"objects": [{"name": "A", "components": {"SceneProbe": {"count": )" + std::to_string(count) +
               R"(}}}, {"template": "templates/box.json", "name": "B"}]})";
    };
    auto box = [](const std::string& label) {
        return R"({"name": "Box", "components": {"SceneProbe": {"label": ")" + label + R"("}}})";
    };
    // One loader serves the whole test, because a new one for each step would put nothing kept by
    // the loader to the test.
    SceneLoader loader(root.string());
    struct Load {
        int count;
        std::string label;
    };
    // Returns the two values that came from the files, or -1 and an empty label when the scene or
    // one of its objects is missing. The step's comparison then fails, and no null pointer is
    // followed.
    auto load = [&]() -> Load {
        std::vector<SceneIssue> issues;
        auto s = loader.load("Kept", -1, issues);
        EXPECT_TRUE(issues.empty()) << (issues.empty() ? "" : issues[0].text());
        if (!s) return {-1, ""};
        auto* a = s->findByPath("/A");
        auto* b = s->findByPath("/B");
        if (!a || !b || !a->getComponent<sltest::SceneProbe>() || !b->getComponent<sltest::SceneProbe>()) {
            ADD_FAILURE() << "objects missing";
            return {-1, ""};
        }
        // What one load's objects are given must not reach the next load.
        a->getComponent<sltest::SceneProbe>()->count += 100;
        // Takes the 100 off again, so that a step compares the value from the file. If two loads
        // shared their objects, the second would give 101 where 1 is expected.
        return {a->getComponent<sltest::SceneProbe>()->count - 100, b->getComponent<sltest::SceneProbe>()->label};
    };
    write("scenes/Kept.json", scene(1));
    write("templates/box.json", box("red"));
    // The labels red and tan have three letters and the counts 1 and 2 one digit, so comparing
    // sizes alone would miss these changes. Going back to an earlier state checks that the
    // document from the step before is not served instead.
    const struct Step {
        const char* what;
        std::string sceneText, boxText;
        int count;
        std::string label;
    } steps[] = {
        {"first load", scene(1), box("red"), 1, "red"},
        {"the same files again", scene(1), box("red"), 1, "red"},
        {"the scene changed, same size", scene(2), box("red"), 2, "red"},
        {"the template changed, same size", scene(2), box("tan"), 2, "tan"},
        {"both back as they were", scene(1), box("red"), 1, "red"},
        {"the scene longer", scene(12345), box("red"), 12345, "red"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Both files are written in every step, changed or not, so a fresh write does not by
        // itself mean new content.
        write("scenes/Kept.json", step.sceneText);
        write("templates/box.json", step.boxText);
        Load got = load();
        EXPECT_EQ(got.count, step.count);
        EXPECT_EQ(got.label, step.label);
    }
    // A text whose load reports a problem reports it the same way each time.
    const std::string broken = R"({"objects": [
      {"name": "A", "components": {"SceneProbe": {"cuont": 1}}}]})";
    // Separate lists, because in a shared one a second load that reports nothing could go
    // unnoticed.
    std::vector<SceneIssue> first, second;
    EXPECT_FALSE(loader.loadText(broken, "inline.json", "Broken", -1, first));
    EXPECT_FALSE(loader.loadText(broken, "inline.json", "Broken", -1, second));
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].text(), second[0].text());
    // The two texts were just found equal, so this fixes the line for the second load as well.
    EXPECT_EQ(first[0].line, 2);
    fs::remove_all(root);
}

// The names cover a path that climbs out, an empty name, the parent folder alone and a backslash,
// which separates folders on some platforms. The message must say that the name itself is bad, so
// a mere failure to find the file would not pass.
TEST(SceneLoader, SceneNamesCannotLeaveTheScenesFolder) {
    tctest::TestEngine t;
    SceneLoader loader(kFixtures + "/content");
    for (const char* name : {"../content/scenes/Fixture", "", "..", "a\\b"}) {
        std::vector<SceneIssue> issues;
        EXPECT_FALSE(loader.load(name, -1, issues)) << name;
        ASSERT_EQ(issues.size(), 1u) << name;
        EXPECT_NE(issues[0].message.find("not a scene name"), std::string::npos);
    }
}

}  // namespace
