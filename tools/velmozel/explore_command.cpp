// SPDX-License-Identifier: Apache-2.0
#include "explore_command.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <thread>

#include "explorer.h"
#include "explorer_routes.h"
#include "inputs/scene.h"
#include "library_switch.h"
#include "request_guard.h"
#include "tuning_document.h"

namespace velmozel_tool {

using namespace velmozel::workbench;

namespace {

int Error(const std::string& message) {
    std::fprintf(stderr, "velmozel explore: %s\n", message.c_str());
    return 2;
}

}  // namespace

int ExploreCommand(const ExploreOptions& o) {
    std::string error;
    Scene scene;
    if (!LoadScene(o.scene_path, scene, error)) return Error(error);
    // One pipe is passed, so an empty request keeps this binary's library. A request for the other
    // one replaces the process here, before the tuning is opened or a port is taken.
    if (!UseLibraryFor(o.library, 1, error)) return Error(error);
    TuningDocument tuning;
    if (!tuning.Open(o.tuning_path, error)) return Error(error);
    // The scene and the tuning are moved from and must not be used below this line.
    Explorer explorer(std::move(scene), o.scene_path, std::move(tuning));

    // Interrupts are taken by one thread, which stops the server; the server's threads never see them.
    sigset_t stop_signals;
    // New threads inherit the signal mask, so blocking has to come before the server and the
    // stopper thread start. sigwait also needs its signals blocked, or their default action would
    // end the process first.
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    httplib::Server server;
    server.set_payload_max_length(kMaxRequestBody);
    // A reply's header and body go out as written: no wait for the client's delayed acknowledgement.
    server.set_tcp_nodelay(true);
    int port = o.port;
    // Binding to any port returns the number picked, or a negative value on failure; the
    // fixed-port branch sets -1 to share the test below.
    if (o.port == 0) {
        port = server.bind_to_any_port("127.0.0.1");
    } else if (!server.bind_to_port("127.0.0.1", o.port)) {
        port = -1;
    }
    if (port < 0)
        return Error("cannot listen on 127.0.0.1:" + std::to_string(o.port) +
                     " (is it in use? --port 0 picks a free port)");

    // Every request is checked before its body is read.
    server.set_pre_routing_handler([port](const httplib::Request& req, httplib::Response& res) {
        RequestFacts facts{req.method,
                           req.get_header_value("Host"),
                           req.get_header_value("Origin"),
                           req.get_header_value("Content-Type"),
                           req.get_header_value("Content-Length"),
                           req.get_header_value("Transfer-Encoding"),
                           req.get_header_value("Content-Encoding")};
        // The check gets the port actually bound, not the requested one, which may be 0. The reply
        // headers are set before the verdict is looked at, so refused replies carry them too.
        const Refusal refusal = RefusalOf(facts, port);
        // Nothing of the page may be framed by another page or fetched from elsewhere.
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Content-Security-Policy",
                       "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                       "connect-src 'self'; img-src data:; frame-ancestors 'none'");
        // Status 0 means no refusal: Unhandled lets httplib go on to the route's handler, while
        // Handled below ends the request with the error reply.
        if (refusal.status == 0) return httplib::Server::HandlerResponse::Unhandled;
        std::fprintf(stderr, "velmozel explore: refused %s %s: %s\n", req.method.c_str(), req.path.c_str(),
                     refusal.why.c_str());
        res.status = refusal.status;
        res.set_content(nlohmann::json{{"error", refusal.why}}.dump(), kJsonReply);
        return httplib::Server::HandlerResponse::Handled;
    });
    for (const ExplorerRoute& route : ExplorerRoutes()) {
        // The handler keeps references to the route entry and the explorer, so both must outlive
        // the server. httplib calls handlers from its pool of worker threads.
        const auto serve = [&explorer, &route](const httplib::Request& req, httplib::Response& res) {
            const Reply reply = route.answer(explorer, req.body);
            res.status = reply.status;
            res.set_content(reply.body, route.content_type);
        };
        if (std::string(route.method) == "GET") {
            server.Get(route.path, serve);
        } else {
            server.Post(route.path, serve);
        }
    }

    std::thread stopper([&server, stop_signals]() {
        int signal = 0;
        sigwait(&stop_signals, &signal);
        server.stop();
    });
    std::printf("velmozel explore: http://127.0.0.1:%d/  (tuning %s; Ctrl-C stops it)\n", port,
                o.tuning_path.c_str());
    // The next call blocks until the server stops, so without the flush the address could sit in
    // the buffer when standard output is not a terminal.
    std::fflush(stdout);
    const bool served = server.listen_after_bind();
    // If no interrupt came, the stopper is still in sigwait and the join would hang; this signal
    // wakes it. After an interrupt it has already left sigwait, and the extra signal stays blocked
    // in that thread.
    pthread_kill(stopper.native_handle(), SIGTERM);  // (when the server stopped of itself)
    stopper.join();
    return served ? 0 : Error("the server stopped with an error");
}

void AddExploreCommand(CLI::App& app, int& status) {
    auto explore = std::make_shared<ExploreOptions>();
    CLI::App* explore_cmd = app.add_subcommand(
        "explore",
        "serve a page on 127.0.0.1 that reruns the engine as its controls move and edits the tuning");
    explore_cmd
        ->add_option("--tuning", explore->tuning_path,
                     "tuning description (.json) or container to explore and edit")
        ->required();
    explore_cmd->add_option("--scene", explore->scene_path,
                            "scene file (JSON) whose steps are the operating points to start from");
    explore_cmd->add_option("--library", explore->library, "engine library (default: single)")
        ->check(CLI::IsMember({"single", "vek"}));
    explore_cmd->add_option("--port", explore->port, "port on 127.0.0.1 (default 0: any free port)")
        ->check(CLI::Range(0, 65535));
    explore_cmd->callback([explore, &status]() { status = ExploreCommand(*explore); });
}

}  // namespace velmozel_tool
