#pragma once

#include <cstdint>

// The display switches the editor's buttons set and neither the file nor the
// settings file holds, as a new drawing has them. The drawing's members start
// from these and a new editor resets to them, so the two cannot drift apart.
namespace editor_switches {
inline constexpr bool ShowPoints = true;
inline constexpr bool MarkNearPoints = false;
inline constexpr bool PointsPickable = true;
inline constexpr bool ObjectsPickable = true;
inline constexpr bool ShowPointIds = false;
inline constexpr bool ShowObjectIds = false;
inline constexpr bool ShowLeftSide = true;
inline constexpr bool ShowRightSide = true;
inline constexpr bool AlignToGrid = false;
inline constexpr std::uint16_t ShownInfo = 0;
inline constexpr bool ColourGridsByMaterial = false;
}  // namespace editor_switches
