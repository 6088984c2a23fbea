#pragma once
// The preview records as the main window carries them: none until a preview
// writes one, dropped when the clean-up list is cleared. The dialogs write
// into the owner they are given; the window hands copies to the worker.

#include <optional>

#include "app/cleanup/cleanup_records.h"

namespace tovi::cleanup {

struct CleanupOwner {
    std::optional<ShadingConfig> shading_config;
    std::optional<RedConfig> red_config;
    std::optional<HandwritingConfig> handwriting_config;
    // Created empty by the launchers when missing; shared by all three previews.
    std::optional<RotationAngles> rotation_angles;
};

}  // namespace tovi::cleanup
