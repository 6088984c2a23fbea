// Operations that wait for the automation layer's new calls.

#include "app/macro/MacroProcessThread.h"
#include "platform/hwp/hwp_object.h"

namespace tovi::macro {

namespace {
[[noreturn]] void pending(const char* what) { throw hwp::HwpError(std::string(what) + ": 아직 만들어지지 않았습니다"); }
}  // namespace

std::vector<int> hex_to_rgb(const QString&) { pending("hex_to_rgb"); }
void MacroProcessThread::수식편집(hwp::HwpObject&, double, const QString&) { pending("수식편집"); }
void MacroProcessThread::폰트(hwp::HwpObject&, const QString&, double) { pending("폰트"); }
long MacroProcessThread::get_font_type(hwp::HwpObject&, const QString&) { pending("get_font_type"); }
hwp::Pos MacroProcessThread::미주찾기(hwp::HwpObject&) { pending("미주찾기"); }
void MacroProcessThread::미주수정(hwp::HwpObject&, const std::vector<int>&, double) { pending("미주수정"); }
void MacroProcessThread::개요설정(hwp::HwpObject&) { pending("개요설정"); }
void MacroProcessThread::한문제찾기(hwp::HwpObject&, hwp::Pos, int, bool) { pending("한문제찾기"); }
void MacroProcessThread::정리(hwp::HwpObject&, int, int, bool, bool, bool, const std::vector<int>&, double, double) {
    pending("정리");
}
void MacroProcessThread::정리no(hwp::HwpObject&, int, int, bool, bool, bool, const std::vector<int>&, double, double) {
    pending("정리no");
}
void MacroProcessThread::빠른정답(hwp::HwpObject&, double, bool, int, const QString&, int) { pending("빠른정답"); }
bool MacroProcessThread::해설작업(hwp::HwpObject&, hwp::HwpObject&) { pending("해설작업"); }

}  // namespace tovi::macro
