// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace velmozel::workbench {

// The project's version ("1.1.0"), as the build's project() gives it: the libraries', the tool's and the
// Python package's.
const char* ProjectVersion();

}  // namespace velmozel::workbench
