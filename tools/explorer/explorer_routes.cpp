// SPDX-License-Identifier: Apache-2.0
#include "explorer_routes.h"

namespace velmozel::workbench {

// Joins each method and path to a lambda that calls the matching request of the explorer. The
// lambdas capture nothing, which lets them convert to the plain function pointer in ExplorerRoute.
// The table is built on the first call and shared by later ones.
const std::vector<ExplorerRoute>& ExplorerRoutes() {
    static const std::vector<ExplorerRoute> routes = {
        {"GET", "/", "text/html; charset=utf-8",
         [](Explorer&, const std::string&) {
             return Reply{200, Explorer::Page()};
         }},
        {"GET", "/api/state", kJsonReply, [](Explorer& e, const std::string&) { return e.State(); }},
        {"POST", "/api/run", kJsonReply, [](Explorer& e, const std::string& body) { return e.Run(body); }},
        {"POST", "/api/edit", kJsonReply, [](Explorer& e, const std::string& body) { return e.Edit(body); }},
        {"POST", "/api/undo", kJsonReply, [](Explorer& e, const std::string& body) { return e.Undo(body); }},
        {"POST", "/api/save", kJsonReply, [](Explorer& e, const std::string& body) { return e.Save(body); }},
    };
    return routes;
}

}  // namespace velmozel::workbench
