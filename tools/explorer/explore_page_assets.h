// SPDX-License-Identifier: Apache-2.0
#pragma once

// The explorer's page as the files under page/ hold it, compiled in: the server serves it from memory and
// reads no file for it.

namespace velmozel::workbench::explore_assets {

extern const char* const kHtml;    // page/explore.html
extern const char* const kStyle;   // page/explore.css
extern const char* const kScript;  // page/explore.js

}  // namespace velmozel::workbench::explore_assets
