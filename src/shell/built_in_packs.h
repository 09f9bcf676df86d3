#pragma once
// The two pack blobs built into the program (generated at build time by the pack builder) and their keys.

#include <string_view>

namespace tavrin::shell {

inline constexpr std::string_view kMainPackKey = "tavrin.pack.v1";
inline constexpr std::string_view kDialogPackKey = "tavrin.dialogs";

std::string_view builtInMainPack();
std::string_view builtInDialogPack();
// The same pictures drawn at twice their size, for screens scaled above 100 %; read only there.
std::string_view builtInMainPackDense();
std::string_view builtInDialogPackDense();

}  // namespace tavrin::shell
