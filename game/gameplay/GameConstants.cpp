/*
 * Restores the process-wide flags to the initial values in the header.
 */
#include "game/gameplay/GameConstants.h"

namespace game {

void GameConstants::resetForNewProcess() {
    isWatchVideoPlayLevel = false;
    GameJustStarted = true;
    vehicleNo = 0;
}

}  // namespace game
