#pragma once
// The conversion worker: builds one Hangul document for one job on its own
// thread.
//
// Threads: the object is built on the GUI thread (the constructor blocks for
// the job-path query); run() and every conversion and typing method run on
// the worker's own thread, which also owns the automation object. Only
// user_chose_to_proceed and _should_stop are written from outside while it
// runs. The worker owns its temporary picture folder and removes it when it
// is destroyed; it refers to the main window without owning it.
//
// The methods of the equation converter, the result conversion, the
// typesetter and the content renderer are all members of this class; each
// subsystem keeps its definitions in its own folder.

#include <QEventLoop>
#include <QObject>
#include <QThread>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/builder/job_options.h"
#include "engine/result/result_types.h"
#include "engine/core/text.h"
#include "engine/equation/rule_set.h"
#include "engine/equation/split.h"

namespace tovi::hwp {
class HwpObject;
class HwpFactory;
}  // namespace tovi::hwp

namespace tovi {

class hwpwork : public QThread {
    Q_OBJECT
public:
    // `main_window` may be null (tests, tools); only its signal
    // column_choice_interaction_done is used.
    hwpwork(QObject* main_window, const HwpJobOptions& options);
    ~hwpwork() override;

    void stop();
    void cleanup_temp_dir();

signals:
    void relu(QString 결과, QString 파일명, QString pdfid, int 행수);
    void relu2(QString 결과, QString 오류정보, QString pdfid, int 행수);
    void request_column_choice(QString 파일명, int 단, int 예측단);
    void wopr(QString pr, int 행수);

protected:
    void run() override;

public:
    // ---- construction values and fields -------------------------------------
    QObject* main_window = nullptr;
    long long 행수 = 0;
    std::string pdfid;
    std::string 단;
    int fontz = 10;
    std::string 시작페이지;
    std::string 끝페이지;
    int 미주1 = 0;
    std::string 용지크기;
    std::string 용지방향;
    std::string h단;
    std::string 파일명;
    int se = 0;
    int 수수 = 0;
    int 영수 = 0;
    int 글통 = 0;
    int c8 = 0;
    int 기본글크 = 10;
    int 수1 = 0;
    int 수2 = 0;
    int 수3 = 0;
    bool 한제 = false;
    bool 개요 = false;
    bool 작페 = false;
    bool 손글 = false;
    bool 미뒤 = false;
    bool 백실 = false;
    bool 이제 = false;
    bool 이해 = false;
    int 이해d = 200;
    std::string 수식글꼴;
    std::optional<bool> 그중;
    std::optional<bool> 자동실행;
    std::optional<bool> 자동종료;
    std::optional<std::string> 작업종류;
    std::optional<bool> oen;
    std::optional<int> 문간격;
    std::optional<std::string> rm;
    std::optional<std::string> test;
    std::optional<std::string> 행렬정렬;
    std::optional<SpacingTable> 띄;

    int page_width = 2100;
    bool g_is_lite_mode = false;  // the engine's lite flag when this worker was built
    std::string g_토비토비완료;
    std::string temp_dir;
    std::optional<std::string> 경로;  // local path of the job's source PDF
    std::atomic<bool> user_chose_to_proceed{true};
    std::atomic<bool> _should_stop{false};

    // ---- equation converter: structures (radicals, fractions, cases, arrays) --

    // Converts one LaTeX equation of the result markup (normally still in its
    // "$" signs) into equation script and inserts it at the caret. With 수수
    // 0 a digit-only equation is typed as body text instead; an equation
    // longer than kLongestEquation code points is typed as it came. Errors of
    // the conversion or the insertion reach the caller.
    void 수식타이핑(hwp::HwpObject& hwp, Text a, int fontz, int se, const Text& 종류, int c정렬 = 0);
    // The structure phases (stacked subscripts to plain arrays), in order;
    // reads 행렬정렬. Needs no document.
    Text 수식구조(Text a);
    static constexpr size_t kLongestEquation = 65536;


    // (keep this line: it separates the two equation sections)

    // ---- equation converter: rule set, text phases, insertion, lite mode ------
    // Rule set. Each worker loads the document at most once successfully and
    // keeps it and its views for the rest of its job, so a job sees one
    // version of the rules. Order of sources: the web host, then the shipped
    // copy in the data folder, then nothing (not cached, so the next first
    // use tries again). A document of the wrong shape counts as a failed
    // source. Worker thread only.
    rules::Json load_latex_replacements_from_web_and_bundle();
    // {"lite_mode": lite table, "normal_mode": the normal-mode object}.
    rules::Json load_np_replacements();
    // Applies the lite table (is_lite) or "normal_mode"."normal_mode" of an np
    // map by plain replacement; a table that is not an object changes nothing.
    // Throws std::runtime_error for a "normal_mode" entry that is not an
    // object (normal mode) or a rule value that is not text.
    Text apply_np_replacements(const Text& a, const rules::Json& replacements, bool is_lite);
    // The pre-pass over OCR text, by the lite flag this worker was built with.
    Text 수식np처리(const Text& a);
    rules::Json load_mathematical_mode_replacements();
    // The mathematical-mode rules on one equation. While the table is empty
    // it is looked for in a rule-set file in the current working folder; when
    // that fails the equation comes back unchanged.
    Text apply_mathematical_mode_replacements(const Text& a);
    rules::Json load_lite_replacements();
    Text apply_lite_replacements(const Text& 텍스트, const rules::Json& replacements);

    std::optional<rules::Json> _cached_latex_data;
    std::optional<rules::Json> _np_replacements;
    std::optional<rules::Json> _mathematical_mode_replacements;
    std::optional<rules::Json> _lite_replacements;
    std::optional<rules::Json> _latex_replacements;  // whole document for the font table

    // Phases 12 to 20 on the text the structure phases leave, then the end:
    // optional splitting (수1 rows, 수2 "=", 수3 commas), spacing and
    // insertion of each equation. Phase 13 types Hangul text of a text
    // command as body text between two equations when 한제 asks for it.
    void 수식마무리(hwp::HwpObject& hwp, Text a, int fontz, int se, const Text& 종류, int c정렬);
    // Cleans, spaces and inserts one equation object at the caret (the size
    // comes before the text); nothing for an equation that ends up empty.
    void 수식입력(hwp::HwpObject& hwp, int fontz, const Text& a, const Text& 종류, int c정렬);
    // The member's spacing table 띄 on one equation script; a failing step
    // is logged and the text of the last completed step returned.
    Text 띄어쓰기(const Text& a);
    // Lite mode: a run of markup flattened into plain text.
    Text 수식처리_lite(const Text& 텍스트);

private:
    // Phase 13; true when the text was split and typed around Hangul text.
    bool text_commands(hwp::HwpObject& hwp, Text& text, int fontz, int se, const Text& 종류);
    Text font_commands(Text text);
    void insert_part(hwp::HwpObject& hwp, const Text& part, int fontz, int se, const Text& 종류, int c정렬);
    // The pieces after Hangul text are converted one after another from the
    // outermost split instead of nesting a call per piece.
    bool in_text_split_ = false;
    std::optional<Text> pending_tail_;
    int text_split_count_ = 0;

    // Prepared forms of the views above, built once from them.
    std::optional<rules::PlainTable> np_table_;
    std::optional<rules::MathTable> math_table_;
    std::optional<rules::PlainTable> lite_table_;
    std::optional<rules::PlainTable> font_table_;
    std::optional<eq::SpacingValues> spacing_values_;  // from 띄, at the first equation

public:


    // (keep this line: it separates the equation and result sections)

    // ---- result conversion ----------------------------------------------------
    // Run on the worker's thread. Every failure throws (result::ConversionError
    // for download and data failures, with a Korean text naming what and
    // where; errors of the pre-pass pass through); nothing is caught here and
    // nothing survives a call but the pre-pass's rule cache. The download
    // (engine/result/result_fetch.h) is bounded in time and fails on an error
    // status.

    // The OCR result of job `소스` as text groups ordered by page, column and
    // opening, with 예측단. Pages at positions 시작페이지 <= p < 끝페이지;
    // `단` is the ordered column count as text. 용지크기, se, 수수 and 영수
    // are accepted and not used. Reads 글통, 문간격, 손글, oen, 작페,
    // page_width and pdfid.
    //  - No group replaces another: pages sharing a page number, or a page
    //    opening 1000 groups or more, give repeated keys, not lost groups.
    //  - Lines of one paragraph (neither on one row nor far apart) are joined
    //    with a blank, so the words at the line ends stay apart.
    //  - Break markers are rewritten only outside equations, where they are
    //    markers; "\neq" or "\pi" inside one stays.
    //  - A region more than ten page widths off the page fails the call (the
    //    gap before a group becomes blank paragraphs).
    result::Conversion json변환(const std::string& 소스, int 시작페이지, int 끝페이지, int 미주,
                              const std::string& 단, const std::string& 용지크기, int fontz, int se,
                              int 수수, int 영수);
    // json변환 after the download: `문서` is the parsed result file. An
    // image-mode result (a "text" member and no "pages", as lite-mode image
    // jobs bring) becomes one group holding json이미지변환's text, with
    // 예측단 1.
    result::Conversion json변환_문서(const Json& 문서, int 시작페이지, int 끝페이지, int 미주,
                                  const std::string& 단, int fontz);
    // Page labels, page and column breaks, blank paragraphs for vertical
    // gaps and a blank before every "$ " (not an escaped "\$ "), in place on
    // the ordered list.
    void finish_text_groups(result::GroupList& groups, long long 문제간격);
    // One OCR line's text as markup. `font_size`, `region` and `pagew` are
    // the line's and page's JSON values; `주크기` is the dominant size's text
    // form (none when 글통 is 1), `폰트비율` fontz over the dominant size.
    // The page width in a picture link is written as a whole number, the
    // form the picture inserter reads.
    Text rewrite_ocr_line(const Text& text, const Json& font_size, const Json& region, const Json& pagew,
                          const std::optional<std::string>& 주크기, double 폰트비율);
    // Lays a group's answer choices "(1)".."(5)" out as choice lines once all
    // five stand in order outside equations; the form follows oen. A runaway
    // line-break removal stops after 100 passes and is reported (inflo, "1").
    Text format_answer_choices(const Text& group_text);
    // The whole markup text of an image-mode job and 1. Only 소스 and 단
    // (which must be a whole number) are used.
    std::pair<Text, int> json이미지변환(const std::string& 소스, int 시작페이지, int 끝페이지, int 미주,
                                    const std::string& 단, const std::string& 용지크기, int fontz, int se,
                                    int 수수, int 영수);
    // json이미지변환 after the download.
    std::pair<Text, int> json이미지변환_문서(const Json& 문서, const std::string& 단);

    // (keep this line)

    // ---- typesetter, breaks and endnotes --------------------------------------
    // A break token at the caret: "\n" or a line feed a paragraph break (with
    // the outline style again when 개요), "\p" a line break when se > 0 and
    // otherwise a paragraph break, "\q" a column break, "\t" a right shift;
    // anything else does nothing. Failures reach the caller.
    void 엔터(hwp::HwpObject& hwp, const Text& ne, int se);
    // An empty endnote anchored at the caret; the caret returns to the body.
    void 미주(hwp::HwpObject& hwp, const Text& text);

    // ---- content renderer -----------------------------------------------------
    // Types text at the caret after setting the paragraph's alignment (left
    // when c8 is 1, else justified); in body text without 글통 the typed run
    // gets fontz points and the rest of its line 10 points. Failures of the
    // typing are logged ("워딩중 오류: ", "워딩중 오류2: ") and do not reach
    // the caller; a failing alignment does.
    void 워딩(hwp::HwpObject& hwp, const Text& text, int fontz, const Text& 종류);

    // The result-markup typesetter: one group's markup typed at the caret
    // (kind "글" for body text, "표" with the table's column count in a cell).
    // Failures reach the caller.
    void main출력(hwp::HwpObject& hwp, const Text& text, const std::string& 단, int fontz, int se, int 수수, int 영수,
                  const Text& 종류, int 표단 = 0);

    // ---- job pipeline ---------------------------------------------------------
    // The job itself (engine/builder/job_pipeline.h) with this worker's
    // conversion and typesetter, reporting through the four signals. Worker
    // thread only; returns normally unless the closing step fails.
    void hwpgo(const std::string& pdfid, const std::string& 단, int fontz, const std::string& 시작페이지,
               const std::string& 끝페이지, int 미주, const std::string& 용지크기, const std::string& 용지방향,
               const std::string& h단, const std::string& 파일명, int se, int 수수, int 영수, int 글통);
    // The automation factory the job creates Hangul with; the build's
    // default when null. Set before start().
    hwp::HwpFactory* hwp_factory = nullptr;
    // The column-count wait while it runs (worker thread).
    QEventLoop* _event_loop_for_choice = nullptr;
};

}  // namespace tovi
