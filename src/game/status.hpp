// Names of a unit stack's status values.
#pragma once
#include <string_view>

namespace STATUS {
inline constexpr std::string_view NORMAL = "NORMAL";
inline constexpr std::string_view DEAD = "DEAD";
inline constexpr std::string_view BLIND = "BLIND";
}  // namespace STATUS
