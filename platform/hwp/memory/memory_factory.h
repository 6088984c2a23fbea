#pragma once
// Bringing up our automation objects the way the job pipeline meets it.
//
// initialize_thread must come before creation on a thread (it nests, like
// the system's per-thread initialisation; uninitialize_thread undoes one).
// Creation names the class by its ProgID: any other name fails with the
// class-not-registered text (kClassNotRegisteredText). Typed and late-bound
// creation make the same object here; there is no typed-wrapper cache, so
// rebuilding it does nothing.
//
// mem::MemoryFactory makes plain in-memory objects. MemoryHwpFactory is that
// factory inside the recorder (recording_hwp.h): tests script the failures
// the pipeline must survive through the fault plan, with the call names of
// journal.h:
//
//     faults->add({"create_typed", "", 1, Fault::Effect::wrapper_cache, "..."});
//     faults->add({"create_typed", "", 2, Fault::Effect::raise, kClassNotRegisteredText});
//
// Every object made shares the factory's probe and keeps its document in
// documents(), so a test can look at what a job typed after the job let go
// of the object.

#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/hwp/document.h"
#include "platform/hwp/hwp_object.h"
#include "platform/hwp/journal.h"
#include "platform/hwp/recording_hwp.h"

namespace tovi::hwp {

namespace mem {

class MemoryFactory final : public HwpFactory {
public:
    explicit MemoryFactory(bool keep_documents = false) : keep_(keep_documents) {}

    void initialize_thread() override;
    void uninitialize_thread() override;
    void rebuild_wrapper_cache() override {}
    std::filesystem::path wrapper_cache_dir(const std::filesystem::path& profile) const override;
    // The documents live in memory only; no window shows them.
    bool shows_documents() const override { return false; }
    std::unique_ptr<HwpObject> create_typed(std::string_view prog_id) override { return create(prog_id); }
    std::unique_ptr<HwpObject> create_late_bound(std::string_view prog_id) override { return create(prog_id); }

    // Documents of the objects made so far (only with keep_documents).
    std::vector<std::shared_ptr<Document>> documents() const;
    // How often the calling thread is initialised now.
    int thread_initialisations() const;

private:
    std::unique_ptr<HwpObject> create(std::string_view prog_id);

    bool keep_;
    mutable std::mutex mutex_;
    std::map<std::thread::id, int> initialised_;
    std::vector<std::shared_ptr<Document>> documents_;
};

}  // namespace mem

class MemoryHwpFactory final : public RecordingFactory {
public:
    explicit MemoryHwpFactory(Probe probe = {}, bool keep_documents = false)
        : RecordingFactory(std::make_unique<mem::MemoryFactory>(keep_documents), std::move(probe)) {}

    std::vector<std::shared_ptr<mem::Document>> documents() const { return plain().documents(); }
    int thread_initialisations() const { return plain().thread_initialisations(); }

private:
    const mem::MemoryFactory& plain() const { return static_cast<const mem::MemoryFactory&>(inner()); }
};

}  // namespace tovi::hwp
