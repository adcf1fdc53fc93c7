/*
 * Fills a progress bar while a Player-tagged collider stays in the zone, then reports to the
 * director and switches the zone off. The bar's fill amount is the only progress state, so the
 * enter, stay and leave handlers all work through the same ParkingBar object.
 */
#include "game/scenarios/Parking.h"

#include "engine/physics/Collider.h"
#include "engine/core/Registry.h"
#include "engine/ui/UIImage.h"
#include "game/scenarios/LevelsArchitecture.h"

namespace game {

namespace {
bool isPlayer(const tc::Collider& c) { return c.object().compareTag("Player"); }

tc::UIImage& bar(const tc::Ref<tc::SceneObject>& barObject) {
    auto* image = &barObject->requireComponent<tc::UIImage>("ParkingBar (UIImage)");
    return *image;
}
}  // namespace

void Parking::onTriggerEnter(tc::Collider& other) {
    if (!isPlayer(other)) return;
    ParkingBar->setActive(true);
}

void Parking::onTriggerLeave(tc::Collider& other) {
    if (!isPlayer(other)) return;
    ParkingBar->setActive(false);
    // Leaving early discards the progress; the next attempt starts from an empty bar.
    bar(ParkingBar).setFillAmount(0);
}

void Parking::onTriggerStay(tc::Collider& other) {
    if (!isPlayer(other)) return;
    tc::UIImage& image = bar(ParkingBar);
    // Completion runs on the stay call after the one that brought the bar to exactly 1, since the
    // filling branch returns.
    if (image.fillAmount() != 1.0f) {
        image.setFillAmount(image.fillAmount() + speed);
        return;
    }
    tc::SceneObject* parent = object().parent();
    auto* director = &tc::requireComponent<LevelsArchitecture>(parent, "director on the zone's parent");
    director->Parking_Done(last);
    object().setActive(false);
    image.setFillAmount(0);
    ParkingBar->setActive(false);
}

TC_COMPONENT(Parking, {
    t.field("last", &Parking::last);
    t.field("ParkingBar", &Parking::ParkingBar);
    t.field("speed", &Parking::speed);
})

}  // namespace game
