/*
 * Lets the player rebind actions on top of the platform's control bindings. Choose arms a listener
 * and notes the action in listening_; the platform's callback lands in pressed, which cancels or
 * binds, and show then rewrites the rows from the bindings. The page holds no copy of the keys,
 * only its page number, the action it waits for and the one that last lost a key. Closing the
 * page, resetting or turning pages ends the listening first, so a later press does not go to an
 * action the player has left.
 */
#include "game/frontend/ControlsPage.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Platform.h"
#include "engine/core/Registry.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace game {
namespace {

// The colour at rest. Every show sets each row's colour anew, so a highlight goes as soon as its
// action is no longer the one listening or the one robbed.
const tc::Color kRow{0.18f, 0.23f, 0.31f, 1};
const tc::Color kListening{0.18f, 0.44f, 0.84f, 1};
const tc::Color kLost{0.90f, 0.54f, 0.12f, 1};

std::string upper(std::string s) {
    // The lambda takes unsigned char because std::toupper is undefined for negative values other
    // than EOF, which a plain char may hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// Writes the names through label: "h" and "pageup" with keyLabel give "H / PAGE UP", and an action
// with nothing bound gives "-".
std::string joined(const std::vector<std::string>& names, std::string (*label)(const std::string&)) {
    if (names.empty()) return "-";
    std::string out;
    for (auto& n : names) out += (out.empty() ? "" : " / ") + label(n);
    return out;
}

// Looks among the direct children only. The result is null when no child has the name or when it
// has no text, and show then skips that part of the row.
tc::UIText* textOf(tc::SceneObject& row, const std::string& child) {
    for (tc::SceneObject* c : row.children())
        if (c->name() == child) return c->getComponent<tc::UIText>();
    return nullptr;
}

}  // namespace

// Only names that read badly in capitals need an entry: "pageup" is looked up, while "h" falls
// through to "H".
std::string ControlsPage::keyLabel(const std::string& key) {
    static const std::map<std::string, std::string> named = {
        {"pageup", "PAGE UP"}, {"pagedown", "PAGE DOWN"}, {"escape", "ESC"}, {"return", "ENTER"}};
    auto it = named.find(key);
    return it != named.end() ? it->second : upper(key);
}

std::string ControlsPage::buttonLabel(const std::string& button) {
    static const std::map<std::string, std::string> named = {
        {"a", "A"},          {"b", "B"},          {"x", "X"},           {"y", "Y"},
        {"back", "BACK"},    {"start", "START"},  {"guide", "HOME"},    {"leftstick", "L STICK"},
        {"rightstick", "R STICK"}, {"leftshoulder", "LB"}, {"rightshoulder", "RB"}, {"dpup", "PAD UP"},
        {"dpdown", "PAD DOWN"}, {"dpleft", "PAD LEFT"}, {"dpright", "PAD RIGHT"}, {"lefttrigger", "LT"},
        {"righttrigger", "RT"}, {"misc1", "SHARE"}, {"touchpad", "TOUCHPAD"}};
    auto it = named.find(button);
    return it != named.end() ? it->second : upper(button);
}

// Rounds up, so 13 rows at 6 a page make (13 + 5) / 6 = 3 pages. The result is at least 1 even
// without rows, because the page turns divide by it and show clamps against it.
int ControlsPage::pageCount() const {
    const int rows = Rows ? int(Rows->childCount()) : 0;
    // A RowsPerPage of zero or less counts as 1, which keeps the division below valid.
    const int per = std::max(1, RowsPerPage);
    return std::max(1, (rows + per - 1) / per);
}

// Falls back to the id itself when there are no bindings or the action is unknown, so messages
// still name something.
std::string ControlsPage::labelOf(const std::string& action) const {
    if (tc::ControlBindings* b = tc::Platform::controls())
        for (auto& a : b->actions())
            if (a.id == action) return a.label;
    return action;
}

void ControlsPage::onStart() {
    // Every action needs its row: one the scene lacks could not be changed.
    if (tc::ControlBindings* b = tc::Platform::controls())
        for (auto& a : b->actions()) {
            bool found = false;
            for (tc::SceneObject* r : Rows->children()) found = found || r->name() == a.id;
            if (!found) tc::Log::write("controls page: no row for \"" + a.id + "\" (" + a.label + ")");
        }
    show();
}

// Starts afresh: first page, no row marked as robbed, and no listening left over from before.
void ControlsPage::Open() {
    page_ = 0;
    takenFrom_.clear();
    stopListening();
    if (Settings) Settings->setActive(false);
    if (Behind) Behind->setActive(false);
    object().setActive(true);
    Status->text = tc::Platform::controls() ? "Tap an action, then press its new key or gamepad button."
                                            : "There are no keys or gamepad buttons to change here.";
    show();
}

void ControlsPage::Back() {
    stopListening();
    object().setActive(false);
    if (Behind) Behind->setActive(true);
    if (Settings) Settings->setActive(true);
}

void ControlsPage::Choose(const std::string& action) {
    tc::ControlBindings* b = tc::Platform::controls();
    if (!b) return;
    // The mark from the previous change goes now, so a cancelled or refused press leaves no row in
    // the lost colour.
    takenFrom_.clear();
    listening_ = action;
    // The callback may run after this page is gone. alive_ is destroyed with the page, lock() then
    // gives null and this is not touched. The action is captured by value because the caller's
    // string need not last that long.
    std::weak_ptr<int> alive = alive_;
    b->listen([this, alive, action](bool pad, const std::string& name) {
        if (alive.lock()) pressed(action, pad, name);
    });
    Status->text = "Press the new key or gamepad button for " + labelOf(action) + " (ESC cancels).";
    show();
}

void ControlsPage::pressed(const std::string& action, bool pad, const std::string& name) {
    // action refers to the callback's own copy, so clearing listening_ does not empty it.
    listening_.clear();
    tc::ControlBindings* b = tc::Platform::controls();
    // Only the keyboard's escape cancels, hence the test of pad. It also means escape cannot be
    // bound from this page.
    if (!pad && name == "escape") {
        Status->text = labelOf(action) + " keeps what it had.";
    } else if (auto c = b->bindFirst(action, pad, name); !c.ok) {
        Status->text = (pad ? buttonLabel(name) : keyLabel(name)) + " cannot be bound.";
    } else {
        const std::string what = pad ? buttonLabel(name) : keyLabel(name);
        // Empty when no other action had the key; otherwise show marks that action's row and the
        // message names it.
        takenFrom_ = c.takenFrom;
        Status->text = what + " is now " + labelOf(action) + "'s" +
                       (c.takenFrom.empty() ? "." : "; it was " + labelOf(c.takenFrom) + "'s, which no longer has it.");
    }
    show();
}

void ControlsPage::Reset() {
    tc::ControlBindings* b = tc::Platform::controls();
    if (!b) return;
    // Ends a pending choice first, or the next press would change an action just after the reset.
    stopListening();
    takenFrom_.clear();
    b->resetAll();
    Status->text = "Every action has its own keys and buttons again.";
    show();
}

void ControlsPage::NextPage() {
    stopListening();
    // Wraps round: from the last of 3 pages, (2 + 1) % 3 = 0.
    page_ = (page_ + 1) % pageCount();
    show();
}

void ControlsPage::PreviousPage() {
    stopListening();
    // Adding the count before the remainder keeps it from going negative: page 0 of 3 gives (0 + 3
    // - 1) % 3 = 2, where -1 % 3 would be -1 in C++.
    page_ = (page_ + pageCount() - 1) % pageCount();
    show();
}

void ControlsPage::stopListening() {
    // Does nothing unless this page is waiting, so it can be called repeatedly and does not end a
    // listener the page did not start.
    if (listening_.empty()) return;
    listening_.clear();
    if (tc::ControlBindings* b = tc::Platform::controls()) b->stopListening();
}

void ControlsPage::onDeactivate() {
    // Replaces the "Press the new key" prompt, which would be out of date when the page is next
    // seen.
    if (!listening_.empty()) Status->text = "Tap an action, then press its new key or gamepad button.";
    stopListening();
}

void ControlsPage::onDestroy() { stopListening(); }

// Each row shows its action's label, keys and buttons; the one listening and the one
// that just lost a key stand out; only the rows of this page are shown.
void ControlsPage::show() {
    tc::ControlBindings* b = tc::Platform::controls();
    // The number of rows or RowsPerPage may have changed since page_ was set. pageCount is at
    // least 1, so the upper bound never falls below the lower one.
    page_ = std::clamp(page_, 0, pageCount() - 1);
    const int per = std::max(1, RowsPerPage);
    for (size_t i = 0; i < Rows->childCount(); ++i) {
        tc::SceneObject& row = *Rows->child(i);
        const std::string id = row.name();
        // With 6 a page, rows 0 to 5 are on page 0 and row 6 opens page 1. Without bindings every
        // row is hidden.
        row.setActive(b && int(i) / per == page_);
        if (!b) continue;
        if (auto* t = textOf(row, "Label")) t->text = labelOf(id);
        if (auto* t = textOf(row, "Keys")) t->text = joined(b->bound(id, false), &keyLabel);
        if (auto* t = textOf(row, "Pad")) t->text = joined(b->bound(id, true), &buttonLabel);
        // Listening is tested before the lost key, so it wins if both name the same row.
        if (auto* img = row.getComponent<tc::UIImage>())
            img->color = id == listening_ ? kListening : id == takenFrom_ ? kLost : kRow;
    }
    // page_ counts from 0, the player from 1.
    if (PageNumber) PageNumber->text = std::to_string(page_ + 1) + " / " + std::to_string(pageCount());
}

TC_COMPONENT(ControlsPage, {
    t.field("Rows", &ControlsPage::Rows);
    t.field("Status", &ControlsPage::Status);
    t.field("PageNumber", &ControlsPage::PageNumber);
    t.field("Settings", &ControlsPage::Settings);
    t.field("Behind", &ControlsPage::Behind);
    t.field("RowsPerPage", &ControlsPage::RowsPerPage);
    t.method("Open", &ControlsPage::Open);
    t.method("Back", &ControlsPage::Back);
    t.method("Choose", &ControlsPage::Choose);
    t.method("Reset", &ControlsPage::Reset);
    t.method("NextPage", &ControlsPage::NextPage);
    t.method("PreviousPage", &ControlsPage::PreviousPage);
})

}  // namespace game
