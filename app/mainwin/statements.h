#pragma once
// Every statement the shell sends to the SQL gateway. Identifiers are
// backquoted and every value is a `?` parameter, bound in the order given.

namespace tovi::app::sql {

// 성명
inline constexpr const char* kTeacherByName = "SELECT `성명` FROM `선생님` WHERE `성명` = ?";
// none
inline constexpr const char* kNotices = "SELECT * FROM `태그토비토비노트공지` ORDER BY `일련` ASC";
// mac
inline constexpr const char* kMemberByToken = "SELECT * FROM `태그토비토비노트회원` WHERE `mac` = ?";
// id, 회원고유번호
inline constexpr const char* kMemberMode =
    "SELECT `모드` FROM `태그토비토비노트회원` WHERE `id` = ? AND `회원고유번호` = ?";
// 모드, id, 회원고유번호
inline constexpr const char* kStoreMemberMode =
    "UPDATE `태그토비토비노트회원` SET `모드` = ? WHERE `id` = ? AND `회원고유번호` = ?";
// id
inline constexpr const char* kUnreadNotifications =
    "SELECT `idd`, `알림`, `링크` FROM `태그토비토비노트_알림` WHERE `id` = ? AND `확인` = 0";
// idd
inline constexpr const char* kConfirmNotification = "UPDATE `태그토비토비노트_알림` SET `확인` = 1 WHERE `idd` = ?";

// macro tab
// id, 회원고유번호
inline constexpr const char* kMacroCount =
    "SELECT `매크로` FROM `태그토비토비노트회원` WHERE `id` = ? AND `회원고유번호` = ?";
// 매크로, id
inline constexpr const char* kStoreMacroCount = "UPDATE `태그토비토비노트회원` SET `매크로` = ? WHERE `id` = ?";

}  // namespace tovi::app::sql
