#pragma once
// One job's conversion without a thread: the job's fields and the units that
// turn its OCR result into result markup and type it into a document (the
// equation converter, the result conversion, breaks and text runs, the
// typesetter and the renderer), each in its subsystem folder and each
// testable on its own. The designed methods of the conversion worker are
// defined here, each forwarding to its unit in one line; `hwpwork` derives
// from this class, so they are the worker's, and a test builds this class
// alone, with no thread, no picture folder and no gateway query:
//
//     builder::DocumentBuilder job(HwpJobOptions{.수수 = 1}, Clients::offline());
//     hwp::MemoryHwp doc;
//     job.main출력(doc, U"$x^2$", job.단, 10, 0, 1, 0, U"글", 0);
//
// The units keep references to the fields and to each other, so the object
// neither copies nor moves. It runs on one thread at a time (the worker's).
// Pictures go into temp_dir, which the owner makes (the worker: its picture
// folder) or leaves empty.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "engine/builder/job_conversion.h"
#include "engine/builder/typesetter.h"
#include "engine/core/json.h"
#include "engine/core/text.h"
#include "engine/equation/equation_converter.h"
#include "engine/job/job_fields.h"
#include "engine/job/job_options.h"
#include "engine/render/pictures.h"
#include "engine/render/tables.h"
#include "engine/render/text_runs.h"
#include "engine/result/result_converter.h"
#include "engine/result/result_types.h"
#include "engine/services/clients.h"
#include "engine/typing/breaks.h"
#include "engine/typing/wording.h"

namespace tovi::builder {

class DocumentBuilder : public JobFields, public JobConversion {
public:
    // The fields as given.
    DocumentBuilder(JobFields fields, Clients clients);
    // The fields of `options` with the engine's lite flag and output folder
    // as they are now, as the worker takes them.
    DocumentBuilder(const HwpJobOptions& options, Clients clients);
    DocumentBuilder(const DocumentBuilder&) = delete;
    DocumentBuilder& operator=(const DocumentBuilder&) = delete;

    // ---- the units and what they were given ---------------------------------
    JobFields& fields() { return *this; }
    const Clients& clients() const { return clients_; }
    eq::EquationConverter& equation() { return equation_; }
    result::ResultConverter& results() { return result_; }
    typing::Wording& wording() { return wording_; }
    typing::Breaks& breaks() { return breaks_; }
    Typesetter& typesetter() { return typesetter_; }
    render::TextRuns& text_runs() { return text_runs_; }
    render::Tables& tables() { return tables_; }
    render::Pictures& pictures() { return pictures_; }

    // ---- what the pipeline calls (JobConversion) -------------------------------
    result::Conversion convert(const JobArgs& args, int 시작, int 끝) override;
    Text convert_image(const JobArgs& args, int 시작, int 끝) override;
    void typeset(hwp::HwpObject& hwp, const Text& text, const JobArgs& args) override;
    // Text runs and pictures that failed and were skipped in this job so far;
    // a job that ends with some should tell the member so (a warning).
    int skipped_pieces() const override {
        return wording_.failures() + equation_.wording().failures() + pictures_.skipped();
    }

private:
    // Declared before the public references below, which bind to them.
    Clients clients_;
    eq::EquationConverter equation_;
    result::ResultConverter result_;
    typing::Wording wording_;
    typing::Breaks breaks_;
    // The typesetter and the renderer call each other; each holds references
    // to the others, bound here and used only once all are built.
    Typesetter typesetter_;
    render::TextRuns text_runs_;
    render::Tables tables_;
    render::Pictures pictures_;

public:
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

    // ---- breaks and endnotes (engine/typing/breaks.h) -------------------------
    void 엔터(hwp::HwpObject& hwp, const Text& ne, int se) { breaks_.엔터(hwp, ne, se); }
    void 미주(hwp::HwpObject& hwp, const Text& text) { breaks_.미주(hwp, text); }

    // ---- typesetter (engine/builder/typesetter.h) -----------------------------
    void main출력(hwp::HwpObject& hwp, const Text& text, const std::string& 단, int fontz, int se, int 수수, int 영수,
                  const Text& 종류, int co = 0) {
        typesetter_.main출력(hwp, text, 단, fontz, se, 수수, 영수, 종류, co);
    }

    // ---- text runs (engine/typing/wording.h, engine/render/text_runs.h) ------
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
};

}  // namespace tovi::builder
