// Realistic exam results (two columns, figures, tables, choices, endnotes)
// typed group by group as the group loop does, checked on the saved document.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>

#include "engine/services/image_host.h"
#include "tests/support/hwp_support.h"
#include "tests/support/typeset_support.h"

namespace tovi::test {
namespace {

class PagePicture : public ImageHost {
public:
    mutable std::vector<std::string> asked;
    void download(const std::string& url, const std::string& path) const override {
        asked.push_back(url);
        cv::imwrite(path, cv::Mat(300, 400, CV_8UC3, cv::Scalar(0, 0, 255)));
    }
};

// Numbers as equations, problem numbers after their endnotes, pictures
// from a host that answers every address with a page picture.
class ExamPages : public TypesetFixture {
protected:
    ExamPages() {
        options.수수 = 1;
        options.미뒤 = true;
        picture_prefix("img.example");
        clients.images = host;
    }
    // Types the groups that a result fixture gives (its golden groups file).
    void type_groups(const char* fixture) {
        std::ifstream in(std::string(TOVI_TEST_DATA) + "/ocr/" + fixture + ".groups.json");
        const auto groups = nlohmann::json::parse(in)["groups"];
        for (const auto& g : groups) type(g["text"].get<std::string>(), 10);
    }

    std::shared_ptr<PagePicture> host = std::make_shared<PagePicture>();
};

TEST_F(ExamPages, TwoColumnExamIsTypedCompletely) {
    hwpwork& w = worker();
    hwp.document().page.columns = 2;
    type_groups("two_column_exam");

    const auto& doc = saved();
    std::string text = test::dump(doc);
    // Every problem has its endnote, the figure and the table are in place.
    int notes = 0;
    for (const auto& c : doc.controls) notes += std::holds_alternative<hwp::mem::Endnote>(c.data) ? 1 : 0;
    EXPECT_EQ(notes, 7);
    EXPECT_EQ(host->asked, std::vector<std::string>{"https://img.example/cropped/2025_03_02_5f1c-1.jpg?height=300&"
                                                    "width=400&top_left_y=150&top_left_x=900"});
    const auto& pic = test::nth<hwp::mem::Picture>(doc);
    EXPECT_NEAR(pic.width_mm, 400 * 2100.0 / 1654 / 10, 0.01);  // the file keeps HWP units
    const auto& table = table_of(doc);
    EXPECT_EQ(grid_of(doc, table), "이름 {TL} |  점수  {TLR} / 가 {TBL} | [eq:90]{TBLR}");
    EXPECT_EQ(table.col_widths, (std::vector<long>(2, hwp.MiliToHwpUnit(40))));
    const auto at = text.find(pic.file_name);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, pic.file_name.size(), "figure.jpg");
    EXPECT_EQ(text,
              "[note][eq:2025]학년도 수학 영역 모의고사 ¶  ¶  ¶ [note]1. 다음 식의 값은? [eq:root{16}+2^{2} ] ¶ "
              "① [eq:4] ¶ ② [eq:6] ¶ ③ [eq:8] ¶ ④ [eq:10] ¶ ⑤ [eq:12] ¶  ¶  ¶ [note]2. 함수 [eq:f(x)=x^{2}-2x ]에 "
              "대하여 [eq:f(3) ]의 값은?  ¶ ① [eq:1]\t② [eq:2]\t③ [eq:3]\t④ [eq:4]\t⑤ [eq:5] ¶  ¶ <col>[note]3. "
              "그림과 같이 삼각형 [eq:ABC ]가 있다. ¶ [pic:figure.jpg] ¶ 이때 선분 [eq:AB ]의 길이는?  ¶ ① "
              "[eq:root{2} ] ¶ ② [eq:root{3} ] ¶ ③ [eq:2] ¶ ④ [eq:root{5} ] ¶ ⑤ [eq:root{6}] ¶  ¶ <col>[note]4. "
              "다음 표는 어느 반 학생들의 점수이다. ¶ 점수표 ¶ [tbl:2x2] ¶ 평균을 구하시오. ¶  ¶ [note]5. [eq:lim "
              "_{x  rightarrow 1} {x^{2}-1}over{x-1} ]의 값은?  ¶ ① [eq:0] ¶ ② [eq:1] ¶ ③ [eq:2] ¶ ④ [eq:3] ¶ ⑤ "
              "[eq:4] ¶  ¶ <col>[note]6. 서술형 수열 [eq:{a_{n} } ]에 대하여 [eq:a_{n+1}  neq a_{n} ] 일 때 ※ 단, "
              "[eq:n ]은 자연수이다. ¶ ");
    // The closing note of problem 6 stands at the smaller size of its font block.
    EXPECT_NE(test::shapes(doc, 0, static_cast<int>(doc.body.paras.size()) - 2).find("@700"), std::string::npos);
    EXPECT_EQ(w.skipped_pieces(), 0);
}

TEST_F(ExamPages, FigureFromTheDisplayTextAndTableTypedOnce) {
    hwpwork& w = worker();
    type_groups("figure_and_table_page");

    const auto& doc = saved();
    // The figure comes through the usual road: the crop address first.
    EXPECT_EQ(host->asked, std::vector<std::string>{"https://img.example/cropped/2025_06_01_9c2e-1.jpg?"
                                                    "height=180&width=296&top_left_y=300&top_left_x=140"});
    int pictures = 0, tables = 0;
    for (const auto& c : doc.controls) {
        pictures += std::holds_alternative<hwp::mem::Picture>(c.data) ? 1 : 0;
        tables += std::holds_alternative<hwp::mem::Table>(c.data) ? 1 : 0;
    }
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(tables, 1);
    EXPECT_EQ(grid_of(doc, table_of(doc)),
              "[eq:x ]{TL} | [eq:1]{TL} | [eq:2]{TLR} / [eq:f(x) ]{TBL} | [eq:3]{TBL} | [eq:5]{TBLR}");
    std::string text = test::dump(doc);
    const auto& pic = test::nth<hwp::mem::Picture>(doc);
    text.replace(text.find(pic.file_name), pic.file_name.size(), "figure.jpg");
    EXPECT_EQ(
        text,
        "[note]7. 그림과 같이 두 점 [eq:A, B ]를 지나는 직선이 있다. ¶ [pic:figure.jpg] ¶ 직선의 기울기는? ¶  ¶  ¶  "
        "¶ [note]8. 두 수 [eq:1], [eq:2]에서 함수 [eq:f ]의 값이 다음과 같다. ¶ [tbl:2x3] ¶ [eq:f(1)+f(2) ]의 "
        "값은? ¶ ");
    EXPECT_EQ(w.skipped_pieces(), 0);
}

}  // namespace
}  // namespace tovi::test
