#pragma once
// Access to the machine's registry: reading any key, as the Hangul search
// needs it, and writing string values under the current user's key, where
// the program keeps its per-user settings.
//
// The interface follows the registry's own model: a key is opened for reading
// under a root, then its values are counted, enumerated by index or read by
// name; every read gives the value's type and data. A key path is
// case-insensitive and uses "\" between its parts. Keys are opened without a
// view flag, as a 64-bit process opens them: a path below
// "SOFTWARE\WOW6432Node" reads what 32-bit installers wrote, every other path
// the 64-bit view.
//
// On this platform the registry is a settings store: a JSON file named by the
// environment variable TOVI_REGISTRY_FILE, else "registry.json" in the folder
// "ToviToviNote" of the user's configuration folder (XDG_CONFIG_HOME, else
// ~/.config), read afresh at every open (nothing is cached). Keys stand under the paths a 64-bit process opens them by,
// so the 32-bit view's keys sit below "SOFTWARE\WOW6432Node". Its form:
//
//     {
//       "HKEY_LOCAL_MACHINE": {
//         "SOFTWARE\\Hnc\\Hwp\\Path": [
//           {"name": "", "type": "REG_SZ", "data": "/opt/hnc/Hwp.exe"},
//           {"name": "Version", "type": "REG_DWORD", "data": 11}
//         ],
//         "SOFTWARE\\HNC\\Locked": {"denied": true}
//       },
//       "HKEY_CURRENT_USER": {
//         "Software\\토비토비노트": [{"name": "토비토비완료", "type": "REG_SZ", "data": "/home/me"}]
//       }
//     }
//
// Values keep the file's order, which is their enumeration order. Types are
// REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ (data: array of texts), REG_DWORD,
// REG_QWORD (data: number) and REG_BINARY (data: text of hex digits). A key
// given as {"denied": true} exists but cannot be opened; a value of type
// "DENIED" exists but cannot be read. No file, or no entry for the path,
// means the key does not exist. A denied key also refuses writes. A write
// reads the store, changes it and puts it back through a temporary file in
// the same folder and a rename, so a reader never sees half a store. A
// Windows implementation would fill the same interface from the real
// registry.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/error/error.h"

namespace tovi::platform::registry {

enum class Root { local_machine, current_user };

enum class Type { string, expand_string, multi_string, dword, qword, binary };

struct Value {
    std::string name;
    Type type = Type::string;
    std::string text;                  // string and expand_string: as stored, nothing expanded
    std::vector<std::string> texts;    // multi_string
    std::uint64_t number = 0;          // dword, qword
    std::vector<unsigned char> bytes;  // binary

    bool is_text() const { return type == Type::string || type == Type::expand_string; }
};

// Any failure other than a missing key or value: access denied, a broken
// store. `code` follows the system's error numbers (5 = access denied).
class Error : public tovi::Error {
public:
    Error(long code, const std::string& text) : tovi::Error(ErrorKind::file_system, text), code_(code) {}
    long code() const { return code_; }

private:
    long code_;
};

// One key opened for reading. Closed when destroyed.
class Key {
public:
    virtual ~Key() = default;
    // Number of values of the key.
    virtual std::size_t value_count() const = 0;
    // The value at `index` (0 to value_count() - 1), name included.
    virtual Value value_at(std::size_t index) const = 0;
    // The value named `name` ("" is the unnamed default value); nothing when
    // the key has no such value.
    virtual std::optional<Value> value(const std::string& name) const = 0;
};

class Registry {
public:
    virtual ~Registry() = default;
    // Opens `path` under `root` for reading; nothing when the key does not
    // exist. Throws Error for any other failure.
    virtual std::unique_ptr<Key> open_read(Root root, const std::string& path) const = 0;
    // Creates `path` under `root` when missing and sets its value `name` to
    // `text` as REG_SZ (an existing value of that name, in any letter case,
    // is replaced in place). Throws Error: 5 for a denied key or value or a
    // store that cannot be written, 13 for a broken store.
    virtual void set_string(Root root, const std::string& path, const std::string& name,
                            const std::string& text) const = 0;
};

// The store's file as chosen above.
std::string store_path();

// The registry of this machine.
const Registry& machine();

}  // namespace tovi::platform::registry
