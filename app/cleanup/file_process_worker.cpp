/*
 * Drives a list of files through page cleaning into output PDFs. run() takes the files in list
 * order and gives each to process_file(), which receives page images through the callback of
 * convert_to_images(), applies the steps and appends the encoded result to an Output. Three kinds
 * of failure travel as exceptions: StepFailed restarts the file inside process_file(),
 * OutputFailed ends the file loop, and other exceptions mark one file as failed. page_count_
 * carries the page numbering from file to file, so the order of the list decides which preview
 * settings a page gets. Names are given only after the loop, by the two save methods.
 */
#include "app/cleanup/file_process_worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>
#include <optional>
#include <set>

#include "app/cleanup/output_file.h"
#include "app/cleanup/page_ops.h"
#include "app/cleanup/page_sources.h"
#include "app/cleanup/pdf_stream.h"
#include "app/cleanup/text.h"
#include "platform/error/error.h"
#include "platform/log/process_log.h"

namespace tovi::cleanup {

namespace {

std::string s(const QString& text) { return text.toStdString(); }

}  // namespace

FileProcessWorker::FileProcessWorker(QList<QPair<QString, QString>> file_list, QMap<int, bool> checkbox_values,
                                     WorkerContext context, QObject* parent)
    : QThread(parent),
      file_list_(std::move(file_list)),
      checkbox_values_(std::move(checkbox_values)),
      context_(std::move(context)) {
    // Without a utility folder output_dir_ stays empty; the constructor does not fail, and run()
    // reports the missing folder through error().
    if (!context_.utility_folder.isEmpty())
        output_dir_ = QDir::cleanPath(QDir(context_.utility_folder).filePath(QStringLiteral("토비토비유틸")));
    if (!context_.clock) context_.clock = [] { return QDateTime::currentDateTime(); };
    if (!context_.detect) {
        // The lambda keeps its own copy of the settings, so it does not depend on where context_
        // lives.
        const VisionSettings vision = context_.vision;
        context_.detect = [vision](const cv::Mat& page) { return detect_handwriting_blocks_vision_api(page, vision); };
    }
}

// Joins the removal words in the order the steps run: three files with options 24 and 25 give
// "통합_3개_빨강제거+음영제거_" and the time. The clock is read on each call, so two calls can give different
// names; run() asks for the name when it saves, not when it starts.
QString FileProcessWorker::generate_merged_filename() const {
    QStringList words;
    if (option(25)) words << QStringLiteral("빨강제거");
    if (option(24)) words << QStringLiteral("음영제거");
    if (option(26)) words << QStringLiteral("손글씨제거");
    const QString options = words.isEmpty() ? QStringLiteral("원본") : words.join('+');
    return QStringLiteral("통합_") + QString::number(file_list_.size()) + QStringLiteral("개_") + options + "_" +
           context_.clock().toString(QStringLiteral("yyyyMMdd_HHmmss")) + ".pdf";
}

// An output PDF on its way: written page by page into a partial file of its
// own in the output folder, published at the end under the first free name.
class FileProcessWorker::Output {
public:
    Output(const QString& folder, QString file_name)
        : file_name_(std::move(file_name)), folder_(folder), file_(folder) {
        // The stream is given the descriptor of file_, so file_ must be built first. Members are
        // destroyed in reverse order, so pdf_ goes before the file it writes to.
        pdf_.emplace(file_.fd());
    }
    JpegPdfStream& pdf() { return *pdf_; }
    const QString& file_name() const { return file_name_; }
    // A merged output is created under the name of the first file that yields a page, so it is
    // renamed before it is published.
    void set_file_name(QString name) { file_name_ = std::move(name); }
    // The path before any " (2)" is added, used to report an output that could not be saved.
    QString planned_path() const { return QDir(folder_).filePath(file_name_); }

    // Completes the PDF and gives it the first free name of "stem.pdf",
    // "stem (2).pdf" …; returns its path.
    QString publish() {
        pdf_->finish();
        return file_.publish(file_name_);
    }

private:
    QString file_name_;
    QString folder_;
    OutputFile file_;
    std::optional<JpegPdfStream> pdf_;
};

namespace {

// The name of a file's own output PDF.
QString separate_name(const QString& file_name) {
    // Only the last suffix is cut: "a.b.jpg" becomes "처리완료_a.b.pdf". Two files that differ only in
    // suffix share this name, and publishing numbers the second one.
    return QStringLiteral("처리완료_") + QFileInfo(file_name).completeBaseName() + ".pdf";
}

// A write to an output that failed (a full disk): it ends the run.
struct OutputFailed : Error {
    // A type of its own lets run() tell a failing output from a failing input; its handlers stand
    // before the general ones, which would otherwise treat it as one bad file.
    explicit OutputFailed(const std::string& text) : Error(ErrorKind::file_system, text) {}
};

}  // namespace

void FileProcessWorker::run() {
    const int n = static_cast<int>(file_list_.size());
    try {
        QStringList ticked;
        for (int k : {24, 25, 26, 27}) ticked << QString::number(k) + "=" + (option(k) ? "예" : "아니오");
        log::info("파일 처리 시작: " + std::to_string(n) + "개 파일, 옵션: " + s(ticked.join(", ")));

        // The folder is made before the first file, so a run never cleans pages it cannot write.
        if (context_.utility_folder.trimmed().isEmpty()) throw std::runtime_error("유틸 폴더가 설정되지 않았습니다");
        if (!QDir().mkpath(output_dir_) || !QFileInfo(output_dir_).isDir())
            throw std::runtime_error("출력 폴더를 만들 수 없습니다: " + s(output_dir_));
        // Done before this run opens any partial file of its own.
        remove_stale_outputs(output_dir_);

        // Merged: one output for every file; otherwise one a file, published at the end in list order.
        std::unique_ptr<Output> merged;
        // Finished outputs wait here unnamed until the loop is over, so a stop seen before a later
        // file discards them all when the vector is destroyed.
        std::vector<std::unique_ptr<Output>> separate;
        QStringList failed;
        QStringList unsaved;
        page_count_ = 0;
        for (int i = 0; i < n; ++i) {
            const QString& name = file_list_[i].first;
            const QString& path = file_list_[i].second;
            // Checked only here, so a stop during the last file does not prevent that run from
            // saving its output.
            if (!is_running_.load()) {
                emit finished(false, QStringLiteral("작업이 중단되었습니다."));
                return;
            }
            // Counts the file about to start: with three files the values are 33, 66 and 100, and
            // 100 is shown while the last one is still being processed.
            const int percent = static_cast<int>((i + 1) / static_cast<double>(n) * 100);
            emit progress(percent, name + QStringLiteral(" 처리 중..."));
            // process_file() returns early for an unsupported type without setting this; the reset
            // keeps the previous file's pages from being added to page_count_ twice.
            last_produced_ = 0;
            std::unique_ptr<Output> own;
            // A reference to the pointer, because process_file() creates the output itself: in
            // merged mode the files share one, otherwise each iteration starts with an empty one.
            std::unique_ptr<Output>& out = option(27) ? merged : own;
            try {
                if (process_file(path, name, out) == 0)
                    failed << name;
                else if (!option(27))
                    separate.push_back(std::move(own));
            } catch (const OutputFailed& e) {
                log::error(std::string(option(27) ? "통합 PDF 저장 오류: " : "PDF 저장 오류: ") + e.what());
                unsaved << QDir(output_dir_).filePath(option(27) ? generate_merged_filename() : separate_name(name));
                // The broken merged PDF is dropped so that it is not published below. In separate
                // mode the outputs finished earlier are still saved after the loop.
                if (option(27)) merged.reset();
                break;
            } catch (const std::exception& e) {
                log::error("파일 처리 오류 (" + s(name) + "): " + e.what());
                emit progress(percent, QStringLiteral("❌ ") + name + QStringLiteral(" 처리 실패: ") +
                                           QString::fromStdString(e.what()));
                failed << name;
            }
            page_count_ += last_produced_;
        }

        // merged is still null when no file yielded a page, and then there is nothing to save.
        if (merged) unsaved << save_images_to_pdf(*merged, generate_merged_filename());
        // The separate outputs belong to files before the one that ended the loop, so putting
        // their paths first keeps list order.
        unsaved = save_images_separately(separate) + unsaved;
        // One unsaved output is enough to end the run with error() instead of finished().
        if (!unsaved.isEmpty()) throw std::runtime_error("PDF 저장 실패: " + s(unsaved.join(", ")));

        const int failures = static_cast<int>(failed.size());
        const int successes = n - failures;
        QStringList lines;
        // Names at most five files: seven failures give five names and "... 외 2개".
        auto failed_names = [&] {
            lines << QString() << QStringLiteral("실패한 파일:");
            for (int k = 0; k < failures && k < 5; ++k) lines << QStringLiteral("- ") + failed[k];
            if (failures > 5) lines << QStringLiteral("... 외 ") + QString::number(failures - 5) + QStringLiteral("개");
        };
        if (failures == 0) {
            lines << QStringLiteral("총 ") + QString::number(n) + QStringLiteral("개 파일 처리 완료")
                  << QStringLiteral("저장 위치: ") + QDir::toNativeSeparators(output_dir_);
        } else if (successes > 0) {
            lines << QStringLiteral("총 ") + QString::number(n) + QStringLiteral("개 중 ") +
                         QString::number(successes) + QStringLiteral("개 파일 처리 완료")
                  << QStringLiteral("실패: ") + QString::number(failures) + QStringLiteral("개")
                  << QStringLiteral("저장 위치: ") + QDir::toNativeSeparators(output_dir_);
            failed_names();
        } else {
            lines << QStringLiteral("모든 파일 처리 실패 (") + QString::number(failures) + QStringLiteral("개)");
            failed_names();
        }
        lines << warnings_;
        // A run in which every file was written still counts as unsuccessful if a step or a
        // detection left a warning.
        emit finished(failures == 0 && warnings_.isEmpty(), lines.join('\n'));
    } catch (const std::exception& e) {
        const std::string text = std::string("파일 처리 중 오류 발생: ") + e.what();
        log::error(text);
        emit error(QString::fromStdString(text));
    }
}

int FileProcessWorker::process_file(const QString& file_path, const QString& file_name, std::unique_ptr<Output>& out) {
    const FileKind kind = file_kind(s(file_name));
    if (kind == FileKind::other) {
        log::warning("지원하지 않는 파일 형식: " + s(file_name));
        return 0;
    }
    file_first_page_ = page_count_;
    // Remembers where this file's pages begin in a merged PDF that already exists. No mark means
    // that any output found later was created by this file.
    const std::optional<JpegPdfStream::Mark> start = out ? std::optional(out->pdf().mark()) : std::nullopt;
    // clean_handwriting() adds warnings while pages go by. Each new attempt goes back to this
    // copy, or the same page would be reported twice.
    const QStringList warnings_before = warnings_;
    QStringList step_failures;
    std::set<Step> left_out;
    // Cuts the file's pages off the output again.
    auto take_back = [&] {
        if (!out) return;
        if (start)
            out->pdf().rewind(*start);
        else
            out.reset();
    };

    // Each pass converts the file from its first page. A restart adds the failed step to left_out
    // and a step listed there is not called again, so there are at most three restarts.
    for (;;) {
        int produced = 0;
        if (option(25) && !left_out.count(Step::red) && red_config_)
            log::info("빨강 제거 자동 처리 (페이지별 설정): " +
                      std::to_string(red_config_->page_black_threshes.size()) + "개 페이지 설정");
        if (option(24) && !left_out.count(Step::shading) && shading_config_)
            log::info("음영 제거 자동 처리 (페이지별 설정): " +
                      std::to_string(shading_config_->page_intensities.size()) + "개 페이지 설정");
        try {
            convert_to_images(file_path, file_name, kind == FileKind::pdf, [&](cv::Mat image) {
                // Numbers run on across files: after earlier files with 3 pages in total, the
                // second page of this file is number 4. produced starts at 0 in each pass, so a
                // restart gives the pages the same numbers.
                const int number = page_count_ + produced++;
                std::vector<Page> window;
                // Turning comes first, so the later steps and the scaling of stored blocks work
                // with the height and width of the turned page.
                const auto angle = rotation_angles_.find(number);
                if (angle != rotation_angles_.end() && angle->second != 0)
                    window.push_back({rotate_page_image(image, angle->second), number});
                else
                    window.push_back({std::move(image), number});
                // After a turn this frees the unturned picture before the steps run; after the
                // move it has no effect.
                image.release();
                if (option(25) && !left_out.count(Step::red)) show_red_removal_dialog(window, file_name);
                if (option(24) && !left_out.count(Step::shading)) show_shading_removal_dialog(window, file_name);
                if (option(26) && !left_out.count(Step::handwriting))
                    show_handwriting_removal_dialog(window, file_name);
                for (Page& page : window) {
                    // Encoding stays outside the inner try, so a failure here counts against this
                    // file and not against the output.
                    const EncodedPage encoded = encode_page(page.image);
                    page.image.release();
                    try {
                        // Created with the first encoded page, so a file that yields none leaves
                        // no empty PDF. Opening the partial file can throw PdfWriteError too,
                        // which is why it is inside the try.
                        if (!out)
                            out = std::make_unique<Output>(
                                output_dir_,
                                QStringLiteral("처리완료_") + QFileInfo(file_name).completeBaseName() + ".pdf");
                        out->pdf().add_page(encoded);
                    } catch (const PdfWriteError& e) {
                        throw OutputFailed(e.what());
                    }
                }
            });
        } catch (const StepFailed& failed) {
            // The file starts again without the step, as if it had never run.
            take_back();
            static const std::map<Step, QString> kWarnings = {{Step::red, QStringLiteral("빨강 제거")},
                                                              {Step::shading, QStringLiteral("음영 제거")},
                                                              {Step::handwriting, QStringLiteral("손글씨 제거")}};
            left_out.insert(failed.step);
            step_failures << QStringLiteral("경고: ") + file_name + " " + kWarnings.at(failed.step) +
                                 QStringLiteral(" 실패");
            warnings_ = warnings_before + step_failures;
            continue;
        } catch (const OutputFailed&) {
            // The output is not cut back here, since run() discards it as a whole.
            last_produced_ = produced;
            throw;
        } catch (...) {
            last_produced_ = produced;
            // The file is going to be listed as failed, so its pages leave the output and its
            // warnings are dropped.
            take_back();
            warnings_ = warnings_before;
            throw;
        }
        last_produced_ = produced;
        if (produced == 0) warnings_ = warnings_before;
        return produced;
    }
}

void FileProcessWorker::convert_to_images(const QString& file_path, const QString& file_name, bool is_pdf,
                                          const std::function<void(cv::Mat page)>& on_page) {
    if (is_pdf) {
        PdfRenderOptions options;
        options.on_empty_box = [&](int page) {
            log::warning("페이지 크기 오류: " + s(file_name) + " " + std::to_string(page));
        };
        render_pdf_pages(s(file_path), options, on_page);
        return;
    }
    cv::Mat page;
    try {
        // A picture that cannot be loaded is logged and on_page is not called; process_file() then
        // returns 0 and the file counts as failed.
        page = load_picture(s(file_path));
    } catch (const std::exception& e) {
        log::error("이미지 로드 실패 (" + s(file_path) + "): " + e.what());
        return;
    }
    // Called outside the try, so an exception from a cleaning step or the output reaches
    // process_file() instead of being logged as a load error.
    on_page(std::move(page));
}

void FileProcessWorker::threshold_step(std::vector<Page>& pages, const ThresholdStep& step,
                                       const std::map<int, int>* entries, int record_default, Step which) {
    try {
        for (auto& page : pages) {
            int value = step.fallback;
            // With a record holding 120 for page 4 and a default of 90, page 4 gets 120 and page 5
            // gets 90. A null entries means no record at all, and the step's fallback is used.
            if (entries) {
                const auto it = entries->find(page.number);
                value = it != entries->end() ? it->second : record_default;
            }
            page.image = step.apply(page.image, value);
        }
    } catch (const std::exception& e) {
        log::error(step.error_log + e.what());
        // Pages already changed need no undoing, because process_file() discards the pass and
        // renders the file again.
        throw StepFailed{which};
    }
}

void FileProcessWorker::show_red_removal_dialog(std::vector<Page>& pages, const QString&) {
    static const ThresholdStep step{
        "빨강 제거 자동 처리 (페이지별 설정): ", "빨강 제거 처리 오류: ", QStringLiteral("빨강 제거"), 90,
        [](const cv::Mat& page, int t) { return process_remove_red_ink(page, t); }};
    // The 0 passed without a record is not used: entries is null in exactly that case.
    threshold_step(pages, step, red_config_ ? &red_config_->page_black_threshes : nullptr,
                   red_config_ ? red_config_->default_black_thresh : 0, Step::red);
}

void FileProcessWorker::show_shading_removal_dialog(std::vector<Page>& pages, const QString&) {
    static const ThresholdStep step{"음영 제거 자동 처리 (페이지별 설정): ", "음영 제거 처리 오류: ",
                                    QStringLiteral("음영 제거"), 210, process_remove_background_shading};
    threshold_step(pages, step, shading_config_ ? &shading_config_->page_intensities : nullptr,
                   shading_config_ ? shading_config_->default_intensity : 0, Step::shading);
}

void FileProcessWorker::show_handwriting_removal_dialog(std::vector<Page>& pages, const QString&) {
    try {
        // An exception here drops the step for the whole file, while a detection that reports
        // failure by its status only leaves that page as it is, with a warning.
        for (auto& page : pages) page.image = clean_handwriting(page);
    } catch (const std::exception& e) {
        log::error(std::string("손글씨 제거 처리 오류: ") + e.what());
        throw StepFailed{Step::handwriting};
    }
}

// Four cases: stored blocks with a choice remove exactly the chosen ids; stored blocks alone go by
// the confidence threshold; a choice without blocks removes nothing and warns; with neither, the
// page is detected afresh.
cv::Mat FileProcessWorker::clean_handwriting(const Page& page) {
    static const HandwritingConfig kNone;
    const HandwritingConfig& config = handwriting_config_ ? *handwriting_config_ : kNone;
    const int p = page.number;
    const auto threshold_it = config.page_confidence_thresholds.find(p);
    const double t = threshold_it != config.page_confidence_thresholds.end()
                         ? threshold_it->second
                         : (handwriting_config_ ? config.default_confidence_threshold : 0.7);
    // An empty stored choice is treated like no choice, so the confidence rule then decides.
    const auto selection_it = config.removal_states.find(p);
    const std::set<int> selection =
        selection_it != config.removal_states.end() ? selection_it->second : std::set<int>{};
    const auto stored_it = config.detected_blocks_cache.find(p);
    const QString detection_warning =
        QStringLiteral("경고: 손글씨 감지 실패 ") + QString::number(p + 1) + QStringLiteral("쪽");

    // Brings stored blocks from preview size to the size of this page; call it only when stored_it
    // points to an entry. From a 1000 x 700 preview to a 2000 x 1400 page, x = 50 becomes 100.
    // Without a recorded size the blocks stay as they are, and a size of 0 gives a scale of 1.
    auto scaled = [&]() {
        std::vector<TextBlock> blocks = stored_it->second;
        const auto size_it = config.page_image_sizes.find(p);
        if (size_it == config.page_image_sizes.end()) return blocks;
        const int hc = size_it->second.first;
        const int wc = size_it->second.second;
        const double sy = hc > 0 ? static_cast<double>(page.image.rows) / hc : 1.0;
        const double sx = wc > 0 ? static_cast<double>(page.image.cols) / wc : 1.0;
        for (auto& b : blocks) {
            // The casts cut off the fraction, so a very small block can shrink to 0, which the
            // removal skips with a warning.
            b.x = static_cast<int>(b.x * sx);
            b.y = static_cast<int>(b.y * sy);
            b.w = static_cast<int>(b.w * sx);
            b.h = static_cast<int>(b.h * sy);
        }
        log::info("페이지 " + std::to_string(p) + ": 좌표 스케일링 (" + std::to_string(hc) + "x" + std::to_string(wc) +
                  " → " + std::to_string(page.image.rows) + "x" + std::to_string(page.image.cols) +
                  ", scale: " + fixed(sy, 2) + "x" + fixed(sx, 2) + ")");
        return blocks;
    };
    auto remove_candidates = [&](const std::vector<TextBlock>& blocks) {
        // The comparison is strict: at a threshold of 0.7, a block with confidence 0.65 goes and
        // one with exactly 0.7 stays.
        const std::set<int> candidates = removal_candidates(blocks, t);
        return candidates.empty() ? page.image : _apply_handwriting_removal(page.image, blocks, candidates);
    };

    // An entry with an empty block list counts as stored too: the page is not detected again and
    // nothing is removed by threshold.
    const bool stored = stored_it != config.detected_blocks_cache.end();
    if (stored && !selection.empty()) return _apply_handwriting_removal(page.image, scaled(), selection);
    if (stored) return remove_candidates(scaled());
    if (!selection.empty()) {
        // A fresh detection numbers its blocks anew: the stored choice cannot be matched to it.
        log::warning("페이지 " + std::to_string(p) + ": 선택한 블록의 좌표가 없어 손글씨를 제거하지 않습니다");
        warnings_ << detection_warning;
        return page.image;
    }
    const Detection found = context_.detect(page.image);
    if (found.status == DetectionStatus::failed) {
        warnings_ << detection_warning;
        return page.image;
    }
    // These blocks were found on this very image, so they need no scaling.
    return remove_candidates(found.blocks);
}

QStringList FileProcessWorker::save_images_to_pdf(Output& merged, const QString& output_filename) {
    merged.set_file_name(output_filename);
    try {
        const QString path = merged.publish();
        log::info("통합 PDF 저장 완료 (방향별 A4 크기 조정): " + s(path));
        return {};
    } catch (const std::exception& e) {
        log::error(std::string("통합 PDF 저장 오류: ") + e.what());
        return {merged.planned_path()};
    }
}

QStringList FileProcessWorker::save_images_separately(std::vector<std::unique_ptr<Output>>& outputs) {
    QStringList unsaved;
    // A failed output is noted and the rest are still published; each is released at once, which
    // drops the partial file of one that failed.
    for (auto& out : outputs) {
        try {
            const QString path = out->publish();
            log::info("개별 PDF 저장 완료: " + s(path));
        } catch (const std::exception& e) {
            log::error(std::string("PDF 저장 오류: ") + e.what());
            unsaved << out->planned_path();
        }
        out.reset();
    }
    return unsaved;
}

}  // namespace tovi::cleanup
