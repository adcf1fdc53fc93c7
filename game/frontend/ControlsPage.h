#pragma once
// The settings' controls page: every action with its keys and gamepad buttons. The
// player taps an action, then presses the new key or button (escape cancels); a key
// taken from another action is shown on the page; RESET gives every action its
// defaults. The rows are the children of Rows named by action id ("horn"), each with
// the texts Label, Keys and Pad; they show a page at a time.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace tc {
class UIText;
}

namespace game {

class ControlsPage : public tc::Behaviour {
public:
    tc::Ref<tc::SceneObject> Rows;
    tc::Ref<tc::UIText> Status;
    tc::Ref<tc::UIText> PageNumber;
    tc::Ref<tc::SceneObject> Settings;  // shown again by Back
    tc::Ref<tc::SceneObject> Behind;    // the screen under the settings, hidden meanwhile
    int RowsPerPage = 6;

    void Open();
    void Back();
    void Choose(const std::string& action);
    void Reset();
    void NextPage();
    void PreviousPage();

    // What the page shows now (tests, the state dump).
    int page() const { return page_; }
    int pageCount() const;
    const std::string& listeningFor() const { return listening_; }
    const std::string& takenFrom() const { return takenFrom_; }

    // How the page writes a key or a button for the player: "PAGE UP", "RT".
    static std::string keyLabel(const std::string& key);
    static std::string buttonLabel(const std::string& button);

    void onStart() override;
    void onDeactivate() override;
    void onDestroy() override;

private:
    void pressed(const std::string& action, bool pad, const std::string& name);
    void stopListening();
    void show();
    std::string labelOf(const std::string& action) const;

    int page_ = 0;
    std::string listening_;  // the action waiting for its new key, "" for none
    std::string takenFrom_;  // the action that lost a key to the last change
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace game
