// SPDX-License-Identifier: Apache-2.0
#pragma once

// Files for the workbench's and the explorer's tests: a fresh directory per test, and reading and writing
// files whole.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace velmozel::workbench {

// A directory of its own for the running test, removed with it.
class TestDir {
  public:
    // The test's name keeps it readable; a unique suffix keeps the same test of the two libraries' binaries,
    // which the suite runs at once, out of each other's way.
    TestDir() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string pattern =
            (std::filesystem::path(::testing::TempDir()) /
             (std::string("workbench_") + info->test_suite_name() + "_" + info->name() + "_XXXXXX"))
                .string();
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create a directory like " << pattern;
        path_ = pattern;
    }
    ~TestDir() { std::filesystem::remove_all(path_); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void Spit(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace velmozel::workbench
