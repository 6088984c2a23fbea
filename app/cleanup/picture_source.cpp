// Pictures to page images through Qt's image readers, and the preview page list.

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>
#include <opencv2/imgproc.hpp>

#include "app/cleanup/page_sources.h"
#include "platform/log/process_log.h"

namespace tovi::cleanup {

// Only the name is looked at, not the content: the part after the last dot decides, in either
// case, so "Scan.PDF" is a pdf and a name without a suffix is other.
FileKind file_kind(const std::string& name) {
    const QString suffix = QFileInfo(QString::fromStdString(name)).suffix().toLower();
    if (suffix == "pdf") return FileKind::pdf;
    static const QStringList pictures = {"png", "jpg", "jpeg", "gif", "bmp", "tiff"};
    if (!suffix.isEmpty() && pictures.contains(suffix)) return FileKind::picture;
    return FileKind::other;
}

// Gives the size load_picture() aims for under the same cap, without decoding when the reader can
// tell the size from the file.
cv::Size picture_size(const std::string& path, int max_long_side) {
    QImageReader reader(QString::fromStdString(path));
    // Orientation metadata is ignored here and in load_picture(), so both work with width and
    // height as stored.
    reader.setAutoTransform(false);
    QSize size = reader.size();
    if (!size.isValid()) {
        // A format whose reader gives no size without decoding.
        const QImage image = reader.read();
        if (image.isNull()) throw PageSourceError("그림을 읽을 수 없습니다: " + reader.errorString().toStdString());
        size = image.size();
    }
    // Counts three bytes per pixel in 64 bits, since 50000 x 50000 x 3 is 7.5 billion and would
    // overflow an int.
    if (static_cast<long long>(size.width()) * size.height() * 3 > kMaxPictureBytes)
        throw PageSourceError("그림이 너무 큽니다: " + std::to_string(size.width()) + "x" +
                              std::to_string(size.height()));
    return capped_size({size.width(), size.height()}, max_long_side);
}

cv::Mat load_picture(const std::string& path, int max_long_side) {
    const QString qpath = QString::fromStdString(path);
    QImageReader reader(qpath);
    reader.setAutoTransform(false);
    const QSize claimed = reader.size();
    // Tested before read(), so an oversized picture that declares its size is refused without
    // being decoded.
    if (claimed.isValid() && static_cast<long long>(claimed.width()) * claimed.height() * 3 > kMaxPictureBytes)
        throw PageSourceError("그림이 너무 큽니다: " + std::to_string(claimed.width()) + "x" +
                              std::to_string(claimed.height()));
    // A picture too long for the cap is decoded shrunk, so its full size never sits in memory.
    const cv::Size capped =
        claimed.isValid() ? capped_size({claimed.width(), claimed.height()}, max_long_side) : cv::Size();
    // The scaled size must be set before read() to have an effect. It is left unset when the cap
    // changes nothing.
    if (claimed.isValid() && capped != cv::Size(claimed.width(), claimed.height()))
        reader.setScaledSize(QSize(capped.width, capped.height));
    QImage image = reader.read();
    if (image.isNull()) throw PageSourceError("그림을 읽을 수 없습니다: " + reader.errorString().toStdString());
    // Tested again on the decoded image, because the reader may have given no size beforehand.
    if (static_cast<long long>(image.width()) * image.height() * 3 > kMaxPictureBytes)
        throw PageSourceError("그림이 너무 큽니다: " + std::to_string(image.width()) + "x" +
                              std::to_string(image.height()));

    QImage rgb(image.size(), QImage::Format_RGB888);
    // Painting over white blends half-transparent pixels with the paper; a plain conversion to
    // RGB888 would not do this.
    if (image.hasAlphaChannel()) {
        // Transparent parts of every kind of picture show the white paper.
        rgb.fill(Qt::white);
        QPainter painter(&rgb);
        painter.drawImage(0, 0, image.convertToFormat(QImage::Format_ARGB32));
        painter.end();
    } else {
        rgb = image.convertToFormat(QImage::Format_RGB888);
    }
    // One test covers both branches: a canvas that could not be allocated and a conversion that
    // failed.
    if (rgb.isNull()) throw PageSourceError("그림을 변환할 수 없습니다");
    // The view borrows rgb's pixels. QImage pads rows to 4 bytes, so a 5-pixel row takes 16 bytes,
    // not 15, and the step must be passed. cvtColor() then writes into memory of its own, which
    // lets the result outlive rgb.
    cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                 static_cast<size_t>(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(view, bgr, cv::COLOR_RGB2BGR);
    const cv::Size fitting = capped_size(bgr.size(), max_long_side);
    if (fitting != bgr.size()) {
        // A format that tells its size only by decoding.
        cv::Mat small;
        cv::resize(bgr, small, fitting, 0, 0, cv::INTER_AREA);
        return small;
    }
    return bgr;
}

// Numbers run on across files from 0: a three-page PDF followed by a picture gives 0, 1, 2 and 3.
// Files of other kinds take no number.
std::vector<std::pair<cv::Mat, int>> load_preview_pages(const std::vector<std::string>& paths) {
    std::vector<std::pair<cv::Mat, int>> pages;
    for (const auto& path : paths) {
        const FileKind kind = file_kind(path);
        if (kind == FileKind::other) continue;
        try {
            if (kind == FileKind::pdf) {
                PdfRenderOptions options;
                options.fixed_dpi = 150;
                render_pdf_pages(path, options, [&](cv::Mat page) {
                    // The number is read before the append, so it equals the page's index in the
                    // list.
                    const int number = static_cast<int>(pages.size());
                    pages.emplace_back(std::move(page), number);
                });
            } else {
                cv::Mat page = load_picture(path, kMaxLongSide);
                const int number = static_cast<int>(pages.size());
                pages.emplace_back(std::move(page), number);
            }
        } catch (const std::exception& e) {
            // A file that fails is logged and the rest still load. PDF pages delivered before the
            // failure stay in the list and keep their numbers.
            log::error("이미지 로드 오류 (" + path + "): " + e.what());
        }
    }
    return pages;
}

}  // namespace tovi::cleanup
