// The program's real message box: its texts are rich text, with the
// plain-written ones keeping their lines.
#include <gtest/gtest.h>

#include "tests/support/shell_fakes.h"

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

TEST(RealBoxes, DrawMarkupAsMarkupAndEscapedValuesAsTyped) {
    const struct {
        QString text;
        const char* drawn;
    } cases[] = {
        {u("완료되었습니다.<br> 이제 가능합니다."), "완료되었습니다.\n 이제 가능합니다."},
        {u("처음 작업은 <b>3 페이지 이하</b>로"), "처음 작업은 3 페이지 이하로"},
        // Written plain: line breaks and runs of spaces stay.
        {u(" 종료되고 \n 업데이트가\n\n[ok]  클릭"), " 종료되고 \n 업데이트가\n\n[ok]  클릭"},
        {u("'") + tovi::app::box_value(u("<b>x</b> & \"q\" <br>.pdf")) + u("' 파일"),
         "'<b>x</b> & \"q\" <br>.pdf' 파일"},
    };
    for (const auto& c : cases) EXPECT_EQ(tovi::test::drawn_by_real_box(c.text), u(c.drawn)) << c.text.toStdString();
}

}  // namespace
