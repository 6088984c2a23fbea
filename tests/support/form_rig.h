#pragma once
// The program's form built alone, for a test of one area of the main window:
// the area is handed this form where the window would hand itself.
//
//     const auto form = tovi::test::test_form();
//     tovi::app::AccountArea area(*form, clients, seams.ui(), machine, tovi::app::session(), {});

#include <QByteArray>
#include <QMainWindow>
#include <memory>

#include "app/mainwin/form.h"

namespace tovi::test {

// The form of the build folder's data, read once per test program.
inline const QByteArray& form_description() {
    static const QByteArray bytes = app::data_folder_form()();
    return bytes;
}

inline std::unique_ptr<QMainWindow> test_form() { return app::build_form(form_description()); }

}  // namespace tovi::test
