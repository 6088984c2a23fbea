/*
 * Keeps the one process-wide SessionState, fills its constants from a settings map and puts the
 * member's part back to its starting values. take_settings() writes only config and the strings
 * taken from it, reset_member() only member fields. A newly built state holds a null 띄 until the
 * table from default_spacing() is put there.
 */
#include "app/mainwin/session_state.h"

namespace tovi::app {

SessionState& session() {
    static SessionState state;
    return state;
}

void SessionState::take_settings(const Json& settings) {
    config = settings.is_object() ? settings : Json::object();
    // A key that is missing or holds a non-string, such as the number 5, gives an empty QString,
    // so a second call also clears values the new map lacks.
    const auto get = [this](const char* key) {
        const auto it = config.find(key);
        return it != config.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
    };
    // The one constant whose key differs from its member's name.
    API_URL = get("API_URL2");
    API_KEY = get("API_KEY");
    MATH_AP = get("MATH_AP");
    APID = get("APID");
    APPKEY = get("APPKEY");
    URL_NH = get("URL_NH");
    FTPUR = get("FTPUR");
    GLOOL = get("GLOOL");
    SITE_URL = get("SITE_URL");
    BLOG_URL = get("BLOG_URL");
    COMMUNITY_URL = get("COMMUNITY_URL");
    DOC_URL_UTIL = get("DOC_URL_UTIL");
    DOC_URL_MACRO = get("DOC_URL_MACRO");
    DOC_URL_MACRO_DOC = get("DOC_URL_MACRO_DOC");
    DOC_URL_MACRO_EXPL = get("DOC_URL_MACRO_EXPL");
    SUPPORT_EMAIL = get("SUPPORT_EMAIL");
    MAIL_DOMAINS = get("MAIL_DOMAINS");
    SYSTEM_TEST_JOB_ID = get("SYSTEM_TEST_JOB_ID");
    SFTP_HOST_KEY = get("SFTP_HOST_KEY");
    INSTALLER_PUBLISHER = get("INSTALLER_PUBLISHER");
}

void SessionState::reset_member() {
    // Only 버전 is copied from here; the other values are written out below, so a changed default in
    // the struct must be repeated here. up and tns keep their values.
    const SessionState fresh;
    버전 = fresh.버전;
    is_lite_mode = false;
    고유번호 = 0;
    id.clear();
    pw.clear();
    emm.clear();
    루미셈.clear();
    설정.clear();
    띄 = default_spacing();
    할인종료 = kNoMembership;
    자동결제.clear();
    멤버자동연장 = 0;
    포인트 = 0;
    할인률 = 0;
    토비토비완료.clear();
    토비토비유틸.clear();
    tup = 1;
    stoo = true;
    // clear() forgets the thread and its stop function but does not stop the thread.
    thread.clear();
    threadup.clear();
    threadhwp.clear();
    macro_thread.clear();
}

Json default_spacing() {
    Json table = Json::object();
    // ordered_json keeps insertion order, so this list fixes the table's key order.
    for (const auto& [k, v] : std::initializer_list<std::pair<const char*, const char*>>{
             {",1", "`"}, {",2", "``"}, {"#1", "`"}, {"#2", "`"},   {"&1", "`"},  {"&2", "`"},   {"(1", ""},
             {"(2", ""},  {")1", ""},   {")2", ""},  {"{1", ""},    {"{2", "`"},  {"}1", "`"},   {"}2", ""},
             {"[1", ""},  {"[2", "`"},  {"]1", "`"}, {"]2", ""},    {"m(1", ""},  {"m(2", "``"}, {"m)1", "`"},
             {"m)2", ""}, {"|1", "``"}, {"|2", "`"}, {"math1", ""}, {"math2", ""}})
        table[k] = v;
    return table;
}

}  // namespace tovi::app
