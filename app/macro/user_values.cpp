/*
 * Looks up one per-user text in the registry; a missing key, a missing value and a value of
 * another type give callers the same empty result.
 */
#include "app/macro/user_values.h"

#include "platform/registry/registry.h"

namespace tovi::macro {

namespace reg = tovi::platform::registry;

std::optional<QString> load_folder_from_registry(const QString& name) {
    const auto key = reg::machine().open_read(reg::Root::current_user, kUserKey);
    if (!key) return std::nullopt;
    const auto value = key->value(name.toStdString());
    if (!value || !value->is_text()) return std::nullopt;
    return QString::fromStdString(value->text);
}

}  // namespace tovi::macro
