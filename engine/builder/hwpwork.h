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

    // Converts one LaTeX equation of the result markup (normally still in its
    // "$" signs) into equation script and inserts it at the caret. With 수수
    // 0 a digit-only equation is typed as body text instead; an equation
    // longer than kLongestEquation code points is typed as it came. Errors of
    // the conversion or the insertion reach the caller.
    void 수식타이핑(hwp::HwpObject& hwp, Text a, int fontz, int se, const Text& 종류, int c정렬 = 0);
    // The structure phases (stacked subscripts to plain arrays), in order;
    // reads 행렬정렬. Needs no document.
    Text 수식구조(Text a);
    static constexpr size_t kLongestEquation = 16384;

    // Stand-ins until the text phases and insertion land; see seam_stub.cpp.
    void 수식마무리(hwp::HwpObject& hwp, Text a, int fontz, int se, const Text& 종류, int c정렬);
    void 워딩(hwp::HwpObject& hwp, const Text& text, int fontz, const Text& 종류);


    // (keep this line: it separates the two equation sections)

    // ---- equation converter: rule set, text phases, insertion, lite mode ------


    // (keep this line: it separates the equation and result sections)

    // ---- result conversion ----------------------------------------------------


    // (keep this line)

    // ---- typesetter, breaks and endnotes --------------------------------------

    // ---- content renderer -----------------------------------------------------

    // ---- job pipeline ---------------------------------------------------------
};

}  // namespace tovi
