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

// self-test
// id
inline constexpr const char* kMemberJobCount =
    "SELECT COUNT(*) AS `count` FROM `태그토비토비노트작업목록` WHERE `id` = ?";
// id
inline constexpr const char* kMemberTestMark = "SELECT `테스트` FROM `태그토비토비노트회원` WHERE `id` = ?";
// 테스트, id
inline constexpr const char* kStoreTestMark = "UPDATE `태그토비토비노트회원` SET `테스트` = ? WHERE `id` = ?";

// jobs: the job table, conversion starts, points and the upload checks.
// A job row belongs to the list of the current mode through one of these two conditions.
#define TOVI_JOBS_T "`태그토비토비노트작업목록`"
#define TOVI_JOBS_LITE " AND `수식제외` = '제외'"
#define TOVI_JOBS_NORMAL " AND (`수식제외` IS NULL OR `수식제외` = '')"
#define TOVI_JOBS_MEMBER " WHERE `id` = ? AND `회원고유번호` = ?"
// id, 회원고유번호, offset
inline constexpr const char* kJobPage[2] = {
    "SELECT * FROM " TOVI_JOBS_T TOVI_JOBS_MEMBER TOVI_JOBS_NORMAL " ORDER BY `일련` DESC LIMIT 15 OFFSET ?",
    "SELECT * FROM " TOVI_JOBS_T TOVI_JOBS_MEMBER TOVI_JOBS_LITE " ORDER BY `일련` DESC LIMIT 15 OFFSET ?"};
// id, 회원고유번호
inline constexpr const char* kJobCount[2] = {
    "SELECT COUNT(*) AS `cnt` FROM " TOVI_JOBS_T TOVI_JOBS_MEMBER TOVI_JOBS_NORMAL,
    "SELECT COUNT(*) AS `cnt` FROM " TOVI_JOBS_T TOVI_JOBS_MEMBER TOVI_JOBS_LITE};
// id, 회원고유번호, 일련
inline constexpr const char* kJobBySerial[2] = {
    "SELECT * FROM " TOVI_JOBS_T TOVI_JOBS_MEMBER " AND `일련` = ?" TOVI_JOBS_NORMAL,
    "SELECT * FROM " TOVI_JOBS_T TOVI_JOBS_MEMBER " AND `일련` = ?" TOVI_JOBS_LITE};
// 파일명, 단, id, 회원고유번호, 일련
inline constexpr const char* kRenameJob =
    "UPDATE " TOVI_JOBS_T " SET `파일명` = ?, `단` = ? WHERE `id` = ? AND `회원고유번호` = ? AND `일련` = ?";
// id, 회원고유번호, 일련
inline constexpr const char* kMarkJobDeleted = "UPDATE " TOVI_JOBS_T
                                               " SET `파일명` = '삭제자료', `단` = 0, `오류` = '삭제'"
                                               " WHERE `id` = ? AND `회원고유번호` = ? AND `일련` = ?";
// id
inline constexpr const char* kAnyJob = "SELECT `일련` FROM " TOVI_JOBS_T " WHERE `id` = ? LIMIT 1";
// id, 회원고유번호
inline constexpr const char* kPendingJob =
    "SELECT `일련` FROM " TOVI_JOBS_T TOVI_JOBS_MEMBER " AND `작업종류` IN ('해독중', '이미지해독') LIMIT 1";
// 한글작업수, id, 회원고유번호, 일련
inline constexpr const char* kMarkJobStarted = "UPDATE " TOVI_JOBS_T
                                               " SET `오류` = '작업', `한글작업수` = ?"
                                               " WHERE `id` = ? AND `회원고유번호` = ? AND `일련` = ?";
// 오류, 버전, pdfid, id
inline constexpr const char* kJobOutcome =
    "UPDATE " TOVI_JOBS_T " SET `오류` = ?, `버전` = ? WHERE `pdfid` = ? AND `id` = ?";
// id, 회원고유번호
inline constexpr const char* kMembership =
    "SELECT `할인종료일`, `자동결제`, `멤버자동연장` FROM `태그토비토비노트회원` WHERE `id` = ? AND `회원고유번호` = ?";
// id
inline constexpr const char* kPurchase =
    "SELECT `일련` FROM `태그토비토비노트충전내역` WHERE `id` = ? AND `비고` LIKE '%포인트 구매%'";
// id, 회원고유번호
inline constexpr const char* kTopUpThreshold =
    "SELECT `충전기준잔액` FROM `태그토비토비노트빌링` WHERE `id` = ? AND `회원고유번호` = ? AND `상태` = 'active'";
#undef TOVI_JOBS_T
#undef TOVI_JOBS_LITE
#undef TOVI_JOBS_NORMAL
#undef TOVI_JOBS_MEMBER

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
