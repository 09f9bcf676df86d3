#pragma once
// The program's own web site, which the main window, the updater and the tools pages open or show.

namespace tavrin::ui {

inline constexpr const char* kProductSite = "https://www.tavrin.app/";
inline constexpr const char* kFeedbackAddress = "https://www.tavrin.app/feedback";

}  // namespace tavrin::ui
