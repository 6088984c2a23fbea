// An interim typesetter until the result-markup typesetter lands: breaks,
// endnote marks, inline and display equations and plain text. Everything
// else is typed as text. The real typesetter's definition replaces this one
// at link time (this one is weak).
#include "engine/builder/hwpwork.h"
#include "engine/result/markup.h"
#include "engine/services/core_state.h"

namespace tovi {

__attribute__((weak)) void hwpwork::main출력(hwp::HwpObject& hwp, const Text& text, const std::string&, int fontz_,
                                             int se_, int, int, const Text& 종류, int) {
    Text run;
    auto flush = [&] {
        if (run.empty()) return;
        워딩(hwp, core::g_is_lite_mode() ? 수식처리_lite(run) : run, fontz_, 종류);
        run.clear();
    };
    const Pos n = static_cast<Pos>(text.size());
    for (Pos i = 0; i < n;) {
        const TextView rest = TextView(text).substr(static_cast<std::size_t>(i));
        if (rest.starts_with(markup::kEndnote)) {
            flush();
            미주(hwp, Text(markup::kEndnote));
            i += static_cast<Pos>(markup::kEndnote.size());
        } else if (rest.starts_with(markup::kChoiceLine)) {
            i += static_cast<Pos>(markup::kChoiceLine.size());
        } else if (rest.size() >= 2 && rest[0] == U'\\' &&
                   (rest[1] == U'n' || rest[1] == U'p' || rest[1] == U'q' || rest[1] == U't')) {
            flush();
            엔터(hwp, Text(rest.substr(0, 2)), se_);
            i += 2;
        } else if (rest[0] == U'\n') {
            flush();
            엔터(hwp, U"\n", se_);
            ++i;
        } else if (rest[0] == U'$') {
            const Pos close = find(text, U"$", i + 1);
            const Pos end = close < 0 ? n : close + 1;
            if (core::g_is_lite_mode()) {
                run += slice(text, i, end);
            } else {
                flush();
                수식타이핑(hwp, slice(text, i, end), fontz_, se_, 종류);
            }
            i = end;
        } else {
            run += rest[0];
            ++i;
        }
    }
    flush();
}

}  // namespace tovi
