// SPDX-License-Identifier: Apache-2.0
#include "request_guard.h"

#include <cctype>

namespace velmozel::workbench {

namespace {

// Decides from the method and headers alone whether a request is served. The checks run in a fixed
// order and the first that fails gives the status and reason; a default Refusal, status 0, means
// served. GET and HEAD return before the body checks, which only POST reaches.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool OwnHost(const std::string& host, int port) {
    const std::string p = ":" + std::to_string(port);
    const std::string h = Lower(host);
    return h == "127.0.0.1" + p || h == "localhost" + p;
}

bool OwnOrigin(const std::string& origin, int port) {
    const std::string prefix = "http://";
    const std::string o = Lower(origin);
    // An origin shorter than the prefix compares unequal, so substr runs only when the prefix is
    // there and cannot throw.
    return o.compare(0, prefix.size(), prefix) == 0 && OwnHost(o.substr(prefix.size()), port);
}

}  // namespace

Refusal RefusalOf(const RequestFacts& r, int port) {
    if (!OwnHost(r.host, port))
        return {403, "host \"" + r.host +
                         "\" is not this server's address (127.0.0.1:" + std::to_string(port) + ")"};
    if (!r.origin.empty() && !OwnOrigin(r.origin, port))
        return {403, "requests from \"" + r.origin + "\" are not served"};
    if (r.method == "GET" || r.method == "HEAD") return {};
    if (r.method != "POST") return {405, "method " + r.method + " is not served"};
    // Only JSON bodies: a page elsewhere cannot send one without asking first, and is refused then.
    if (Lower(r.content_type).compare(0, 16, "application/json") != 0)
        return {415, "a request body must be application/json"};
    if (!r.transfer_encoding.empty() || !r.content_encoding.empty())
        return {411, "a request body is sent plainly, with its length"};
    const std::string too_long = "a request body holds at most " + std::to_string(kMaxRequestBody) + " bytes";
    if (r.content_length.empty()) return {411, "a request body is sent with its length"};
    size_t length = 0;
    for (char c : r.content_length) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return {411, "the body's length is not a number"};
        length = length * 10 + static_cast<size_t>(c - '0');
        // Checking after each digit keeps `length` at 65536 or less before the next
        // multiplication, so a thirty-digit length gets 413 instead of wrapping around. Exactly
        // 65536 is accepted.
        if (length > kMaxRequestBody) return {413, too_long};
    }
    return {};
}

}  // namespace velmozel::workbench
