#pragma once
// Handing an address to the web browser and a folder to the file manager,
// as the desktop shell's "open" does.
//
// The program named by TOVI_BROWSER (addresses) or TOVI_FILE_MANAGER
// (folders) is started when that variable is set and not empty, otherwise
// `xdg-open`; the program is looked up on PATH and gets the address or path
// as its one argument, never through a command shell. The child runs on its
// own and is reaped when it ends; nobody waits for it.
//
// Shipped beside the program for tests and the demo: `record-open`, which
// only appends its argument as one line to the file named by TOVI_OPEN_LOG.

#include <string>

namespace tovi::platform::shell {

// True when the program was started; false with `error` set otherwise.
bool open_url(const std::string& url, std::string* error = nullptr);
bool open_folder(const std::string& path, std::string* error = nullptr);

}  // namespace tovi::platform::shell
