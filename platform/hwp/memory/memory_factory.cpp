/*
 * Counts initialisations per thread and makes in-memory objects only for threads whose count is
 * above zero. One mutex guards both the counts and the kept documents. Creation checks the thread
 * first, then the ProgID, and shares the new document with documents_ if keep_ is set.
 */
#include "platform/hwp/memory/memory_factory.h"

#include "platform/hwp/memory/memory_object.h"

namespace tovi::hwp {

namespace mem {

void MemoryFactory::initialize_thread() {
    std::lock_guard lock(mutex_);
    ++initialised_[std::this_thread::get_id()];
}

void MemoryFactory::uninitialize_thread() {
    std::lock_guard lock(mutex_);
    auto it = initialised_.find(std::this_thread::get_id());
    // The entry goes when its count reaches zero, so create can test mere presence. A surplus call
    // does nothing.
    if (it != initialised_.end() && --it->second == 0) initialised_.erase(it);
}

std::filesystem::path MemoryFactory::wrapper_cache_dir(const std::filesystem::path& profile) const {
    return profile / "AppData" / "Local" / "temp" / "tovi_hwp_wrappers";
}

std::unique_ptr<HwpObject> MemoryFactory::create(std::string_view prog_id) {
    {
        // This lock ends with its scope, because the mutex is not recursive and is taken again
        // below.
        std::lock_guard lock(mutex_);
        if (!initialised_.contains(std::this_thread::get_id()))
            throw HwpError("스레드 초기화 없이 한글 객체를 만들 수 없음");
    }
    if (prog_id != kProgId) throw HwpError(kClassNotRegisteredText);
    auto doc = std::make_shared<Document>();
    if (keep_) {
        std::lock_guard lock(mutex_);
        documents_.push_back(doc);
    }
    return std::make_unique<MemoryObject>(std::move(doc));
}

std::vector<std::shared_ptr<Document>> MemoryFactory::documents() const {
    std::lock_guard lock(mutex_);
    return documents_;
}

int MemoryFactory::thread_initialisations() const {
    std::lock_guard lock(mutex_);
    auto it = initialised_.find(std::this_thread::get_id());
    return it == initialised_.end() ? 0 : it->second;
}

}  // namespace mem

HwpFactory& default_factory() {
    static MemoryHwpFactory factory;
    return factory;
}

}  // namespace tovi::hwp
