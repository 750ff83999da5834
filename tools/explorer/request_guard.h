// SPDX-License-Identifier: Apache-2.0
#pragma once

// What the explorer's server lets in. It listens on the loopback address only, and a request must also say
// so: its Host is 127.0.0.1:PORT or localhost:PORT (a name that merely resolves to this machine is another
// site, as DNS rebinding makes it), and its Origin, when present, is that same address. A page from
// anywhere else cannot drive the explorer. Request bodies are small JSON documents of bounded size, sent
// plainly (no transfer or content encoding to unpack).

#include <cstddef>
#include <string>

namespace velmozel::workbench {

// The most bytes a request body may hold.
constexpr size_t kMaxRequestBody = 64 * 1024;

struct RequestFacts {
    std::string method;             // "GET", "POST", ...
    std::string host;               // the Host header ("" when absent)
    std::string origin;             // the Origin header ("" when absent)
    std::string content_type;       // "" when absent
    std::string content_length;     // "" when absent
    std::string transfer_encoding;  // "" when absent
    std::string content_encoding;   // "" when absent
};

struct Refusal {
    int status = 0;   // 0: served; otherwise the HTTP status of the refusal (403, 405, 411, 413, 415)
    std::string why;  // e.g. "host \"evil.example:8080\" is not this server's address (127.0.0.1:8080)"
};

// Whether a request to the server listening on 127.0.0.1:`port` is served, from its method and headers
// (checked before its body is read).
Refusal RefusalOf(const RequestFacts& request, int port);

}  // namespace velmozel::workbench
