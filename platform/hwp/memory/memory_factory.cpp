#include "platform/hwp/memory/memory_factory.h"

#include <nlohmann/json.hpp>

#include "platform/hwp/memory/memory_hwp.h"

namespace tovi::hwp {

namespace {
std::string q(std::string_view s) { return nlohmann::json(std::string(s)).dump(); }
}  // namespace

MemoryHwpFactory::MemoryHwpFactory(Probe probe, bool keep_documents)
    : probe_(std::move(probe)), keep_(keep_documents) {}

// Journals the call and applies the fault plan; throws what a fault asks for.
void MemoryHwpFactory::step(std::string_view call, std::string_view arg, const std::string& text) {
    if (probe_.faults) {
        if (auto f = probe_.faults->fire(call, arg)) {
            auto fail = [&](const auto& error) {
                if (probe_.journal) probe_.journal->add(text + " !! " + f->text);
                throw error;
            };
            switch (f->effect) {
                case Fault::Effect::raise:
                    fail(HwpError(f->text));
                    break;
                case Fault::Effect::missing_member:
                    fail(MissingMemberError(f->text));
                    break;
                case Fault::Effect::wrapper_cache:
                    fail(WrapperCacheError(f->text));
                    break;
                case Fault::Effect::return_false:
                case Fault::Effect::skip:
                    break;
            }
        }
    }
    if (probe_.journal) probe_.journal->add(text);
}

void MemoryHwpFactory::initialize_thread() {
    step("initialize_thread", "", "initialize_thread()");
    std::lock_guard lock(mutex_);
    ++initialised_[std::this_thread::get_id()];
}

void MemoryHwpFactory::uninitialize_thread() {
    step("uninitialize_thread", "", "uninitialize_thread()");
    std::lock_guard lock(mutex_);
    auto it = initialised_.find(std::this_thread::get_id());
    if (it != initialised_.end() && --it->second == 0) initialised_.erase(it);
}

void MemoryHwpFactory::rebuild_wrapper_cache() { step("rebuild_wrapper_cache", "", "rebuild_wrapper_cache()"); }

std::filesystem::path MemoryHwpFactory::wrapper_cache_dir(const std::filesystem::path& profile) const {
    return profile / "AppData" / "Local" / "temp" / "tovi_hwp_wrappers";
}

std::unique_ptr<HwpObject> MemoryHwpFactory::create(std::string_view call, std::string_view prog_id) {
    const std::string text = std::string(call) + "(" + q(prog_id) + ")";
    {
        std::lock_guard lock(mutex_);
        if (!initialised_.contains(std::this_thread::get_id())) {
            const std::string why = "스레드 초기화 없이 한글 객체를 만들 수 없음";
            if (probe_.journal) probe_.journal->add(text + " !! " + why);
            throw HwpError(why);
        }
    }
    if (prog_id != kProgId) {
        if (probe_.journal) probe_.journal->add(text + " !! " + kClassNotRegisteredText);
        throw HwpError(kClassNotRegisteredText);
    }
    step(call, prog_id, text);
    auto doc = std::make_shared<mem::Document>();
    if (keep_) {
        std::lock_guard lock(mutex_);
        documents_.push_back(doc);
    }
    return std::make_unique<MemoryHwp>(probe_, std::move(doc));
}

std::unique_ptr<HwpObject> MemoryHwpFactory::create_typed(std::string_view prog_id) {
    return create("create_typed", prog_id);
}

std::unique_ptr<HwpObject> MemoryHwpFactory::create_late_bound(std::string_view prog_id) {
    return create("create_late_bound", prog_id);
}

std::vector<std::shared_ptr<mem::Document>> MemoryHwpFactory::documents() const {
    std::lock_guard lock(mutex_);
    return documents_;
}

int MemoryHwpFactory::thread_initialisations() const {
    std::lock_guard lock(mutex_);
    auto it = initialised_.find(std::this_thread::get_id());
    return it == initialised_.end() ? 0 : it->second;
}

HwpFactory& default_factory() {
    static MemoryHwpFactory factory;
    return factory;
}

}  // namespace tovi::hwp
