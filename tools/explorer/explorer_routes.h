// SPDX-License-Identifier: Apache-2.0
#pragma once

// The explorer's requests as its server routes them: each method and path, and the request of the explorer
// that answers it. The server serves these and nothing else, after its guard (request_guard.h) has let the
// request in.

#include <string>
#include <vector>

#include "explorer.h"

namespace velmozel::workbench {

// The content type of every JSON reply, refusals included. JSON replies go out uncompressed: over the
// loopback the transfer costs less than compressing a few hundred kilobytes of charts (cpp-httplib compresses
// "application/json" as it stands, with the client's choice of codec, and brotli alone takes most of a
// second).
inline constexpr const char kJsonReply[] = "application/json; charset=utf-8";

struct ExplorerRoute {
    const char* method;        // "GET" (which serves HEAD too) or "POST"
    const char* path;          // matched whole
    const char* content_type;  // of the reply
    Reply (*answer)(Explorer& explorer, const std::string& body);
};

const std::vector<ExplorerRoute>& ExplorerRoutes();

}  // namespace velmozel::workbench
