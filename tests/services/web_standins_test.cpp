#include <gtest/gtest.h>

#include <fstream>

#include "engine/services/web_client.h"
#include "tests/support/standins.h"

namespace fs = std::filesystem;

TEST(WebHost, ServesFilesOverVerifiedHttps) {
    TOVI_REQUIRE_STANDINS(s);
    s->reset();
    const std::string ca = s->var("TOVI_STANDIN_CA");
    // The process id in the name keeps parallel runs from sharing a file.
    const fs::path file =
        fs::path(s->var("TOVI_WEB_ROOT")) / "json" / ("web_test_" + std::to_string(::getpid()) + ".json");
    fs::create_directories(file.parent_path());
    std::ofstream(file) << R"({"pages": []})";
    const std::string path = "/json/" + file.filename().string();

    auto r = tovi::web::get(tovi::web::host_url(s->var("TOVI_WEB_HOST"), path), ca);
    EXPECT_TRUE(r.success()) << r.error;
    EXPECT_EQ(r.body, R"({"pages": []})");

    r = tovi::web::get(tovi::web::host_url(s->var("TOVI_WEB_HOST"), "/json/no_such_job.json"), ca);
    // `ok` says that an answer arrived, success() also looks at the status: a 404 is ok but no
    // success, a rejected certificate is neither.
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.status, 404);
    EXPECT_FALSE(r.success());

    // Same content, but a certificate from a CA that is not trusted.
    r = tovi::web::get(tovi::web::host_url(s->var("TOVI_BADCERT_HOST"), path), ca);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.success());
    fs::remove(file);
}
