#pragma once
// Writing the program's per-user values under the current user's key
// "Software\토비토비노트". One routine for the window and for the macro
// window: they differ only in the boxes' parent and icon. Reading is the
// macro module's (app/macro/user_values.h), which any thread may call.

#include <QString>

#include "app/mainwin/seams.h"

class QWidget;

namespace tovi::app {

// Sets value `name` to `text` as a string value. A failure shows a box of
// `boxes` over `parent` with `icon` ("권한 오류" for a permission failure,
// "오류" for any other) and gives false; the caller goes on either way.
bool write_user_value(MessageBoxes& boxes, QWidget* parent, BoxIcon icon, const QString& name, const QString& text);

// The macro windows' form: warning boxes without a parent window.
bool macro_save_to_registry(MessageBoxes& boxes, const QString& name, const QString& text);

}  // namespace tovi::app
