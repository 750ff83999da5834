// SPDX-License-Identifier: Apache-2.0
#include "request_guard.h"

#include <gtest/gtest.h>

namespace velmozel::workbench {
namespace {

// Checks RefusalOf, which judges the facts of one HTTP request against the server's port and
// answers with a status and a reason, where status 0 means the request is served. Both tests walk
// tables. The first varies the host and origin of a GET, the second the method and body headers of
// a POST that passes as built, so a refusal there comes from the header that was altered.
constexpr int kPort = 8117;

// With the origin left empty, the host alone decides.
RequestFacts Get(const std::string& host, const std::string& origin = "") {
    RequestFacts r;
    r.method = "GET";
    r.host = host;
    r.origin = origin;
    return r;
}

// The length is text, as in the header, so that a case can leave it out, garble it or make it too
// long for an integer type.
RequestFacts Post(const std::string& length = "120") {
    RequestFacts r = Get("127.0.0.1:8117", "http://127.0.0.1:8117");
    r.method = "POST";
    r.content_type = "application/json";
    r.content_length = length;
    return r;
}

TEST(RequestGuard, ServesOnlyRequestsAddressedToTheLoopbackServer) {
    struct Case {
        RequestFacts request;
        int status;
    };
    const Case cases[] = {
        {Get("127.0.0.1:8117"), 0},
        {Get("localhost:8117"), 0},
        {Get("LocalHost:8117"), 0},
        {Get("127.0.0.1:8117", "http://localhost:8117"), 0},
        // A page elsewhere, or a name that only resolves here (DNS rebinding), is another site.
        {Get("evil.example:8117"), 403},
        {Get("127.0.0.1.evil.example:8117"), 403},
        {Get("127.0.0.1:8118"), 403},
        {Get("127.0.0.1"), 403},
        {Get(""), 403},
        {Get("[::1]:8117"), 403},
        {Get("127.0.0.1:8117", "http://evil.example"), 403},
        {Get("127.0.0.1:8117", "https://127.0.0.1:8117"), 403},
        {Get("127.0.0.1:8117", "http://127.0.0.1:8118"), 403},
        {Get("127.0.0.1:8117", "null"), 403},
    };
    for (const Case& c : cases) {
        const Refusal r = RefusalOf(c.request, kPort);
        EXPECT_EQ(r.status, c.status)
            << "host " << c.request.host << ", origin " << c.request.origin << ": " << r.why;
        // A reason is given exactly when the request is refused.
        EXPECT_EQ(r.why.empty(), c.status == 0);
    }
}

TEST(RequestGuard, BodiesArePlainBoundedJson) {
    struct Case {
        const char* what;
        RequestFacts request;
        int status;
    };
    // Browsers let a page on another site post plain text and form bodies without a CORS
    // preflight, which application/json does not allow.
    RequestFacts text = Post();
    text.content_type = "text/plain";
    RequestFacts form = Post();
    form.content_type = "application/x-www-form-urlencoded";
    RequestFacts chunked = Post("");
    chunked.transfer_encoding = "chunked";
    // The length of 120 stays valid here but counts compressed bytes, so it would not bound the
    // unpacked body.
    RequestFacts gzip = Post();
    gzip.content_encoding = "gzip";
    RequestFacts put = Post();
    put.method = "PUT";
    const Case cases[] = {
        {"a small JSON body", Post(), 0},
        {"the largest body", Post(std::to_string(kMaxRequestBody)), 0},
        {"one byte more", Post(std::to_string(kMaxRequestBody + 1)), 413},
        {"a huge length", Post("99999999999999999999999999"), 413},
        {"no length", Post(""), 411},
        {"a length that is no number", Post("12a"), 411},
        {"chunked", chunked, 411},
        {"compressed", gzip, 411},
        {"text", text, 415},
        {"a form", form, 415},
        {"another method", put, 405},
    };
    // The limit itself passes and one byte more gives 413. The 26-digit length overflows 64 bits
    // and must still count as too large, not as a missing number.
    for (const Case& c : cases) EXPECT_EQ(RefusalOf(c.request, kPort).status, c.status) << c.what;
}

}  // namespace
}  // namespace velmozel::workbench
