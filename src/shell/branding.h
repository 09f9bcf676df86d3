#pragma once
// Fixed texts of the product: names, version and the web addresses the shell opens (the site's own in ui).

#include "program/version.h"
#include "ui/product_site.h"

namespace tavrin::shell {

inline constexpr const char* kProductName = "Tavrin";
inline constexpr const char* kWindowCaption = "Tavrin · DedeCMS 标签生成器";
inline constexpr const char* kVersion = TAVRIN_VERSION;
inline constexpr const char* kLogoTip = "Tavrin —— 为 DedeCMS 站长打造的模板标签生成工具";
using ui::kFeedbackAddress;
inline constexpr const char* kOfficialSite = ui::kProductSite;

}  // namespace tavrin::shell
