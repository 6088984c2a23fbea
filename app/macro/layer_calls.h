#pragma once
// The automation object's value helpers and its copy buffer as the macros
// read them, in one place.

#include <string>

#include "platform/hwp/hwp_object.h"

namespace tovi::macro {

long rgb(hwp::HwpObject& hwp, int red, int green, int blue);
long font_type(hwp::HwpObject& hwp, const char* name);
long shadow_type(hwp::HwpObject& hwp, const char* name);
long find_dir(hwp::HwpObject& hwp, const char* name);
// The text of what the object's "Copy" last took.
std::string clipboard_text(hwp::HwpObject& hwp);

}  // namespace tovi::macro
