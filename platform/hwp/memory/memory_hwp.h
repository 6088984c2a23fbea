#pragma once
// Our in-memory automation object (memory_object.h) inside the recorder
// (recording_hwp.h): what the engine's tests and tools build. With a Probe
// the calls go into its journal and take its faults; without one the
// recorder adds nothing. The document and the editor state can be looked at
// directly.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/hwp/document.h"
#include "platform/hwp/journal.h"
#include "platform/hwp/memory/memory_object.h"
#include "platform/hwp/recording_hwp.h"

namespace tovi::hwp {

class MemoryHwp final : public RecordingHwp {
public:
    // `document` may be shared with whoever wants to look at it after the
    // object is gone (the factory's tests); a fresh empty one otherwise.
    explicit MemoryHwp(Probe probe = {}, std::shared_ptr<mem::Document> document = nullptr)
        : RecordingHwp(std::make_unique<mem::MemoryObject>(std::move(document)), std::move(probe)) {}

    mem::MemoryObject& object() { return static_cast<mem::MemoryObject&>(inner()); }
    const mem::MemoryObject& object() const { return static_cast<const mem::MemoryObject&>(inner()); }

    // ---- for tests and tools (any thread) ----
    mem::Document& document() { return object().document(); }
    const mem::Editor& editor() const { return object().editor(); }
    long message_box_mode() const { return object().message_box_mode(); }
    bool window_visible() const { return object().window_visible(); }
    bool has_quit() const { return object().has_quit(); }
    const std::vector<std::pair<std::string, std::string>>& modules() const { return object().modules(); }
};

}  // namespace tovi::hwp
