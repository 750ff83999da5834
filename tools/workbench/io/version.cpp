// SPDX-License-Identifier: Apache-2.0
#include "io/version.h"

namespace velmozel::workbench {

const char* ProjectVersion() {
    return VELMOZEL_PROJECT_VERSION;
}

}  // namespace velmozel::workbench
