// SPDX-License-Identifier: Apache-2.0
#pragma once

// The shipped example tuning and scene, read once from the source tree.

#include <memory>
#include <string>
#include <vector>

#include "inputs/scene.h"

// The text of examples/tuning.json.
const std::string& ExampleTuningDescription();

// The container built from examples/tuning.json.
const std::vector<char>& ExampleTuning();

// The steps of examples/scene.json.
const velmozel::workbench::Scene& ExampleScene();
