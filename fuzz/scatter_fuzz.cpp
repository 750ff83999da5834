// SPDX-License-Identifier: Apache-2.0
// The scatter-to-grid utilities on a sequence of operations read from fuzz bytes: list building (including
// list headers with any count and dimension), grid building, and point lookups with any method, position and
// cell index.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "byte_stream.h"
#include "interp/scatter_grid.h"

namespace {
// kOpCount must stay last: the op byte is reduced modulo it, so every byte selects an operation (7
// % 6 gives kAddVertex).
enum Op : uint8_t { kListInit, kAddVertex, kBuildGrid, kLookUp, kReadCell, kListHeader, kOpCount };
constexpr int kMaxOps = 256;

InterpMachine::xo_isp_interpolatio_method Method(int32_t m) {
    return static_cast<InterpMachine::xo_isp_interpolatio_method>(m);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    auto list = std::make_unique<xo_isp_list>();
    auto grid = std::make_unique<xo_isp_grid>();
    // Both structures are initialised before the loop, since the first operation may already be a
    // build or a lookup.
    ListInit(list.get(), 1);
    GridInit(grid.get());

    for (int n = 0; n < kMaxOps && in.Remaining() > 0; ++n) {
        switch (in.Read<uint8_t>() % kOpCount) {
            case kListInit:
                ListInit(list.get(), in.Read<int8_t>());
                break;
            case kAddVertex: {
                // Coordinates go into locals first because the evaluation order of function
                // arguments is unspecified; at most one read stays inside a call, so an input
                // always replays the same way.
                const auto x = in.Read<float>();
                const auto y = in.Read<float>();
                ListAddVertex(list.get(), x, y, in.Read<float>());
                break;
            }
            case kBuildGrid:
                // Each build starts from a freshly initialised grid; later lookups use it until
                // the next build.
                GridInit(grid.get());
                GridBulidFromList(grid.get(), list.get(), Method(in.Read<int8_t>()));
                break;
            case kLookUp: {
                const auto method = Method(in.Read<int8_t>());
                const auto x = in.Read<float>();
                const auto y = in.Read<float>();
                int ix = 0;
                int iy = 0;
                float out = 0.0f;
                // The cell index is used only when the search reports success.
                if (GetStartPointIdx(grid.get(), method, x, y, &ix, &iy) == kScatterGridOk) {
                    GridIterpPoint(grid.get(), method, x, y, ix, iy, &out);
                }
                break;
            }
            case kReadCell: {
                const auto method = Method(in.Read<int8_t>());
                const auto x = in.Read<float>();
                const auto y = in.Read<float>();
                // Unlike kLookUp, the cell index comes straight from the stream, so it can be
                // negative or far outside the grid.
                const auto ix = in.Read<int32_t>();
                float out = 0.0f;
                GridIterpPoint(grid.get(), method, x, y, ix, in.Read<int32_t>(), &out);
                break;
            }
            case kListHeader:
                // Overwrites the header but not the vertices, so the count need not match what was
                // added.
                list->count = in.Read<int32_t>();
                list->dims = in.Read<int32_t>();
                break;
        }
    }
    return 0;
}
