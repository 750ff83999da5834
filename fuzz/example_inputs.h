// SPDX-License-Identifier: Apache-2.0
#pragma once

// The shipped example tuning and scene, read once from the source tree.

#include <memory>
#include <vector>

#include "scene.h"

// The container built from examples/tuning.json.
const std::vector<char>& ExampleTuning();

// The steps of examples/scene.json.
const velmozel::workbench::Scene& ExampleScene();
