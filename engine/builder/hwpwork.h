#pragma once
// The conversion worker: builds one Hangul document for one job on its own
// thread.
//
// Threads: the object is built on the GUI thread (the constructor blocks for
// the job-path query through the gateway client); run() and every
// conversion and typing method run on the worker's own thread, which also
// owns the automation object. Only user_chose_to_proceed and _should_stop
// are written from outside while it runs. The worker owns its temporary
// picture folder and removes it when it is destroyed; it refers to the main
// window without owning it, and the automation factory it is given must
// outlive it.
//
// The worker is a thin shell: the job's values are its JobFields base, the
// work is done by the units it owns (the equation converter, the result
// conversion, breaks and text runs; the typesetter, the renderer and the job
// pipeline as they land), each in its subsystem folder and each testable on
// its own. The designed methods below forward to them. The worker keeps the
// Qt parts: its signals, through which it reports as the pipeline's
// PipelineReporter, and the column wait.

#include <QObject>
#include <QThread>
#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "engine/builder/breaks.h"
#include "engine/builder/job_fields.h"
#include "engine/builder/job_options.h"
#include "engine/builder/pipeline_reporter.h"
#include "engine/builder/typesetter.h"
#include "engine/core/json.h"
#include "engine/core/text.h"
#include "engine/equation/equation_converter.h"
#include "engine/render/pictures.h"
#include "engine/render/tables.h"
#include "engine/render/text_runs.h"
#include "engine/render/wording.h"
#include "engine/result/result_converter.h"
#include "engine/result/result_types.h"
#include "engine/services/clients.h"
#include "platform/hwp/hwp_object.h"

namespace tovi {

class hwpwork : public QThread, public JobFields, public PipelineReporter {
    Q_OBJECT
public:
    // `main_window` may be null (tests, tools); only its signal
    // column_choice_interaction_done is used. `clients` are the outside
    // services the job talks to, `factory` brings up its automation object.
    hwpwork(QObject* main_window, const HwpJobOptions& options, Clients clients = Clients::process_default(),
            hwp::HwpFactory& factory = hwp::default_factory());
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

private:
    // Declared before the public references below, which bind to them.
    Clients clients_;
    hwp::HwpFactory* factory_;
    eq::EquationConverter equation_;
    result::ResultConverter result_;
    render::Wording wording_;
    builder::Breaks breaks_;
    // The typesetter and the renderer call each other; each holds references
    // to the others, bound here and used only once all are built.
    builder::Typesetter typesetter_;
    render::TextRuns text_runs_;
    render::Tables tables_;
    render::Pictures pictures_;

public:
    QObject* main_window = nullptr;
    std::atomic<bool> user_chose_to_proceed{true};
    std::atomic<bool> _should_stop{false};

    // ---- the units and what they were given ---------------------------------
    JobFields& fields() { return *this; }
    const Clients& clients() const { return clients_; }
    hwp::HwpFactory& factory() const { return *factory_; }
    eq::EquationConverter& equation() { return equation_; }
    result::ResultConverter& results() { return result_; }
    render::Wording& wording() { return wording_; }
    builder::Breaks& breaks() { return breaks_; }
    builder::Typesetter& typesetter() { return typesetter_; }
    render::TextRuns& text_runs() { return text_runs_; }
    render::Tables& tables() { return tables_; }
    render::Pictures& pictures() { return pictures_; }

    // ---- reports (PipelineReporter), as signals ------------------------------
    void result(const std::string& 결과, const std::string& 파일명, const std::string& pdfid, int 행수) override;
    void notice(const std::string& 결과, const std::string& 오류정보, const std::string& pdfid, int 행수) override;
    void progress(const std::string& pr, int 행수) override;
    // Emits request_column_choice and waits in a local event loop for the
    // main window's column_choice_interaction_done (no time-out; quit() of
    // the thread also ends it). Without a main window nothing can answer and
    // it does not wait. Gives user_chose_to_proceed.
    bool ask_columns(const std::string& 파일명, int 단, int 예측단) override;

    // ---- equation converter (engine/equation/equation_converter.h) -----------
    static constexpr std::size_t kLongestEquation = eq::EquationConverter::kLongestEquation;
    void 수식타이핑(hwp::HwpObject& hwp, Text a, int fontz, int se, const Text& 종류, int c정렬 = 0) {
        equation_.수식타이핑(hwp, std::move(a), fontz, se, 종류, c정렬);
    }
    Text 수식구조(Text a) { return equation_.수식구조(std::move(a)); }
    Json load_latex_replacements_from_web_and_bundle() {
        return equation_.load_latex_replacements_from_web_and_bundle();
    }
    Json load_np_replacements() { return equation_.load_np_replacements(); }
    Text apply_np_replacements(const Text& a, const Json& replacements, bool is_lite) {
        return equation_.apply_np_replacements(a, replacements, is_lite);
    }
    Text 수식np처리(const Text& a) { return equation_.수식np처리(a); }
    Json load_mathematical_mode_replacements() { return equation_.load_mathematical_mode_replacements(); }
    Text apply_mathematical_mode_replacements(const Text& a) {
        return equation_.apply_mathematical_mode_replacements(a);
    }
    Json load_lite_replacements() { return equation_.load_lite_replacements(); }
    Text apply_lite_replacements(const Text& 텍스트, const Json& replacements) {
        return equation_.apply_lite_replacements(텍스트, replacements);
    }
    void 수식마무리(hwp::HwpObject& hwp, Text a, int fontz, int se, const Text& 종류, int c정렬) {
        equation_.수식마무리(hwp, std::move(a), fontz, se, 종류, c정렬);
    }
    void 수식입력(hwp::HwpObject& hwp, int fontz, const Text& a, const Text& 종류, int c정렬) {
        equation_.수식입력(hwp, fontz, a, 종류, c정렬);
    }
    Text 띄어쓰기(const Text& a) { return equation_.띄어쓰기(a); }
    Text 수식처리_lite(const Text& 텍스트) { return equation_.수식처리_lite(텍스트); }

    // The rule-set caches, the equation converter's own.
    std::optional<Json>& _cached_latex_data = equation_._cached_latex_data;
    std::optional<Json>& _np_replacements = equation_._np_replacements;
    std::optional<Json>& _mathematical_mode_replacements = equation_._mathematical_mode_replacements;
    std::optional<Json>& _lite_replacements = equation_._lite_replacements;
    std::optional<Json>& _latex_replacements = equation_._latex_replacements;

    // ---- result conversion (engine/result/result_converter.h) ----------------
    result::Conversion json변환(const std::string& 소스, int 시작페이지, int 끝페이지, int 미주, const std::string& 단,
                                const std::string& 용지크기, int fontz, int se, int 수수, int 영수) {
        return result_.json변환(소스, 시작페이지, 끝페이지, 미주, 단, 용지크기, fontz, se, 수수, 영수);
    }
    result::Conversion json변환_문서(const Json& 문서, int 시작페이지, int 끝페이지, int 미주, const std::string& 단,
                                     int fontz) {
        return result_.json변환_문서(문서, 시작페이지, 끝페이지, 미주, 단, fontz);
    }
    void finish_text_groups(result::GroupList& groups, long long 문제간격) {
        result_.finish_text_groups(groups, 문제간격);
    }
    Text rewrite_ocr_line(const Text& text, const Json& font_size, const Json& region, const Json& pagew,
                          const std::optional<std::string>& 주크기, double 폰트비율) {
        return result_.rewrite_ocr_line(text, font_size, region, pagew, 주크기, 폰트비율);
    }
    Text format_answer_choices(const Text& group_text) { return result_.format_answer_choices(group_text); }
    std::pair<Text, int> json이미지변환(const std::string& 소스, int 시작페이지, int 끝페이지, int 미주,
                                        const std::string& 단, const std::string& 용지크기, int fontz, int se, int 수수,
                                        int 영수) {
        return result_.json이미지변환(소스, 시작페이지, 끝페이지, 미주, 단, 용지크기, fontz, se, 수수, 영수);
    }
    std::pair<Text, int> json이미지변환_문서(const Json& 문서, const std::string& 단) {
        return result_.json이미지변환_문서(문서, 단);
    }

    // ---- breaks and endnotes (engine/builder/breaks.h) ------------------------
    void 엔터(hwp::HwpObject& hwp, const Text& ne, int se) { breaks_.엔터(hwp, ne, se); }
    void 미주(hwp::HwpObject& hwp, const Text& text) { breaks_.미주(hwp, text); }

    // ---- typesetter (engine/builder/typesetter.h) -----------------------------
    void main출력(hwp::HwpObject& hwp, const Text& text, const std::string& 단, int fontz, int se, int 수수, int 영수,
                  const Text& 종류, int co = 0) {
        typesetter_.main출력(hwp, text, 단, fontz, se, 수수, 영수, 종류, co);
    }

    // ---- text runs (engine/render/wording.h, text_runs.h) ---------------------
    void 워딩(hwp::HwpObject& hwp, const Text& text, int fontz, const Text& 종류) {
        wording_.워딩(hwp, text, fontz, 종류);
    }
    void 타이핑(hwp::HwpObject& hwp, const Text& 텍스트, int 영수, int fontz, int se, const Text& 종류) {
        text_runs_.타이핑(hwp, 텍스트, 영수, fontz, se, 종류);
    }
    void 제목(hwp::HwpObject& hwp, const Text& text, const std::string& 단, int fontz, int se, int 수수, int 영수) {
        text_runs_.제목(hwp, text, 단, fontz, se, 수수, 영수);
    }

    // ---- tables (engine/render/tables.h) --------------------------------------
    void 표만들기(hwp::HwpObject& hwp, const Text& text, int fontz, int se, int 수수, int 영수, const std::string& 단) {
        tables_.표만들기(hwp, text, fontz, se, 수수, 영수, 단);
    }
    void 표줄(hwp::HwpObject& hwp, const Text& text, int 줄) { tables_.표줄(hwp, text, 줄); }

    // ---- pictures (engine/render/pictures.h) ----------------------------------
    void 이미지(hwp::HwpObject& hwp, const Text& ur1, const Text& imww) { pictures_.이미지(hwp, ur1, imww); }
    bool 이미지_do(const std::string& ur, const std::string& url, const std::string& temp_image_path,
                   const std::string& temp_cropped_image_path, const render::CropBox& area) const {
        return pictures_.이미지_do(ur, url, temp_image_path, temp_cropped_image_path, area);
    }

    // Text runs and pictures that failed and were skipped in this job so far;
    // a job that ends with some should tell the member so (a warning).
    int skipped_pieces() const { return wording_.failures() + equation_.wording().failures() + pictures_.skipped(); }

    // ---- job pipeline (engine/builder/job_pipeline.h) --------------------------
    // The job with this worker's conversion and typesetter, reporting through
    // the four signals. Worker thread only; returns normally unless the
    // closing step fails.
    void hwpgo(const std::string& pdfid, const std::string& 단, int fontz, const std::string& 시작페이지,
               const std::string& 끝페이지, int 미주, const std::string& 용지크기, const std::string& 용지방향,
               const std::string& h단, const std::string& 파일명, int se, int 수수, int 영수, int 글통);
};

}  // namespace tovi
