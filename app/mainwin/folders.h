#pragma once
// The dialog that asks for the two output folders, and the per-user values
// under the current user's key "Software\토비토비노트".

#include <QDialog>
#include <QString>

#include "app/mainwin/seams.h"

class QLabel;
class QLineEdit;

namespace tovi::app {

// The key of the program's per-user values.
inline constexpr const char* kUserKey = "Software\\토비토비노트";

// The Desktop folder in the user profile (USERPROFILE, else the home folder).
QString desktop_folder();

class ToviFolderDialog : public QDialog {
    Q_OBJECT
public:
    // The folder dialogs and boxes it shows come from `seams`.
    ToviFolderDialog(QWidget* parent = nullptr, const QString& done_path_init = {}, const QString& util_path_init = {},
                     Seams seams = default_seams());

    void change_done();
    void change_util();
    // Creates the two subfolders and closes as accepted; keeps the dialog
    // open with a box when a field is blank, relative or cannot be used.
    void accept() override;

    QLabel* guide_label = nullptr;
    QLabel* guide_label2 = nullptr;
    QLineEdit* done_edit = nullptr;
    QLineEdit* util_edit = nullptr;

private:
    void pick(QLineEdit* edit, const QString& title);
    const Seams& seams() const { return seams_; }

    Seams seams_;
};

}  // namespace tovi::app
