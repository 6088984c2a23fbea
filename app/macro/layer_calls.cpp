/*
 * Passes each call straight on to the automation object and returns its answer unchanged, so the
 * macros see the object's own values and errors.
 */
#include "app/macro/layer_calls.h"

namespace tovi::macro {

long rgb(hwp::HwpObject& hwp, int red, int green, int blue) { return hwp.RGBColor(red, green, blue); }
long font_type(hwp::HwpObject& hwp, const char* name) { return hwp.FontType(name); }
long shadow_type(hwp::HwpObject& hwp, const char* name) { return hwp.CharShadowType(name); }
long find_dir(hwp::HwpObject& hwp, const char* name) { return hwp.FindDir(name); }
std::string clipboard_text(hwp::HwpObject& hwp) { return hwp.ClipboardText(); }

}  // namespace tovi::macro
