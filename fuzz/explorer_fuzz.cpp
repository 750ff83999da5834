// SPDX-License-Identifier: Apache-2.0
// The explorer's server on fuzz requests (explorer_requests.h): each request passes its guard as the server's
// does, from its method and headers, and one that is let in goes by its route to the explorer, over a scratch
// copy of the example tuning opened afresh for every input, on the example scene. What the explorer promises:
// every reply is a JSON object, a refusal says why, no request fails as only a fault would fail it (nothing
// else writes the scratch file), and a tuning it saved is one that opens again.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "example_inputs.h"
#include "explorer.h"
#include "explorer_requests.h"
#include "explorer_routes.h"
#include "request_guard.h"
#include "tuning_document.h"

namespace {

using velmozel::workbench::Explorer;
using velmozel::workbench::ExplorerRoute;
using velmozel::workbench::Reply;

[[noreturn]] void Fault(const ExplorerRequest& r, const Reply& reply, const std::string& what) {
    std::fprintf(stderr, "%s %s: status %d: %s\n%.2000s\n", r.method.c_str(), r.target.c_str(), reply.status,
                 what.c_str(), reply.body.c_str());
    std::abort();
}

// A directory of the process's own for the tuning file, removed when the process ends.
const std::filesystem::path& ScratchDir() {
    static const std::filesystem::path dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmozel_explorer_fuzz_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] { std::filesystem::remove_all(ScratchDir()); });
        return std::filesystem::path(pattern);
    }();
    return dir;
}

// The route the server takes for a request its guard let in; null when it has none (404).
const ExplorerRoute* RouteOf(const ExplorerRequest& r) {
    const std::string method = r.method == "HEAD" ? "GET" : r.method;
    const std::string path = r.target.substr(0, r.target.find('?'));
    for (const ExplorerRoute& route : velmozel::workbench::ExplorerRoutes()) {
        if (method == route.method && path == route.path) return &route;
    }
    return nullptr;
}

void CheckReply(const ExplorerRequest& r, const ExplorerRoute& route, const Reply& reply,
                const std::string& tuning_path) {
    if (std::string(route.content_type) != velmozel::workbench::kJsonReply) return;
    const nlohmann::json j = nlohmann::json::parse(reply.body, nullptr, false);
    if (!j.is_object()) Fault(r, reply, "the reply is not a JSON object");
    const bool refused = reply.status != 200;
    if (refused && !(j.contains("error") && j["error"].is_string())) Fault(r, reply, "a refusal without why");
    // 400: a malformed request; 422: an edit not kept. 409 (the file changed on disk) and 500 (it could not
    // be written) have no cause here.
    if (refused && reply.status != 400 && reply.status != 422) Fault(r, reply, "refused as only a fault is");
    if (!refused && j.contains("error")) Fault(r, reply, "served with an error");
    if (j.value("saved", false)) {
        velmozel::workbench::TuningDocument saved;
        std::string error;
        if (!saved.Open(tuning_path, error)) Fault(r, reply, "the saved tuning does not open: " + error);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ExplorerSession session =
        ParseExplorerSession(std::string(reinterpret_cast<const char*>(data), size));
    const std::string path = (ScratchDir() / session.tuning_file).string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (session.tuning_file == "tuning.bin") {
            out.write(ExampleTuning().data(), static_cast<std::streamsize>(ExampleTuning().size()));
        } else {
            out << ExampleTuningDescription();
        }
    }
    velmozel::workbench::TuningDocument tuning;
    std::string error;
    if (!tuning.Open(path, error)) {
        std::fprintf(stderr, "the example tuning does not open: %s\n", error.c_str());
        std::abort();
    }
    Explorer explorer(ExampleScene(), "examples/scene.json", std::move(tuning));

    for (const ExplorerRequest& r : session.requests) {
        const velmozel::workbench::RequestFacts facts{r.method,
                                                      r.Header("host"),
                                                      r.Header("origin"),
                                                      r.Header("content-type"),
                                                      r.Header("content-length"),
                                                      r.Header("transfer-encoding"),
                                                      r.Header("content-encoding")};
        if (velmozel::workbench::RefusalOf(facts, kExplorerFuzzPort).status != 0) continue;
        const ExplorerRoute* route = RouteOf(r);
        if (route == nullptr) continue;
        CheckReply(r, *route, route->answer(explorer, r.body), path);
    }
    return 0;
}
