// SPDX-License-Identifier: Apache-2.0
#pragma once

// The JSON face of a tuning container: `velmozel tuning build` reads it, `velmozel tuning show` writes it.
//
//   {
//     "magic": "UMEB",
//     "records": [
//       { "kind": "ull2", "header_word": 0, "skip": 0,
//         "entries": [ {"gain_key": 1.0, "tuning": [0, 0, 0, 0, 128, 128]} ] },
//       { "kind": "cpf", "use": [0, 1],
//         "sections": [ {
//           "gages":   [ {"id": 1, "type": "total_gain", "node_type": "f32", "nodes": [1, 4, 16],
//                         "interpolation": "linear"} ],
//           "domains": [ {"id": 1, "gages": [1]} ],
//           "records": [ {"kernel": "bnr",
//                         "params": [ {"id": 4, "type": "u8", "precision": 0, "domain": 1, "shape": [1],
//                                      "data": [10, 20, 30]} ]} ],
//           "tables":  [ {"value": 0, "cleared": 0} ]
//         } ] },
//       { "kind": "raw", "record_id": 900, "format_tag": 0, "reserved": 0, "body": "0a0b0c" }
//     ]
//   }
//
// Names stand for numbers where a number has a meaning: gage types and element types by the names of their
// tables (kGageTypes in tuning/cpf.h: "total_gain" 6, ...; kElementTypes in interp/void_buffer.h: "u8" 3,
// ...), node types ("s32" 0, "f32" 1), interpolation ("linear" 0, "nearest" 1) and kernels (the `Blocks`
// ids: "dpc" 3 ... "vhdr" 40); every field also takes the number itself, and a code without a name is
// written as its number. `use` gives, per frame-use index, the position of its
// section in `sections`, or null for none. A parameter's data lists its nodes outer gage first: flat, or
// nested by gage and node (`show` nests it).

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tuning/writer.h"

namespace velmozel::workbench {

// Reads a tuning description. False, with `error` set ("line 4, column 9: ..." or
// "records[0].sections[0].records[2].kernel: unknown kernel \"bnx\" (...)"), when the text is not a valid
// description. Warnings about tuning the engine will not use (nodes that do not ascend, a parameter without
// a shape) go to `warnings`. Never throws.
bool ParseTuningDescription(const std::string& text, velmozel::tuning::Container& out, std::string& error,
                            std::vector<std::string>* warnings = nullptr);

// Elements per node of a described parameter as the engine counts them: the first shape_rank sizes of its
// shape multiplied (1 for a rank below 1; 0 when it has none to evaluate).
long long ElementsPerNode(const velmozel::tuning::Param& p);

// The JSON text of a container description, as ParseTuningDescription reads it back.
std::string TuningDescriptionToJson(const velmozel::tuning::Container& container);

// JSON text in the layout `tuning show` writes: what fits on a line stays on it, long arrays of numbers wrap.
std::string PrettyJson(const nlohmann::ordered_json& j);

// The kernel name of a `Blocks` id ("bnr" for 17); null for an id that names no kernel.
const char* KernelName(int block_id);
// The `Blocks` id of a kernel name; -1 for an unknown name.
int KernelId(const std::string& name);
// "dpc, lin, ...": every kernel name, for messages.
std::string KernelNames();
// The block id of a kernel given by name ("bnr") or block id ("17"). False, with `error` set ("unknown kernel
// \"bnx\" (known: ..., or a block id)"), for anything else.
bool ParseKernel(const std::string& text, int& block, std::string& error);
// An element type given by name ("u8") or number ("6"); false for anything else.
bool ParseElementType(const std::string& text, int& type);
// "u32, u8, ...": every element type name, for messages.
std::string ElementTypeNames();
// The name of a gage type ("total_gain" for 6), or null.
const char* GageTypeName(int gage_type);
// The name of an element type in a description ("u8" for 3), or null for a code written as its number.
const char* ElementTypeName(int type);

}  // namespace velmozel::workbench
