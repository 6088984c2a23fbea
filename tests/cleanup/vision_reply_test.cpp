// The readers of the key, the token reply and the annotate reply.

#include "app/cleanup/vision_reply.h"

#include <gtest/gtest.h>

using namespace tovi::cleanup;

TEST(ParseServiceAccountKey, NeedsEmailKeyAndTokenAddress) {
    const ServiceAccountKey key = parse_service_account_key(
        R"({"type":"service_account","client_email":"a@b.example","private_key":"PEM","token_uri":"https://t.test/token"})");
    EXPECT_EQ(key.client_email, "a@b.example");
    EXPECT_EQ(key.private_key, "PEM");
    EXPECT_EQ(key.token_uri, "https://t.test/token");
    for (const char* bad : {"", "not json", "[]", R"({"client_email":"a","token_uri":"t"})",
                            R"({"client_email":"a","private_key":"","token_uri":"t"})",
                            R"({"client_email":1,"private_key":"k","token_uri":"t"})"})
        EXPECT_THROW(parse_service_account_key(bad), VisionFormatError) << bad;
}

TEST(ParseServiceAccountKey, ErrorsNeverQuoteTheKey) {
    try {
        parse_service_account_key(R"({"private_key":"-----BEGIN PRIVATE KEY-----SECRETBYTES","token_uri":"t"})");
        FAIL();
    } catch (const VisionFormatError& e) {
        EXPECT_EQ(std::string(e.what()).find("SECRETBYTES"), std::string::npos);
    }
}

TEST(ParseTokenReply, AccessTokenOrError) {
    EXPECT_EQ(parse_token_reply(R"({"access_token":"tok","expires_in":3600})"), "tok");
    for (const char* bad : {"{}", R"({"access_token":""})", "<html>", "[1]"})
        EXPECT_THROW(parse_token_reply(bad), VisionFormatError) << bad;
}

TEST(ParseAnnotateReply, BlocksAcrossPagesWithOmittedCoordinatesAndScale) {
    const std::string reply = R"({"responses":[{"fullTextAnnotation":{"pages":[
        {"blocks":[
          {"boundingBox":{"vertices":[{"x":100,"y":20},{"x":300,"y":20},{"x":300,"y":80},{"x":100,"y":80}]},
           "paragraphs":[{"words":[{"confidence":0.75},{"confidence":0.25}]},{"words":[{"confidence":0.5}]}]},
          {"boundingBox":{"vertices":[{},{"x":50},{"x":50,"y":40},{"y":40}]}}
        ]},
        {"blocks":[{"boundingBox":{"vertices":[{"x":7,"y":9},{"x":8,"y":10}]},
                    "paragraphs":[{"words":[{"confidence":1.0}]}]}]}
    ]}}]})";
    const AnnotateReply plain = parse_annotate_reply(reply, 1.0);
    ASSERT_TRUE(plain.has_annotation);
    ASSERT_EQ(plain.blocks.size(), 3u);
    EXPECT_EQ(plain.blocks[0], (TextBlock{0, 100, 20, 200, 60, 0.5}));
    EXPECT_EQ(plain.blocks[1], (TextBlock{1, 0, 0, 50, 40, 0.0})) << "an omitted x or y is 0; no words: 0.0";
    EXPECT_EQ(plain.blocks[2].id, 2) << "numbered across pages";

    // A 5000 x 7000 page was sent at 4096 / 7000: x = 100 comes back as 170.
    const AnnotateReply scaled = parse_annotate_reply(reply, 4096.0 / 7000.0);
    EXPECT_EQ(scaled.blocks[0].x, 170);
    EXPECT_EQ(scaled.blocks[0].w, 341);
}

TEST(ParseAnnotateReply, ErrorsAndMissingAnnotation) {
    struct Case {
        const char* reply;
        std::string error;
        bool annotation;
    } cases[] = {
        {R"({"responses":[{"error":{"code":3,"message":"Bad image data."}}]})", "Bad image data.", false},
        {R"({"error":{"code":401,"message":"Request had invalid authentication credentials."}})",
         "Request had invalid authentication credentials.", false},
        {R"({"responses":[{}]})", "", false},
        {R"({"responses":[]})", "", false},
        {R"({"responses":[{"fullTextAnnotation":{}}]})", "", true},
    };
    for (const auto& c : cases) {
        const AnnotateReply r = parse_annotate_reply(c.reply, 1.0);
        EXPECT_EQ(r.error_message, c.error) << c.reply;
        EXPECT_EQ(r.has_annotation, c.annotation) << c.reply;
        EXPECT_TRUE(r.blocks.empty());
    }
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    for (const std::string& bad : {std::string("garbage"), std::string("[]"), deep,
                                   std::string(R"({"responses":[{"fullTextAnnotation":{"pages":[{"blocks":[)"
                                               R"({"boundingBox":{"vertices":[{"x":"1"}]}}]}]}}]})"),
                                   std::string(R"({"responses":[{"fullTextAnnotation":{"pages":[{"blocks":[)"
                                               R"({"boundingBox":{"vertices":[{"x":1e300}]}}]}]}}]})")})
        EXPECT_THROW(parse_annotate_reply(bad, 1.0), VisionFormatError) << bad.substr(0, 40);
}
