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

// account: sign-in, options, sign-up and passwords
namespace tovi::app::sql {

// id, pw
inline constexpr const char* kMemberBySignIn = "SELECT * FROM `태그토비토비노트회원` WHERE `id` = ? AND `pw` = ?";
// id, 루미셈
inline constexpr const char* kPartnerMember = "SELECT * FROM `태그토비토비노트회원` WHERE `id` = ? AND `루미셈` = ?";
// mac, id, 회원고유번호
inline constexpr const char* kStoreToken =
    "UPDATE `태그토비토비노트회원` SET `mac` = ? WHERE `id` = ? AND `회원고유번호` = ?";
// mac (empty), mac (the token), 회원고유번호: one token signs in one member only
inline constexpr const char* kClearTokenElsewhere =
    "UPDATE `태그토비토비노트회원` SET `mac` = ? WHERE `mac` = ? AND `회원고유번호` <> ?";
// 설정, 띄어쓰기, id
inline constexpr const char* kStoreOptions =
    "UPDATE `태그토비토비노트회원` SET `설정` = ?, `띄어쓰기` = ? WHERE `id` = ?";
// id
inline constexpr const char* kIdTaken = "SELECT `id` FROM `태그토비토비노트회원` WHERE `id` = ?";
// email
inline constexpr const char* kEmailTaken = "SELECT `email` FROM `태그토비토비노트회원` WHERE `email` = ?";
// id, pw, email, 가입일
inline constexpr const char* kInsertMember =
    "INSERT INTO `태그토비토비노트회원` (`id`, `pw`, `email`, `가입일`) VALUES (?, ?, ?, ?)";
// id, pw, email
inline constexpr const char* kNewMemberNumber =
    "SELECT `회원고유번호` FROM `태그토비토비노트회원` WHERE `id` = ? AND `pw` = ? AND `email` = ?";
// id, 회원고유번호, 충전일, 충전포인트, 비고
inline constexpr const char* kInsertWelcomePoints =
    "INSERT INTO `태그토비토비노트충전내역` (`id`, `회원고유번호`, `충전일`, `충전포인트`, `비고`) VALUES (?, ?, ?, ?, "
    "?)";
// mac
inline constexpr const char* kSignupsOfPc = "SELECT * FROM `태그토비토비노트가입mac` WHERE `mac` = ?";
// mac (or null), 가입일
inline constexpr const char* kInsertPc =
    "INSERT INTO `태그토비토비노트가입mac` (`mac`, `횟수`, `가입일`) VALUES (?, 1, ?)";
// 횟수, 가입일, mac
inline constexpr const char* kCountPcSignup =
    "UPDATE `태그토비토비노트가입mac` SET `횟수` = ?, `가입일` = ? WHERE `mac` = ?";
// id, email
inline constexpr const char* kMemberForReset =
    "SELECT `email`, `회원고유번호` FROM `태그토비토비노트회원` WHERE `id` = ? AND `email` = ?";
// id, pw, email
inline constexpr const char* kMemberForChange =
    "SELECT `회원고유번호` FROM `태그토비토비노트회원` WHERE `id` = ? AND `pw` = ? AND `email` = ?";
// pw, id, 회원고유번호
inline constexpr const char* kStorePassword =
    "UPDATE `태그토비토비노트회원` SET `pw` = ? WHERE `id` = ? AND `회원고유번호` = ?";

}  // namespace tovi::app::sql
