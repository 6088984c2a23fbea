// Operations that wait for the automation layer's new calls.

#include "app/macro/MacroProcessThread.h"
#include "app/macro/layer_calls.h"
#include "platform/hwp/hwp_object.h"

namespace tovi::macro {

namespace {
// Each operation here ends the same way: it passes its name to this helper, which throws
// hwp::HwpError with that name in front of a Korean message. None of them returns a value or
// touches the document object it is given, so a step that reaches one stops there unless its
// caller catches the error.
[[noreturn]] void pending(const char* what) { throw hwp::HwpError(std::string(what) + ": 아직 만들어지지 않았습니다"); }
}  // namespace

long rgb(hwp::HwpObject&, int, int, int) { pending("RGBColor"); }
long font_type(hwp::HwpObject&, const char*) { pending("FontType"); }
long shadow_type(hwp::HwpObject&, const char*) { pending("CharShadowType"); }
long find_dir(hwp::HwpObject&, const char*) { pending("FindDir"); }
std::string clipboard_text(hwp::HwpObject&) { pending("clipboard"); }

void MacroProcessThread::수식편집(hwp::HwpObject&, double, const QString&) { pending("수식편집"); }
void MacroProcessThread::폰트(hwp::HwpObject&, const QString&, double) { pending("폰트"); }
long MacroProcessThread::get_font_type(hwp::HwpObject&, const QString&) { pending("get_font_type"); }

}  // namespace tovi::macro
