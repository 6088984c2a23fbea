#pragma once
// Everything the window reaches the outside through besides its clients: the
// boxes, dialogs, browser, file manager, exit, clock and colour dialog
// (seams.h), what the account pages need of the machine (account_platform.h),
// the version check's downloads and installer start (update_check.h), and the
// form it is built from (form.h). A default WindowSeams holds the real ones;
// tests hand in their own, and the window gives each area the parts it uses.

#include "app/mainwin/account_platform.h"
#include "app/mainwin/form.h"
#include "app/mainwin/seams.h"
#include "app/mainwin/update_check.h"

namespace tovi::app {

struct WindowSeams {
    Seams ui = default_seams();
    AccountSeams account = default_account_seams();
    UpdateLayer update = default_update_layer();
    FormSource form = data_folder_form();
};

}  // namespace tovi::app
