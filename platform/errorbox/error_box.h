#pragma once
// A message box that needs no GUI toolkit, for failures while the program's
// own windows cannot be used yet (start failures, a broken Qt set-up).
//
// show() writes "{title}: {text}" to standard error and, with a display
// (DISPLAY set), also runs `xmessage` with one OK button and blocks until it
// is dismissed. The box reads its text as UTF-8 and draws Hangul with the
// server's Korean core fonts (xfonts-baekmuk beside xfonts-base); a server
// without them still leaves the copy on standard error. Callers that tests
// drive take a Handler, with show as its default.

#include <functional>
#include <string>

namespace tovi::platform::errorbox {

// Shows the box; true when it was shown (or written), false when neither
// way worked.
using Handler = std::function<bool(const std::string& title, const std::string& text)>;

bool show(const std::string& title, const std::string& text);

}  // namespace tovi::platform::errorbox
