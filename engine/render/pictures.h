#pragma once
// Pictures of the result markup: the link read (picture_link.h), the
// picture cut from the member's PDF (이해 with a 경로, at 이해d dpi) or
// downloaded from the image host, stored in the job's temp_dir and inserted
// at the caret keeping its share of the page width (page_width). Reads the
// job's fields at each use.
//
// Every failure is logged and the picture skipped; nothing reaches the
// caller. A picture is never inserted from a file that neither source
// filled.

#include <random>
#include <string>

#include "engine/core/text.h"
#include "engine/job/job_fields.h"
#include "engine/render/picture_link.h"
#include "engine/services/clients.h"

namespace tovi::hwp {
class HwpObject;
}

namespace tovi::render {

class Pictures {
public:
    Pictures(const JobFields& fields, const Clients& clients) : f_(fields), clients_(clients) {}

    void 이미지(hwp::HwpObject& hwp, const Text& ur1, const Text& imww);
    // The crop address into temp_cropped_image_path, else the page address
    // cut there. False (after the log records) when neither address could be
    // downloaded; a picture that does not decode or cannot be written throws.
    bool 이미지_do(const std::string& ur, const std::string& url, const std::string& temp_image_path,
                   const std::string& temp_cropped_image_path, const CropBox& area) const;

    // Pictures skipped so far.
    int skipped() const { return skipped_; }

private:
    void local_cut(const PictureLink& link, int n, const std::string& picture_file) const;

    const JobFields& f_;
    const Clients& clients_;
    std::mt19937 numbers_{std::random_device{}()};
    int skipped_ = 0;
};

}  // namespace tovi::render
