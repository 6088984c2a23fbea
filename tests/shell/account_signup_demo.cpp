// The sign-up page after a code was sent, for a look by eye (the MX look-up
// and the mail are faked; the id and address checks ask the stand-in gateway):
//   TOVI_STANDIN_ENV=standins/run/env.sh DISPLAY=:96 build/bin/account_signup_demo
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <cstdio>

#include "app/mainwin/load_steps.h"
#include "app/mainwin/window.h"
#include "engine/services/files.h"
#include "tests/shell/account_rig.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tovi::test::AccountRig rig;
    if (!rig.standins) {
        std::fprintf(stderr, "account_signup_demo: the stand-ins are not running\n");
        return 1;
    }
    tovi::app::session().MAIL_DOMAINS = QStringLiteral("example.test,mail.example");
    rig.mx->answers = {{"example.test", true}};
    tovi::app::WindowClass window(nullptr, nullptr, rig.clients, rig.window());
    // The lazy start wires the sign-up page and shows the login page; the sign-up button leads on.
    window.lazy_initialize();
    window.resize(1180, 860);
    window.show();
    window.w<QAbstractButton>("commandLinkButton_4")->click();
    window.w<QLineEdit>("lineEdit_7")->setText("new_member");
    window.idvid();
    window.w<QLineEdit>("lineEdit_12")->setText("pw-1234");
    window.w<QLineEdit>("lineEdit_8")->setText("pw-1234");
    window.w<QLineEdit>("lineEdit_10")->setText("new.member");
    window.em();
    window.w<QPushButton>("pushButton_6")->click();
    return app.exec();
}
