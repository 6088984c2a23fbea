#pragma once
// Bringing up the Hangul automation object for one job, with the recoveries
// the member's machine may need: a damaged typed-wrapper cache is deleted and
// rebuilt, an unregistered automation class is registered once (through
// try_register_hwp_com), and typed creation falls back on late-bound
// creation.
//
// Runs on the job's thread after the factory's thread initialisation; the
// object belongs to that thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/error/error.h"
#include "platform/hwp/hwp_object.h"

namespace tovi::builder {

// The engine services the start-up calls; defaults are the engine's own.
struct Registration {
    std::function<std::pair<bool, std::string>()> try_register;  // try_register_hwp_com
    std::function<std::optional<std::string>()> find_exe;        // find_hwp_exe
    std::string help_address;                                    // help article on COM registration
};
Registration engine_registration();

// A start-up that cannot go on; what() is the reason for the log.
class StartupError : public Error {
public:
    explicit StartupError(const std::string& text) : Error(ErrorKind::automation, text) {}
};

// The notice sent before an automatic registration.
extern const char* const kRegistrationNotice;

// The member's guide for registering Hangul by hand. `exe` is the found
// program path; without one the guide says that the program was not found
// instead of showing a made-up path.
std::string registration_guide(const std::optional<std::string>& exe, const std::string& help_address);

// Creates "HWPFrame.HwpObject": typed creation, at most two attempts, plus one
// more typed attempt after a successful registration that used up the last
// attempt. The cache folder is looked for in <USERPROFILE>/AppData/Local/temp
// (`user_profile`: the variable's value, nothing when unset). Sends "안내"
// before a registration and "오류" with the guide when it fails. Throws
// StartupError or the creation's own HwpError when there is no object.
// `notice`(kind, text) reaches the member (relu2).
using Notice = std::function<void(const std::string& kind, const std::string& text)>;
std::unique_ptr<hwp::HwpObject> create_hwp_object(hwp::HwpFactory& factory, const Registration& registration,
                                                  const Notice& notice, const std::optional<std::string>& user_profile);

}  // namespace tovi::builder
