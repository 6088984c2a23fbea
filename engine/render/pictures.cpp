// Pictures: the link read, the picture cut from the member's PDF or
// downloaded from the image host, and inserted at the caret.
#include "engine/render/pictures.h"

#include <filesystem>

#include "engine/render/markup_text.h"
#include "engine/render/pdf_page.h"
#include "engine/render/picture_file.h"
#include "engine/render/picture_link.h"
#include "engine/services/files.h"
#include "engine/services/image_host.h"
#include "platform/hwp/hwp_object.h"
#include "platform/log/process_log.h"

namespace tovi::render {
namespace {

std::string in_dir(const std::string& dir, const std::string& name) {
    return (std::filesystem::path(dir) / name).string();
}

}  // namespace

// Only a DownloadError moves on to the page address; a picture that fails to re-encode throws out
// of the function instead. 이미지 passes one path for both files, so the re-encoding or the cut then
// overwrites the download in place.
bool Pictures::이미지_do(const std::string& ur, const std::string& url, const std::string& temp_image_path,
                         const std::string& temp_cropped_image_path, const CropBox& area) const {
    if (!clients_.images) {
        log::error("이미지 다운로드 최종 실패");
        return false;
    }
    const ImageHost& host = *clients_.images;
    try {
        host.download(ur, temp_image_path);
        reencode_picture(temp_image_path, temp_cropped_image_path);
        return true;
    } catch (const DownloadError& e) {
        log::error("이미지 다운로드 오류 (" + host.client_name() + ", ur): " + e.what());
    }
    try {
        host.download(url, temp_image_path);
    } catch (const DownloadError& e) {
        log::error("이미지 다운로드 오류 (" + host.client_name() + ", url fallback): " + e.what());
        log::error("이미지 다운로드 최종 실패");
        return false;
    }
    // The box already counts in pixels of the page picture, so it is used unscaled here, unlike in
    // local_cut.
    cut_picture(temp_image_path, temp_cropped_image_path, area);
    return true;
}

// Needs a 경로 that is set, which 이미지 checks before the call. Pages count from 1 in the link and
// from 0 in the renderer, so page "3" is rendered as index 2.
void Pictures::local_cut(const PictureLink& link, int n, const std::string& picture_file) const {
    const int page = typeset::whole_number(u32(link.page), "쪽 번호");
    const std::string rendering = in_dir(f_.temp_dir, std::to_string(n) + ".png");
    render_page_as_uploaded(*f_.경로, page - 1, f_.이해d, rendering);
    // The box is scaled to the rendering's resolution first: with 이해d at 500, twice the 250 dpi of
    // the OCR picture, a left edge of 100 becomes 200.
    cut_picture(rendering, picture_file, scale_box(link.area, f_.이해d));
    remove_file_if_exists(rendering);
}

void Pictures::이미지(hwp::HwpObject& hwp, const Text& ur1, const Text& imww) {
    try {
        const PictureLink link = read_picture_link(ur1, clients_.web->settings().picture_prefix);
        const int n = std::uniform_int_distribution<int>(1, 1000)(numbers_);
        // The number goes in front of the link's file name: 57 and "a.jpg" give "57a.jpg", while
        // local_cut renders the page to "57.png".
        const std::string picture_file = in_dir(f_.temp_dir, std::to_string(n) + link.file_name);
        bool obtained = false;
        if (!f_.이해) {
            try {
                obtained = 이미지_do(link.ur, link.url, picture_file, picture_file, link.area);
            } catch (const std::exception& e) {
                log::error(std::string("이미지 처리 중 오류 발생1: ") + e.what());
            }
        } else {
            try {
                if (f_.경로 && !f_.경로->empty()) {
                    local_cut(link, n, picture_file);
                    obtained = true;
                } else {
                    obtained = 이미지_do(link.ur, link.url, picture_file, picture_file, link.area);
                }
            } catch (const std::exception& e) {
                log::error(std::string("이미지 처리 중 오류 발생2: ") + e.what());
                // An exception from the local cut ends up here, so the image host is the second
                // source. This call sits in a handler, so what it throws goes to the outer catch,
                // which logs it and counts the picture as skipped.
                obtained = 이미지_do(link.ur, link.url, picture_file, picture_file, link.area);
            }
        }
        if (!obtained) {
            // Nothing usable arrived: the file is missing or holds an error page.
            log::error("이미지를 넣지 않았습니다: " + link.ur);
            ++skipped_;
            return;
        }
        const PaperSize size = paper_size(imww, link.width, link.height, f_.page_width);
        hwp.InsertPicture(picture_file, true, 1, false, false, 0, size.width_mm, size.height_mm);
    } catch (const std::exception& e) {
        log::error(std::string("이미지 입력 중 오류 발생3: ") + e.what());
        ++skipped_;
    }
}

}  // namespace tovi::render
