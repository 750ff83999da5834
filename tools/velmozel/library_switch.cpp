// SPDX-License-Identifier: Apache-2.0
#include "library_switch.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "run/engine_driver.h"

namespace velmozel_tool {

using velmozel::workbench::LibraryName;

namespace {
// Lets a command continue in the neighbouring binary when it needs the other engine library.
// SetCommandLine must run first, since ExecSibling rebuilds the argument list from these globals;
// UseLibraryFor decides which library is wanted and calls ExecSibling when this binary has
// another.
int g_argc = 0;
char** g_argv = nullptr;
}  // namespace

void SetCommandLine(int argc, char** argv) {
    g_argc = argc;
    g_argv = argv;
}

void ExecSibling(const std::string& library, std::string& error) {
    char self[PATH_MAX];
    // readlink adds no terminator, so one byte is kept back for it.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) {
        error = std::string("cannot find this program's directory: ") + std::strerror(errno);
        return;
    }
    self[n] = '\0';
    std::string path(self);
    const size_t slash = path.rfind('/');
    // The slash is kept: "/opt/bin/velmozel" becomes "/opt/bin/velmozel-vek".
    path = path.substr(0, slash + 1) + (library == "vek" ? "velmozel-vek" : "velmozel");

    std::vector<char*> args;
    args.push_back(const_cast<char*>(path.c_str()));
    for (int i = 1; i < g_argc; ++i) args.push_back(g_argv[i]);
    // execv finds the end of the list by this null pointer.
    args.push_back(nullptr);
    execv(path.c_str(), args.data());
    error =
        "cannot run " + path + " (the tool built on the " + library + " library): " + std::strerror(errno);
}

bool UseLibraryFor(const std::string& requested, int pipes, std::string& error) {
    // An explicit "single" with two pipes stays "single" and meets the check below.
    const std::string library = requested.empty() && pipes == 2 ? "vek" : requested;
    if (!library.empty() && library != LibraryName()) {
        ExecSibling(library, error);
        return false;
    }
    if (pipes == 2 && !VELMOZEL_VEK) {
        error = "two pipes need the Vek library (--library vek)";
        return false;
    }
    return true;
}

}  // namespace velmozel_tool
