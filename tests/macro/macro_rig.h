#pragma once
// Runs the macro thread on our in-memory automation layer: a factory that
// keeps every document it opened, the call journal, the fault plan, a fresh
// registry store, and the thread's signals as lines:
//   "err|<title>|<message>|<mode>", "end|<title>|<message>", "ing|<text>",
//   "ing2|<text>".

#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/macro/MacroProcessThread.h"
#include "app/macro/user_values.h"
#include "platform/hwp/journal.h"
#include "platform/hwp/memory/memory_factory.h"
#include "platform/registry/registry.h"
#include "tests/support/test_env.h"

namespace tovi::test {

class MacroRig {
public:
    MacroRig() : registry_("TOVI_REGISTRY_FILE", (dir.path() / "registry.json").string()) {}

    std::filesystem::path file(const std::string& name) const { return dir.path() / name; }

    // Builds the thread on the rig's factory, runs it to its end and
    // returns its signals.
    std::vector<std::string> run(const QString& mode, const QStringList& files, const QString& settings,
                                 std::optional<QStringList> answers = std::nullopt, bool stop_first = false) {
        {
            std::lock_guard lock(mutex_);
            signals_.clear();
        }
        macro::MacroProcessThread thread(mode, files, settings, std::move(answers), factory);
        record(thread);
        if (stop_first) thread.stop();
        thread.start();
        thread.wait();
        std::lock_guard lock(mutex_);
        return signals_;
    }

    // Connects the recorder to a thread the test drives itself.
    void record(macro::MacroProcessThread& thread) {
        auto add = [this](std::string line) {
            std::lock_guard lock(mutex_);
            signals_.push_back(std::move(line));
        };
        QObject::connect(
            &thread, &macro::MacroProcessThread::macro_err, &thread,
            [add](const QString& t, const QString& m, const QString& mode) {
                add(("err|" + t + "|" + m + "|" + mode).toStdString());
            },
            Qt::DirectConnection);
        QObject::connect(
            &thread, &macro::MacroProcessThread::macro_end, &thread,
            [add](const QString& t, const QString& m) { add(("end|" + t + "|" + m).toStdString()); },
            Qt::DirectConnection);
        QObject::connect(
            &thread, &macro::MacroProcessThread::macro_ing, &thread,
            [add](const QString& m) { add(("ing|" + m).toStdString()); }, Qt::DirectConnection);
        QObject::connect(
            &thread, &macro::MacroProcessThread::macro_ing2, &thread,
            [add](const QString& m) { add(("ing2|" + m).toStdString()); }, Qt::DirectConnection);
    }

    // The signals recorded so far.
    std::vector<std::string> recorded() {
        std::lock_guard lock(mutex_);
        return signals_;
    }

    // Signals of one kind ("err", "end", "ing", "ing2").
    std::vector<std::string> of(const std::vector<std::string>& lines, const std::string& kind) const {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.rfind(kind + "|", 0) == 0) out.push_back(l);
        return out;
    }

    // Stores registry value `name` under the program's key.
    void store_value(const std::string& name, const std::string& text) const;

    TempDir dir;
    std::shared_ptr<hwp::Journal> journal = std::make_shared<hwp::Journal>();
    std::shared_ptr<hwp::FaultPlan> faults = std::make_shared<hwp::FaultPlan>();
    hwp::MemoryHwpFactory factory{hwp::Probe{journal, faults}, true};

private:
    ScopedEnv registry_;
    std::mutex mutex_;
    std::vector<std::string> signals_;
};

inline void MacroRig::store_value(const std::string& name, const std::string& text) const {
    platform::registry::machine().set_string(platform::registry::Root::current_user, macro::kUserKey, name, text);
}

}  // namespace tovi::test
