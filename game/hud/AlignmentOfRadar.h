#pragma once

namespace game {

// Where the radar square sits on the screen, before its offset is added.
enum class AlignmentOfRadar { None = 0, LeftTop = 1, RightTop = 2, LeftBot = 3, RightBot = 4, MiddleTop = 5, MiddleBot = 6 };

}  // namespace game
