#include "app/cleanup/file_process_worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>

#include "app/cleanup/output_file.h"
#include "app/cleanup/page_ops.h"
#include "app/cleanup/page_sources.h"
#include "app/cleanup/text.h"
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
    if (!context_.utility_folder.isEmpty())
        output_dir_ = QDir::cleanPath(QDir(context_.utility_folder).filePath(QStringLiteral("토비토비유틸")));
    if (!context_.clock) context_.clock = [] { return QDateTime::currentDateTime(); };
    if (!context_.detect) {
        const VisionSettings vision = context_.vision;
        context_.detect = [vision](const cv::Mat& page) { return detect_handwriting_blocks_vision_api(page, vision); };
    }
}

QString FileProcessWorker::generate_merged_filename() const {
    QStringList words;
    if (option(25)) words << QStringLiteral("빨강제거");
    if (option(24)) words << QStringLiteral("음영제거");
    if (option(26)) words << QStringLiteral("손글씨제거");
    const QString options = words.isEmpty() ? QStringLiteral("원본") : words.join('+');
    return QStringLiteral("통합_") + QString::number(file_list_.size()) + QStringLiteral("개_") + options + "_" +
           context_.clock().toString(QStringLiteral("yyyyMMdd_HHmmss")) + ".pdf";
}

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
        remove_stale_outputs(output_dir_);

        std::vector<FileResult> results;
        QStringList failed;
        page_count_ = 0;
        for (int i = 0; i < n; ++i) {
            const QString& name = file_list_[i].first;
            const QString& path = file_list_[i].second;
            if (!is_running_.load()) {
                emit finished(false, QStringLiteral("작업이 중단되었습니다."));
                return;
            }
            const int percent = static_cast<int>((i + 1) / static_cast<double>(n) * 100);
            emit progress(percent, name + QStringLiteral(" 처리 중..."));
            last_produced_ = 0;
            try {
                std::vector<EncodedPage> pages = process_file(path, name);
                if (pages.empty())
                    failed << name;
                else
                    results.push_back({name, std::move(pages)});
            } catch (const std::exception& e) {
                log::error("파일 처리 오류 (" + s(name) + "): " + e.what());
                emit progress(percent, QStringLiteral("❌ ") + name + QStringLiteral(" 처리 실패: ") +
                                           QString::fromStdString(e.what()));
                failed << name;
            }
            page_count_ += last_produced_;
        }

        QStringList unsaved;
        if (!results.empty()) {
            if (option(27))
                unsaved = save_images_to_pdf(results, generate_merged_filename());
            else
                unsaved = save_images_separately(results);
        }
        if (!unsaved.isEmpty()) throw std::runtime_error("PDF 저장 실패: " + s(unsaved.join(", ")));

        const int failures = static_cast<int>(failed.size());
        const int successes = n - failures;
        QStringList lines;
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
        emit finished(failures == 0 && warnings_.isEmpty(), lines.join('\n'));
    } catch (const std::exception& e) {
        const std::string text = std::string("파일 처리 중 오류 발생: ") + e.what();
        log::error(text);
        emit error(QString::fromStdString(text));
    }
}

std::vector<EncodedPage> FileProcessWorker::process_file(const QString& file_path, const QString& file_name) {
    const FileKind kind = file_kind(s(file_name));
    if (kind == FileKind::other) {
        log::warning("지원하지 않는 파일 형식: " + s(file_name));
        return {};
    }
    std::vector<cv::Mat> images;
    try {
        convert_to_images(file_path, file_name, kind == FileKind::pdf, images);
    } catch (...) {
        last_produced_ = static_cast<int>(images.size());
        throw;
    }
    last_produced_ = static_cast<int>(images.size());
    if (images.empty()) return {};

    std::vector<Page> pages;
    pages.reserve(images.size());
    for (size_t k = 0; k < images.size(); ++k) {
        const int number = page_count_ + static_cast<int>(k);
        const auto angle = rotation_angles_.find(number);
        if (angle != rotation_angles_.end() && angle->second != 0)
            pages.push_back({rotate_page_image(images[k], angle->second), number});
        else
            pages.push_back({std::move(images[k]), number});
        images[k].release();
    }
    if (option(25)) show_red_removal_dialog(pages, file_name);
    if (option(24)) show_shading_removal_dialog(pages, file_name);
    if (option(26)) show_handwriting_removal_dialog(pages, file_name);

    // Between files only the encoded pages are kept.
    std::vector<EncodedPage> encoded;
    encoded.reserve(pages.size());
    for (auto& page : pages) {
        encoded.push_back(encode_page(page.image));
        page.image.release();
    }
    return encoded;
}

void FileProcessWorker::convert_to_images(const QString& file_path, const QString& file_name, bool is_pdf,
                                          std::vector<cv::Mat>& pages) {
    if (is_pdf) {
        PdfRenderOptions options;
        options.on_empty_box = [&](int page) {
            log::warning("페이지 크기 오류: " + s(file_name) + " " + std::to_string(page));
        };
        render_pdf_pages(s(file_path), options, [&](cv::Mat page) { pages.push_back(std::move(page)); });
        return;
    }
    try {
        pages.push_back(load_picture(s(file_path)));
    } catch (const std::exception& e) {
        log::error("이미지 로드 실패 (" + s(file_path) + "): " + e.what());
    }
}

void FileProcessWorker::threshold_step(std::vector<Page>& pages, const QString& file_name, const ThresholdStep& step,
                                       const std::map<int, int>* entries, int record_default) {
    try {
        if (entries) log::info(step.settings_log + std::to_string(entries->size()) + "개 페이지 설정");
        std::vector<Page> out;
        out.reserve(pages.size());
        for (const auto& page : pages) {
            int value = step.fallback;
            if (entries) {
                const auto it = entries->find(page.number);
                value = it != entries->end() ? it->second : record_default;
            }
            out.push_back({step.apply(page.image, value), page.number});
        }
        pages = std::move(out);
    } catch (const std::exception& e) {
        log::error(step.error_log + e.what());
        warnings_ << QStringLiteral("경고: ") + file_name + " " + step.warning + QStringLiteral(" 실패");
    }
}

void FileProcessWorker::show_red_removal_dialog(std::vector<Page>& pages, const QString& file_name) {
    static const ThresholdStep step{
        "빨강 제거 자동 처리 (페이지별 설정): ", "빨강 제거 처리 오류: ", QStringLiteral("빨강 제거"), 90,
        [](const cv::Mat& page, int t) { return process_remove_red_ink(page, t); }};
    threshold_step(pages, file_name, step, red_config_ ? &red_config_->page_black_threshes : nullptr,
                   red_config_ ? red_config_->default_black_thresh : 0);
}

void FileProcessWorker::show_shading_removal_dialog(std::vector<Page>& pages, const QString& file_name) {
    static const ThresholdStep step{"음영 제거 자동 처리 (페이지별 설정): ", "음영 제거 처리 오류: ",
                                    QStringLiteral("음영 제거"), 210, process_remove_background_shading};
    threshold_step(pages, file_name, step, shading_config_ ? &shading_config_->page_intensities : nullptr,
                   shading_config_ ? shading_config_->default_intensity : 0);
}

void FileProcessWorker::show_handwriting_removal_dialog(std::vector<Page>& pages, const QString& file_name) {
    const int warnings_before = static_cast<int>(warnings_.size());
    try {
        std::vector<Page> out;
        out.reserve(pages.size());
        for (const auto& page : pages) out.push_back({clean_handwriting(page), page.number});
        pages = std::move(out);
    } catch (const std::exception& e) {
        log::error(std::string("손글씨 제거 처리 오류: ") + e.what());
        // The pages go on as they were, so their detection notes no longer apply.
        while (warnings_.size() > warnings_before) warnings_.removeLast();
        warnings_ << QStringLiteral("경고: ") + file_name + QStringLiteral(" 손글씨 제거 실패");
    }
}

cv::Mat FileProcessWorker::clean_handwriting(const Page& page) {
    static const HandwritingConfig kNone;
    const HandwritingConfig& config = handwriting_config_ ? *handwriting_config_ : kNone;
    const int p = page.number;
    const auto threshold_it = config.page_confidence_thresholds.find(p);
    const double t = threshold_it != config.page_confidence_thresholds.end()
                         ? threshold_it->second
                         : (handwriting_config_ ? config.default_confidence_threshold : 0.7);
    const auto selection_it = config.removal_states.find(p);
    const std::set<int> selection =
        selection_it != config.removal_states.end() ? selection_it->second : std::set<int>{};
    const auto stored_it = config.detected_blocks_cache.find(p);
    const QString detection_warning =
        QStringLiteral("경고: 손글씨 감지 실패 ") + QString::number(p + 1) + QStringLiteral("쪽");

    auto scaled = [&]() {
        std::vector<TextBlock> blocks = stored_it->second;
        const auto size_it = config.page_image_sizes.find(p);
        if (size_it == config.page_image_sizes.end()) return blocks;
        const int hc = size_it->second.first;
        const int wc = size_it->second.second;
        const double sy = hc > 0 ? static_cast<double>(page.image.rows) / hc : 1.0;
        const double sx = wc > 0 ? static_cast<double>(page.image.cols) / wc : 1.0;
        for (auto& b : blocks) {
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
        const std::set<int> candidates = removal_candidates(blocks, t);
        return candidates.empty() ? page.image : _apply_handwriting_removal(page.image, blocks, candidates);
    };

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
    return remove_candidates(found.blocks);
}

QString FileProcessWorker::write_new_file(const QString& file_name, const std::vector<const EncodedPage*>& pages) {
    OutputFile out(output_dir_);
    write_pdf(out.fd(), pages);
    return out.publish(file_name);
}

QStringList FileProcessWorker::save_images_to_pdf(const std::vector<FileResult>& results,
                                                  const QString& output_filename) {
    std::vector<const EncodedPage*> pages;
    for (const auto& r : results)
        for (const auto& page : r.pages) pages.push_back(&page);
    try {
        const QString path = write_new_file(output_filename, pages);
        log::info("통합 PDF 저장 완료 (방향별 A4 크기 조정): " + s(path));
        return {};
    } catch (const std::exception& e) {
        log::error(std::string("통합 PDF 저장 오류: ") + e.what());
        return {QDir(output_dir_).filePath(output_filename)};
    }
}

QStringList FileProcessWorker::save_images_separately(const std::vector<FileResult>& results) {
    QStringList unsaved;
    for (const auto& r : results) {
        const QString name = QStringLiteral("처리완료_") + QFileInfo(r.file_name).completeBaseName() + ".pdf";
        std::vector<const EncodedPage*> pages;
        for (const auto& page : r.pages) pages.push_back(&page);
        try {
            const QString path = write_new_file(name, pages);
            log::info("개별 PDF 저장 완료: " + s(path));
        } catch (const std::exception& e) {
            log::error(std::string("PDF 저장 오류: ") + e.what());
            unsaved << QDir(output_dir_).filePath(name);
        }
    }
    return unsaved;
}

}  // namespace tovi::cleanup
