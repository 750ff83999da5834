// SPDX-License-Identifier: Apache-2.0
#pragma once

// The input of the explorer's fuzz target: which file the explorer opens, then the requests to its server as
// they arrive on one connection, one after another (HTTP/1.1 pipelining):
//
//   explore tuning.json                      the tuning file: "tuning.json" (a description) or
//                                            "tuning.bin" (a container); any other line opens tuning.json
//   POST /api/edit HTTP/1.1                  a request line (the version may be left out),
//   Host: 127.0.0.1:8117                     its headers,
//   Content-Type: application/json
//   Content-Length: 82
//                                            a blank line,
//   {"op": {"step": 0}, ...}                 and as many bytes of body as Content-Length says (none when
//                                            it is absent or not a number)
//                                            (blank lines before a request line are passed over)
//   GET /api/state HTTP/1.1                  the next request follows
//   ...
//
// Lines end in "\n" or "\r\n". Header names are matched without regard to case; a header given twice counts
// with its first value. Every text reads as some requests.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// The port the requests are addressed to.
constexpr int kExplorerFuzzPort = 8117;

// The most requests of an input that are served.
constexpr size_t kMaxExplorerRequests = 16;

struct ExplorerRequest {
    std::string method;
    std::string target;                          // the path, with its query if any
    std::map<std::string, std::string> headers;  // by lower-case name
    std::string body;

    // The value of header `lower_case_name`, "" when absent.
    std::string Header(const std::string& lower_case_name) const;
};

struct ExplorerSession {
    std::string tuning_file = "tuning.json";
    std::vector<ExplorerRequest> requests;  // at most kMaxExplorerRequests
};

ExplorerSession ParseExplorerSession(const std::string& text);

// The text of `session`, which ParseExplorerSession reads back (each request's Content-Length, when given,
// is written as its body's length; a body is followed by a line end).
std::string ExplorerSessionText(const ExplorerSession& session);
