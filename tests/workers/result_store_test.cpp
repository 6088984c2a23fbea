/*
 * Tests ResultStore with the web host, the OCR service and the SFTP store replaced by subclasses
 * that record calls and give prepared answers. A store request goes to the web host first. When
 * that refuses, the refusal is passed to a callback, the result is fetched from the OCR service,
 * and a temporary local file is uploaded to the place a second callback supplies. The Store
 * fixture wires these parts together and keeps what they saw, so a test sets the replies, calls
 * store() and compares the records.
 */
#include "engine/workers/result_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/log/process_log.h"
#include "tests/support/clients.h"
#include "tests/support/test_env.h"

namespace tovi::test {
namespace {

// The web host's reply to the store request, as a test sets it.
class ScriptedWebHost : public WebHost {
public:
    explicit ScriptedWebHost(WebHostSettings s) : WebHost(std::move(s)) {}
    // Notes the id and file name asked for and returns whatever `reply` holds at that moment. The
    // record is mutable because the overridden method is const.
    web::Response save_json_data(const SaveRequest& r) const override {
        asked.push_back(r.pdfid + " " + r.filename);
        return reply;
    }
    web::Response reply;
    mutable std::vector<std::string> asked;
};

class ScriptedOcr : public OcrService {
public:
    ScriptedOcr() : OcrService(settings()) {}
    static OcrSettings settings() {
        OcrSettings s;
        s.result_timeout_ms = 60000;  // within the fall-back's minute, so this client is the one asked
        return s;
    }
    web::Response result(const std::string& id) const override {
        asked.push_back(id);
        return reply;
    }
    web::Response reply;
    mutable std::vector<std::string> asked;
};

// Keeps what each upload would have sent, read while the local file is there.
class RecordingSftp : public SftpStore {
public:
    RecordingSftp() : SftpStore(SftpSettings{}) {}
    // Reads the local file during the call, because the temporary file is gone once store()
    // returns. The entry is added before the error is thrown, so a refused upload still shows up
    // in `sent`. The password is left out of the record.
    void upload(const std::string& local, const std::string& remote, const std::string& host, int port,
                const std::string& user, const std::string&, const std::string& dir) const override {
        local_path = local;
        sent.push_back(host + ":" + std::to_string(port) + " " + user + " " + dir + "/" + remote + " " +
                       read_file(local));
        if (fails) throw Error(ErrorKind::peer, "연결 거부");
    }
    bool fails = false;
    mutable std::string local_path;
    mutable std::vector<std::string> sent;
};

// A reply that arrived, whatever its status: `ok` is true for a 500 as well. A request that got no
// answer is a default Response with `error` filled in.
web::Response reply(long status, std::string body) {
    web::Response r;
    r.ok = true;
    r.status = status;
    r.body = std::move(body);
    return r;
}

// The members are public because the table of failing cases changes them through a Store&, which a
// test class derived from this one could not do with protected members.
class Store : public ::testing::Test {
public:
    Store() : tmp_("TMPDIR", temp_.path().string()) {
        // The offline clients come first, as the scripted web host takes its settings from them.
        // The same objects are then held twice: in `clients` for ResultStore, and under their own
        // types so that tests can reach the replies and records.
        clients = offline_clients();
        web = std::make_shared<ScriptedWebHost>(clients.web->settings());
        ocr = std::make_shared<ScriptedOcr>();
        sftp = std::make_shared<RecordingSftp>();
        clients.web = web;
        clients.ocr = ocr;
        clients.sftp = sftp;
        ocr->reply = reply(200, R"({"pages": []})");
    }
    Stored store(const std::string& id = "job-7") {
        return ResultStore(clients).store(
            id, [this](const StoreRefusal& r) { refusals.push_back(r); }, [this] { return place(); });
    }
    // Counts the call before it may throw, so places_read includes attempts that failed.
    SftpPlace place() {
        ++places_read;
        if (place_fails) throw Error(ErrorKind::outside_input, "FTPPR이 포트 번호가 아닙니다");
        return {"store.test", 2222, "tovi", "secret", "results"};
    }
    bool temp_empty() const { return entry_names(temp_.path()).empty(); }

    Clients clients;
    std::shared_ptr<ScriptedWebHost> web;
    std::shared_ptr<ScriptedOcr> ocr;
    std::shared_ptr<RecordingSftp> sftp;
    std::vector<StoreRefusal> refusals;
    int places_read = 0;
    bool place_fails = false;

private:
    // Has to stay above tmp_: members are constructed in the order they are declared, and tmp_
    // takes its value from this folder's path.
    TempDir temp_;
    ScopedEnv tmp_;
};

// file_size is handed on as it came. A missing key gives no value, while a null gives a value that
// is JSON null, and the two compare as different.
TEST_F(Store, StoredByTheWebHostNeedsNoFallBack) {
    struct Case {
        const char* body;
        std::optional<Json> file_size;
    };
    const Case cases[] = {{R"({"success": true, "file_size": 1234})", Json(1234)},
                          {R"({"success": true})", std::nullopt},
                          {R"({"success": true, "file_size": null})", Json()},
                          {R"({"success": true, "file_size": "many"})", Json("many")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        web->reply = reply(200, c.body);
        const Stored s = store();
        EXPECT_TRUE(s.on_server);
        EXPECT_EQ(s.file_size, c.file_size) << "the caller decides what a size that is no number means";
    }
    EXPECT_EQ(web->asked.back(), "job-7 job-7.json");
    EXPECT_TRUE(refusals.empty());
    EXPECT_TRUE(ocr->asked.empty());
    EXPECT_TRUE(sftp->sent.empty());
    // The SFTP settings are not even read while the web host does its work.
    EXPECT_EQ(places_read, 0);
}

// A refusal reaches the callback once, with the reply's status and body and, when no reply came,
// the transport error. As with file_size, a missing error differs from a null one. The string
// "yes" does not count as success.
TEST_F(Store, EveryRefusalIsToldAndFallsBackToTheSftpStore) {
    web::Response no_reply;
    no_reply.error = "연결 시간 초과";
    struct Case {
        const char* name;
        web::Response reply;
        StoreRefusal::Why why;
        std::optional<Json> error;
    };
    const Case cases[] = {
        {"no reply", no_reply, StoreRefusal::Why::no_reply, std::nullopt},
        {"status", reply(500, "down"), StoreRefusal::Why::status, std::nullopt},
        {"not JSON", reply(200, "<html>"), StoreRefusal::Why::not_json, std::nullopt},
        {"not stored", reply(200, R"({"success": false, "error": "디스크 가득"})"), StoreRefusal::Why::not_stored,
         Json("디스크 가득")},
        {"error null", reply(200, R"({"success": false, "error": null})"), StoreRefusal::Why::not_stored, Json()},
        {"success not true", reply(200, R"({"success": "yes"})"), StoreRefusal::Why::not_stored, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        refusals.clear();
        sftp->sent.clear();
        web->reply = c.reply;
        const Stored s = store();
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_EQ(refusals[0].why, c.why);
        EXPECT_EQ(refusals[0].status, c.reply.status);
        EXPECT_EQ(refusals[0].body, c.reply.body);
        EXPECT_EQ(refusals[0].transport, c.reply.ok ? "" : "연결 시간 초과");
        EXPECT_EQ(refusals[0].error, c.error);
        EXPECT_FALSE(s.on_server);
        // The size is that of the body fetched from the OCR service, 13 bytes for {"pages": []},
        // as the web host gave none.
        EXPECT_EQ(s.bytes, static_cast<long long>(ocr->reply.body.size()));
        EXPECT_EQ(sftp->sent, std::vector<std::string>{"store.test:2222 tovi results/job-7.json {\"pages\": []}"});
        EXPECT_TRUE(temp_empty());
    }
    // `asked` is not cleared between the cases, so it holds one fetch for each of the six.
    EXPECT_EQ(ocr->asked, std::vector<std::string>(std::size(cases), "job-7"));
}

// When the fall-back fails as well, store() throws and the caller gets no Stored. The four cases
// fail at the fetch, at the settings and at the upload, and the temporary folder has to be empty
// after each.
TEST_F(Store, AFailedFallBackThrowsAndLeavesNoTemporaryFile) {
    web->reply = reply(503, "busy");
    struct Case {
        const char* name;
        std::function<void(Store&)> set;
        const char* what;
        bool uploaded;
    };
    const Case cases[] = {
        {"OCR refuses", [](Store& t) { t.ocr->reply = reply(404, "none"); }, "결과 요청 실패 (상태코드: 404)", false},
        {"OCR unreachable",
         [](Store& t) {
             t.ocr->reply = web::Response{};
             t.ocr->reply.error = "연결 실패";
         },
         "연결 실패", false},
        {"settings unreadable", [](Store& t) { t.place_fails = true; }, "SFTP 설정을 불러올 수 없습니다.", false},
        {"upload refused", [](Store& t) { t.sftp->fails = true; }, "연결 거부", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the previous case set, so that a case fails for its own reason alone.
        ocr->reply = reply(200, "{}");
        place_fails = false;
        sftp->fails = false;
        sftp->sent.clear();
        c.set(*this);
        log::Capture logs;
        try {
            store();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.what);
        }
        EXPECT_EQ(!sftp->sent.empty(), c.uploaded);
        // The detail of a settings failure goes to the log, and the exception carries a general
        // message instead. The other cases must not log it.
        EXPECT_EQ(logs.contains("SFTP 설정 로딩 오류: FTPPR이 포트 번호가 아닙니다"), place_fails);
        EXPECT_TRUE(temp_empty());
    }
}

TEST_F(Store, AJobIdThatCannotNameAFileIsNeverFetchedOrUploaded) {
    // The web host refuses, so without a check on the id the fall-back would go on to use it as a
    // file name. The error has to come before the fetch. An empty id is refused like one with a
    // slash.
    web->reply = reply(500, "");
    for (const char* id : {"../etc/passwd", "a/b", ""}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(store(id), Error);
    }
    EXPECT_TRUE(ocr->asked.empty());
    EXPECT_TRUE(sftp->sent.empty());
}

}  // namespace
}  // namespace tovi::test
