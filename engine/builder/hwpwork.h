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

namespace tovi::hwp {
class HwpObject;
}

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


    // (keep this line: it separates the two equation sections)

    // ---- equation converter: rule set, text phases, insertion, lite mode ------


    // (keep this line: it separates the equation and result sections)

    // ---- result conversion ----------------------------------------------------
    // Run on the worker's thread. Every failure throws (result::ConversionError
    // for download and data failures; errors of the pre-pass pass through);
    // nothing is caught here and nothing survives a call but the pre-pass's
    // rule cache.

    // The OCR result of job `소스` as text groups ordered by page, column and
    // opening, with 예측단. Pages at positions 시작페이지 <= p < 끝페이지;
    // `단` is the ordered column count as text. 용지크기, se, 수수 and 영수
    // are accepted and not used. Reads 글통, 문간격, 손글, oen, 작페,
    // page_width and pdfid.
    result::Conversion json변환(const std::string& 소스, int 시작페이지, int 끝페이지, int 미주,
                              const std::string& 단, const std::string& 용지크기, int fontz, int se,
                              int 수수, int 영수);
    // json변환 after the download: `문서` is the parsed result file. An
    // image-mode result (a "text" member and no "pages") becomes one group
    // holding json이미지변환's text, with 예측단 1.
    result::Conversion json변환_문서(const Json& 문서, int 시작페이지, int 끝페이지, int 미주,
                                  const std::string& 단, int fontz);
    // Page labels, page and column breaks, blank paragraphs for vertical
    // gaps and the spacing around "$", in place on the ordered list.
    void finish_text_groups(result::GroupList& groups, long long 문제간격);
    // One OCR line's text as markup. `font_size`, `region` and `pagew` are
    // the line's and page's JSON values; `주크기` is the dominant size's text
    // form (none when 글통 is 1), `폰트비율` fontz over the dominant size.
    Text rewrite_ocr_line(const Text& text, const Json& font_size, const Json& region, const Json& pagew,
                          const std::optional<std::string>& 주크기, double 폰트비율);
    // Lays a group's answer choices "(1)".."(5)" out as choice lines once all
    // five stand in order outside equations; the form follows oen.
    Text format_answer_choices(const Text& group_text);
    // The whole markup text of an image-mode job and 1. Only 소스 and 단
    // (which must be a whole number) are used.
    std::pair<Text, int> json이미지변환(const std::string& 소스, int 시작페이지, int 끝페이지, int 미주,
                                    const std::string& 단, const std::string& 용지크기, int fontz, int se,
                                    int 수수, int 영수);
    std::pair<Text, int> json이미지변환_문서(const Json& 문서, const std::string& 단);

    Text 수식np처리(const Text& a);

    // (keep this line)

    // ---- typesetter, breaks and endnotes --------------------------------------

    // ---- content renderer -----------------------------------------------------

    // ---- job pipeline ---------------------------------------------------------
};

}  // namespace tovi
