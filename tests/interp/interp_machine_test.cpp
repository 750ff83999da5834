// SPDX-License-Identifier: Apache-2.0
#include "interp/interp_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <vector>

#include "engine/velmozel_impl.h"
#include "support/gain_tuning.h"
#include "tuning/conversions.h"
#include "velmozel/records.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Gages laid out in memory as a relocated section holds them, and a machine over them (axis k = gage k).
class Axes {
  public:
    // Appends one gage and returns the object so that calls can be chained. Nodes are given as
    // doubles and stored as four bytes each, either as a 32-bit integer (dropping any fraction) or
    // as a single-precision float.
    Axes& Add(NodeType t, std::vector<double> nodes, int interpolation = INTERPOLATION_LINEAR) {
        std::vector<unsigned char>& bytes = node_bytes_.emplace_back(4 * nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (t == NodeType_s32) {
                const int32_t v = static_cast<int32_t>(nodes[i]);
                std::memcpy(&bytes[4 * i], &v, 4);
            } else {
                const float v = static_cast<float>(nodes[i]);
                std::memcpy(&bytes[4 * i], &v, 4);
            }
        }
        ISPGage g{};
        // The id equals the gage's position, because Machine() names axes by position.
        g.id = static_cast<int32_t>(gages_.size());
        g.node_type = t;
        // The count is held in eight bits, so a gage here can have at most 255 nodes.
        g.node_count = static_cast<uint8_t>(nodes.size());
        // A gage without nodes gets address 0, as there is no node storage to point at.
        g.nodes.value = bytes.empty() ? 0 : reinterpret_cast<uintptr_t>(bytes.data());
        g.interpolation = interpolation;
        gages_.push_back(g);
        return *this;
    }
    // The machine borrows gages_ and the node bytes, so this object must outlive it. Call this
    // after the last Add, since a later one can reallocate gages_ and leave the machine with a
    // stale pointer.
    InterpMachine Machine() const {
        int axes[3] = {0, 1, 2};
        return InterpMachine(static_cast<int>(gages_.size()), gages_.data(), axes);
    }

  private:
    // Appending to a deque does not move its existing elements, so the node addresses already
    // written into gages_ stay valid. A copied Axes would still point at the node bytes of the
    // object it was copied from.
    std::deque<std::vector<unsigned char>> node_bytes_;
    std::vector<ISPGage> gages_;
};

// A value on an inner node starts the bracket above it, so 2.0 gives (1, 2) and not (0, 1). Below
// the first node, or at or past the last, both indices name the same end node, which is what
// prevents extrapolation. NaN behaves like a value below the first node.
TEST(InterpMachine, BracketsOnTheNodesWithoutExtrapolating) {
    Axes axes;
    axes.Add(NodeType_f32, {1.0, 2.0, 4.0});
    const InterpMachine m = axes.Machine();
    struct Case {
        float x;
        int lo, hi;
    };
    const Case cases[] = {{-kInf, 0, 0}, {0.0f, 0, 0}, {1.0f, 0, 0}, {1.5f, 0, 1}, {2.0f, 1, 2},
                          {3.9f, 1, 2},  {4.0f, 2, 2}, {9.0f, 2, 2}, {kInf, 2, 2}, {kNaN, 0, 0}};
    for (const Case& c : cases) {
        // Both start at -1, which is no valid index, so a bound that was never written would show.
        int lo = -1, hi = -1;
        m.findLUboundIndex(lo, hi, 0, c.x);
        EXPECT_EQ(lo, c.lo) << c.x;
        EXPECT_EQ(hi, c.hi) << c.x;
    }
}

// Values between nodes are blended and values outside take the end node's data. At 1.5, halfway
// between nodes 1 and 2, the elements blend to 15 and -15; adding one half gives 15.5 and -14.5,
// stored as 15 and -14.
TEST(InterpMachine, OneAxisLinearGivesNodeDataAtAndBeyondTheNodes) {
    Axes axes;
    axes.Add(NodeType_s32, {1, 2, 4});
    const InterpMachine m = axes.Machine();
    const int16_t data[] = {10, -10, 20, -20, 40, -40};  // two elements per node
    // The elements of one node lie next to each other, so element e of node n is data[2 * n + e].
    const int shape[] = {2};
    struct Case {
        float x;
        int32_t e0, e1;
    };
    // The store rule adds one half and truncates toward zero, so a negative whole number n stores n + 1.
    const Case cases[] = {{0.5f, 10, -9},  {1.5f, 15, -14}, {2.0f, 20, -19}, {3.0f, 30, -29},
                          {4.0f, 40, -39}, {8.0f, 40, -39}, {kNaN, 10, -9}};
    for (const Case& c : cases) {
        float gv[3] = {c.x, 0, 0};
        int32_t out[2] = {};
        ASSERT_TRUE(m.Interpolate(Type_s16, data, 1, shape, gv, Type_u32_0, out));
        EXPECT_EQ(out[0], c.e0) << c.x;
        EXPECT_EQ(out[1], c.e1) << c.x;
    }
}

TEST(InterpMachine, StoresResultPlusOneHalfTruncatedTowardZero) {
    Axes axes;
    axes.Add(NodeType_f32, {0.0, 1.0});
    const InterpMachine m = axes.Machine();
    struct Case {
        int16_t hi_node;
        float x;
        int32_t stored;
    };
    // Blends 0 and hi_node at x.
    const Case cases[] = {{5, 0.5f, 3}, {-1, 0.5f, 0}, {-3, 0.5f, -1}, {-27, 0.1f, -2}, {27, 0.1f, 3}};
    for (const Case& c : cases) {
        const int16_t data[] = {0, c.hi_node};
        float gv[3] = {c.x, 0, 0};
        // As an output type of Interpolate, Type_s16 fills four bytes. If only two were written
        // over 99, a result of -1 would read back as 65535.
        int32_t out = 99;
        ASSERT_TRUE(m.Interpolate(Type_s16, data, 0, nullptr, gv, Type_s16, &out));
        EXPECT_EQ(out, c.stored) << c.hi_node << " at " << c.x;
    }
}

TEST(InterpMachine, StoresTheLowBitsInTheOutputTypesWidth) {
    Axes axes;
    // With a single node both bracket ends are that node, so the gage value has no influence and
    // the stored bits depend on the data alone.
    axes.Add(NodeType_s32, {0});
    const InterpMachine m = axes.Machine();
    struct Case {
        int out_type;
        int width;
    };
    // The types listed with width 1 or 2 store that many bytes; the others here, including the
    // unknown value 99, store four.
    const Case cases[] = {{3, 1}, {10, 1}, {6, 2}, {7, 2},  {0, 4}, {4, 4},
                          {5, 4}, {8, 4},  {9, 4}, {11, 4}, {99, 4}};
    // Values that do not fit are cut and not clamped: 300 stored in one byte leaves 44, and 70000
    // in two bytes leaves 4464. The bits of -1 are read as the unsigned 4294967295; a signed read
    // would give -1 + 0.5 = -0.5 and store 0.
    for (int32_t value : {300, -1, 70000}) {
        const int32_t data[] = {value};
        for (const Case& c : cases) {
            unsigned char out[8];
            // The buffer is longer than the widest store and filled with a pattern, so comparing
            // its full length also shows that no byte past the type's width was touched.
            std::memset(out, 0xAA, sizeof(out));
            float gv[3] = {0, 0, 0};
            ASSERT_TRUE(m.Interpolate(Type_u32_0, data, 0, nullptr, gv, static_cast<Type>(c.out_type), out));
            unsigned char expected[8];
            std::memset(expected, 0xAA, sizeof(expected));
            std::memcpy(expected, &value, c.width);  // little-endian low bytes
            EXPECT_EQ(0, std::memcmp(out, expected, sizeof(out))) << value << " as type " << c.out_type;
        }
    }
}

// At 1.0 both nodes are equally far away and the lower one wins. InterpolateCU decides the same
// tie the other way, so the two rules must not be merged.
TEST(InterpMachine, NearestTakesTheLowerNodeOnATie) {
    Axes axes;
    axes.Add(NodeType_f32, {0.0, 2.0}, INTERPOLATION_NEAREST);
    const InterpMachine m = axes.Machine();
    const uint8_t data[] = {10, 20};
    for (auto [x, expected] : {std::pair<float, int>{0.99f, 10}, {1.0f, 10}, {1.01f, 20}}) {
        float gv[3] = {x, 0, 0};
        uint8_t out = 0;
        ASSERT_TRUE(m.Interpolate(Type_u8, data, 0, nullptr, gv, Type_u8, &out));
        EXPECT_EQ(out, expected) << x;
    }
}

// The gage value lies midway between nodes 1e-12 apart. An ordinary blend would give about 503.5,
// so a result of 7 shows that such a small distance is treated as none and the lower node is
// taken.
TEST(InterpMachine, CoincidentNodesGiveTheLowerNodeWithoutDividing) {
    Axes axes;
    axes.Add(NodeType_f32, {0.0, 1e-12});
    const InterpMachine m = axes.Machine();
    const int16_t data[] = {7, 1000};
    float gv[3] = {5e-13f, 0, 0};
    int16_t out = 0;
    ASSERT_TRUE(m.Interpolate(Type_s16, data, 0, nullptr, gv, Type_s16_6, &out));
    EXPECT_EQ(out, 7);
}

// The outer gage stores floats and the inner one integers, so reading both in one format would put
// the brackets in the wrong place.
TEST(InterpMachine, TwoAxesReadEachGageInItsOwnNodeFormat) {
    Axes axes;
    axes.Add(NodeType_f32, {1.0, 3.0});       // outer
    axes.Add(NodeType_s32, {100, 200, 300});  // inner
    const InterpMachine m = axes.Machine();
    // Node (i, j) holds 1000 i + 10 j, at node index i x 3 + j.
    const int16_t data[] = {0, 10, 20, 1000, 1010, 1020};
    struct Case {
        float outer, inner;
        int32_t expected;
    };
    // For (2.5, 250) the outer axis is three quarters of the way up and adds 750, while the inner
    // one is midway between 10 and 20 and adds 15, which makes 765. The last two cases lie outside
    // the grid on both axes and give the corner nodes (0, 2) and (1, 0).
    const Case cases[] = {{2.0f, 150.0f, 505}, {1.0f, 300.0f, 20},  {3.0f, 100.0f, 1000},
                          {2.5f, 250.0f, 765}, {0.0f, 1000.0f, 20}, {9.0f, 0.0f, 1000}};
    for (const Case& c : cases) {
        float gv[3] = {c.outer, c.inner, 0};
        int32_t out = -1;
        ASSERT_TRUE(m.Interpolate(Type_s16, data, 0, nullptr, gv, Type_u32_0, &out));
        EXPECT_EQ(out, c.expected) << c.outer << ", " << c.inner;
    }
}

// Outer 0.7 snaps to the upper row, 1000 and 1100, and inner 0.25 blends within it to 1025. Linear
// on both axes would give 725, and the two interpolations exchanged would give 700, so a mix-up
// shows.
TEST(InterpMachine, TwoAxesBlendEachAxisByItsOwnInterpolation) {
    Axes axes;
    axes.Add(NodeType_f32, {0.0, 1.0}, INTERPOLATION_NEAREST);  // outer
    axes.Add(NodeType_f32, {0.0, 1.0});                         // inner, linear
    const InterpMachine m = axes.Machine();
    const int16_t data[] = {0, 100, 1000, 1100};
    float gv[3] = {0.7f, 0.25f, 0};
    int32_t out = -1;
    ASSERT_TRUE(m.Interpolate(Type_s16, data, 0, nullptr, gv, Type_u32_0, &out));
    EXPECT_EQ(out, 1025);
}

TEST(InterpMachine, InvalidGridsWriteNothing) {
    const int16_t data[] = {5, 6};
    float gv[3] = {0.5f, 0.5f, 0.5f};
    // Runs one interpolation and checks that the return value agrees with whether the output
    // changed. The marker 42 cannot result from the data, since blends of 5 and 6 stay between
    // them.
    auto writes = [&](const InterpMachine& m, int shape_rank, const int* shape) {
        int32_t out = 42;
        const bool ok = m.Interpolate(Type_s16, data, shape_rank, shape, gv, Type_u32_0, &out);
        EXPECT_EQ(ok, out != 42);
        return ok;
    };
    {
        Axes axes;
        axes.Add(NodeType_f32, {0.0, 1.0}, 2);  // unknown interpolation
        EXPECT_FALSE(axes.Machine().IsGridValid());
        EXPECT_FALSE(writes(axes.Machine(), 0, nullptr));
    }
    {
        Axes axes;
        axes.Add(NodeType_f32, {});  // no nodes
        EXPECT_FALSE(axes.Machine().IsGridValid());
        EXPECT_FALSE(writes(axes.Machine(), 0, nullptr));
    }
    {
        Axes axes;
        axes.Add(NodeType_f32, {0.0}).Add(NodeType_f32, {0.0}).Add(NodeType_f32, {0.0});
        EXPECT_TRUE(axes.Machine().IsGridValid());
        EXPECT_FALSE(writes(axes.Machine(), 0, nullptr));  // three axes are not interpolated
    }
    {
        // A default machine has no axes. Its grid counts as valid, yet there is nothing to
        // interpolate over, so a valid grid alone does not promise a result.
        const InterpMachine none;
        EXPECT_TRUE(none.IsGridValid());
        EXPECT_FALSE(writes(none, 0, nullptr));
    }
    {
        Axes axes;
        axes.Add(NodeType_f32, {0.0, 1.0});
        const int zero[] = {0};
        // The product of these sizes is 6, a plausible element count, so checking only the product
        // would let the shape through.
        const int negative[] = {-2, -3};
        EXPECT_FALSE(writes(axes.Machine(), 1, zero));
        EXPECT_FALSE(writes(axes.Machine(), 2, negative));
        EXPECT_TRUE(writes(axes.Machine(), -1, nullptr));  // rank below 1: one element
    }
    {
        Axes axes;
        axes.Add(NodeType_f32, {0.0});
        int missing[3] = {-1, 0, 0};  // a domain naming a gage the section lacks
        InterpMachine m = axes.Machine();
        m.Set(1, m.gages, missing);
        EXPECT_FALSE(m.IsGridValid());
        int four[3] = {0, 0, 0};
        // Each index listed here names an existing gage, so the axis count of 4 alone makes the
        // grid invalid; three axes were still accepted above.
        m.Set(4, m.gages, four);
        EXPECT_FALSE(m.IsGridValid());
    }
}

// Node 1 is read, so the first call must step four bytes to reach 7. For an unknown type the
// result is 0 and not the stored bits taken in some other format.
TEST(InterpMachine, UnknownNodeTypeReadsEveryNodeAsZero) {
    const int32_t nodes[] = {5, 7};
    EXPECT_EQ(InterpMachine::GetGageNodeVal(reinterpret_cast<const unsigned char*>(nodes), 1, NodeType_s32),
              7.0f);
    EXPECT_EQ(InterpMachine::GetGageNodeVal(reinterpret_cast<const unsigned char*>(nodes), 1,
                                            static_cast<NodeType>(2)),
              0.0f);
}

// ---- configuration units ----

struct Unit {
    std::vector<int16_t> x, a, b;
};

// A unit is a piecewise linear curve with n x positions and, for each of its n - 1 segments, a
// slope a and a start value b. Blending works on the curve's points and derives the slopes again,
// because averaging the stored slopes would give 24 and 16 here, which do not join the blended
// points.
TEST(InterpMachine, LinearUnitBlendsThePointForms) {
    Axes axes;
    axes.Add(NodeType_f32, {0.0, 2.0});
    const InterpMachine m = axes.Machine();
    // Node 0: points (0,0) (10,10) (20,30); node 1: points (0,0) (20,40) (40,40). Slopes have 4 fractional
    // bits.
    const int16_t x[] = {0, 10, 20, 0, 20, 40};
    // With four fractional bits, 16 is slope 1 and 32 is slope 2. Node 0 therefore rises 10 over
    // its first segment and 20 over its second, which gives the points above.
    const int16_t a[] = {16, 32, 32, 0};
    const int16_t b[] = {0, 10, 0, 40};
    const int shape[] = {3};
    const Precision slope = static_cast<Precision>(22);
    // InterpolateCU writes Type_s16 outputs as two-byte elements, unlike Interpolate, which stores
    // four bytes for that type.
    int16_t ox[3] = {}, oa[2] = {}, ob[2] = {};
    float gv[3] = {1.0f, 0, 0};
    ASSERT_TRUE(m.InterpolateCU(1, shape, gv, Type_s16, Type_s16, Type_s16, Precision_none, slope,
                                Precision_none, (void*)x, (void*)a, (void*)b, Type_s16, Type_s16, Type_s16,
                                Precision_none, slope, Precision_none, ox, oa, ob));
    // Halfway between the nodes the points are (0,0), (15,25) and (30,35), each the average of the
    // two nodes' points with the same index.
    EXPECT_EQ(std::vector<int16_t>(ox, ox + 3), (std::vector<int16_t>{0, 15, 30}));
    // Slopes 25/15 and 10/15, each times 16 and truncated.
    EXPECT_EQ(std::vector<int16_t>(oa, oa + 2), (std::vector<int16_t>{26, 10}));
    // Each b is the blended y at the start of its segment; the final y of 35 is stored only
    // through the last slope.
    EXPECT_EQ(std::vector<int16_t>(ob, ob + 2), (std::vector<int16_t>{0, 25}));

    gv[0] = 5.0f;  // beyond the last node: node 1's unit, copied
    ASSERT_TRUE(m.InterpolateCU(1, shape, gv, Type_s16, Type_s16, Type_s16, Precision_none, slope,
                                Precision_none, (void*)x, (void*)a, (void*)b, Type_s16, Type_s16, Type_s16,
                                Precision_none, slope, Precision_none, ox, oa, ob));
    EXPECT_EQ(std::vector<int16_t>(ox, ox + 3), (std::vector<int16_t>{0, 20, 40}));
    EXPECT_EQ(std::vector<int16_t>(oa, oa + 2), (std::vector<int16_t>{32, 0}));
}

// At 1.0, midway between the nodes, the upper unit is chosen, whereas Interpolate takes the lower
// node there. The x, a and b outputs must come from the same unit, or the curve would mix two
// nodes.
TEST(InterpMachine, NearestUnitTakesTheUpperUnitOnATie) {
    Axes axes;
    axes.Add(NodeType_f32, {0.0, 2.0}, INTERPOLATION_NEAREST);
    const InterpMachine m = axes.Machine();
    const int16_t x[] = {0, 10, 0, 20};
    const int16_t a[] = {1, 2};
    const int16_t b[] = {3, 4};
    const int shape[] = {2};
    for (auto [g, expected] : {std::pair<float, int>{0.99f, 0}, {1.0f, 1}, {1.5f, 1}}) {
        int16_t ox[2] = {}, oa = 0, ob = 0;
        float gv[3] = {g, 0, 0};
        ASSERT_TRUE(m.InterpolateCU(1, shape, gv, Type_s16, Type_s16, Type_s16, Precision_none,
                                    Precision_none, Precision_none, (void*)x, (void*)a, (void*)b, Type_s16,
                                    Type_s16, Type_s16, Precision_none, Precision_none, Precision_none, ox,
                                    &oa, &ob));
        EXPECT_EQ(ox[1], expected ? 20 : 10) << g;
        EXPECT_EQ(oa, expected ? 2 : 1) << g;
        EXPECT_EQ(ob, expected ? 4 : 3) << g;
    }
}

// Rank 0 with a null shape means one point. A single point has no segment, so no slope or start
// value exists to write and the markers -7 and -9 must survive; x still blends to (10 + 30) / 2 =
// 20.
TEST(InterpMachine, OnePointUnitBlendsXAndLeavesSlopesAlone) {
    Axes axes;
    axes.Add(NodeType_f32, {0.0, 2.0});
    const InterpMachine m = axes.Machine();
    const int16_t x[] = {10, 30};
    int16_t a_in = 0, b_in = 0;
    int16_t ox = 0, oa = -7, ob = -9;
    float gv[3] = {1.0f, 0, 0};
    ASSERT_TRUE(m.InterpolateCU(0, nullptr, gv, Type_s16, Type_s16, Type_s16, Precision_none, Precision_none,
                                Precision_none, (void*)x, &a_in, &b_in, Type_s16, Type_s16, Type_s16,
                                Precision_none, Precision_none, Precision_none, &ox, &oa, &ob));
    EXPECT_EQ(ox, 20);
    EXPECT_EQ(oa, -7);
    EXPECT_EQ(ob, -9);
}

TEST(InterpMachine, TwoAxisUnitBlendsOuterThenInner) {
    Axes axes;
    axes.Add(NodeType_s32, {0, 10});                            // outer
    axes.Add(NodeType_f32, {0.0, 1.0}, INTERPOLATION_NEAREST);  // inner
    const InterpMachine m = axes.Machine();
    // Units of two points at nodes (0,0) (0,1) (1,0) (1,1): x = {0, X}, a = {0}, b = {B}.
    const int16_t x[] = {0, 100, 0, 200, 0, 300, 0, 400};
    const int16_t a[] = {0, 0, 0, 0};
    const int16_t b[] = {10, 20, 30, 40};
    const int shape[] = {2};
    // The slope output starts at 1 so that the expected 0 proves a write.
    int16_t ox[2] = {}, oa = 1, ob = 0;
    float gv[3] = {5.0f, 0.8f, 0};  // outer halfway; inner nearest picks j = 1
    // The inner choice j = 1 leaves units 1 and 3, counted in node order, to be averaged along the
    // outer axis. Both curves are flat, so the blended slope is 0 and b is simply the mean of
    // their start values.
    ASSERT_TRUE(m.InterpolateCU(1, shape, gv, Type_s16, Type_s16, Type_s16, Precision_none, Precision_none,
                                Precision_none, (void*)x, (void*)a, (void*)b, Type_s16, Type_s16, Type_s16,
                                Precision_none, Precision_none, Precision_none, ox, &oa, &ob));
    EXPECT_EQ(ox[1], 300);  // (200 + 400) / 2
    EXPECT_EQ(ob, 30);      // (20 + 40) / 2
    EXPECT_EQ(oa, 0);
}

// Between different types the stored number is first scaled to its real value: 48 / 16 is 3, and
// -8 / 16 is -0.5, which becomes 0 in a destination without fractional bits.
TEST(InterpMachine, CoversionBetweenFormatsGoesThroughRealValues) {
    const InterpMachine m;
    int16_t src[2] = {48, -8};  // shift 4: 3.0, -0.5
    int32_t dst[2] = {};
    VoidBuffer s(2, Type_s16, static_cast<Precision>(22), src);
    VoidBuffer d(2, Type_u32_0, Precision_none, dst);
    m.CovertBuffer(s, d);
    EXPECT_EQ(dst[0], 3);
    EXPECT_EQ(dst[1], 0);

    int16_t same[2] = {};
    VoidBuffer raw(2, Type_s16, Precision_none, same);
    // The destination keeps 48 and not 3, so it must also take over the source's precision;
    // otherwise the same bits would mean a different number.
    m.CovertBuffer(s, raw);  // same type: copied as stored
    EXPECT_EQ(same[0], 48);
    EXPECT_EQ(raw.Prec(), static_cast<Precision>(22));
}

// The forms are related by a = rise / run over a segment and b = the y where it starts. The first
// segment goes from (0, 5) to (10, 25), hence a = 2 and b = 5.
TEST(InterpMachine, PointAndSlopeFormsConvert) {
    const InterpMachine m;
    int16_t x[3] = {0, 10, 10}, a[2] = {}, b[2] = {}, y[3] = {5, 25, 40};
    VoidBuffer vx(3, Type_s16, Precision_none, x), va(2, Type_s16, Precision_none, a),
        vb(2, Type_s16, Precision_none, b), vy(3, Type_s16, Precision_none, y);
    m.ConvertXYToXABvectors(vx, vy, va, vb);
    EXPECT_EQ(a[0], 2);
    // The second segment has equal x at both ends, so dividing by its run is not possible; the
    // slope is set to 0 while b still records the start value 25.
    EXPECT_EQ(a[1], 0);  // no rise in x: slope 0
    EXPECT_EQ(b[0], 5);
    EXPECT_EQ(b[1], 25);

    int16_t px[3] = {0, 10, 20}, pa[2] = {2, 3}, pb[2] = {5, 25}, py[3] = {};
    VoidBuffer ux(3, Type_s16, Precision_none, px), ua(2, Type_s16, Precision_none, pa),
        ub(2, Type_s16, Precision_none, pb), uy(3, Type_s16, Precision_none, py);
    // The first y values come straight from b. The last point has no b of its own and is computed
    // from the last segment: 25 + 3 x (20 - 10) = 55.
    m.ConvertXABToXYvectors(ux, ua, ub, uy);
    EXPECT_EQ(std::vector<int16_t>(py, py + 3), (std::vector<int16_t>{5, 25, 55}));

    // A longer y takes b below b's size only (the value after b is not b's), and its last point closes the
    // last segment.
    int16_t qb[3] = {5, 25, 99}, qy[4] = {-1, -1, -1, -1};
    // The view covers two of the three values, so the 99 behind it must not reach y. Index 2 keeps
    // its -1, and 55 goes to y's last index, 3, not to the one after b's end.
    VoidBuffer vqb(2, Type_s16, Precision_none, qb), vqy(4, Type_s16, Precision_none, qy);
    m.ConvertXABToXYvectors(ux, ua, vqb, vqy);
    EXPECT_EQ(std::vector<int16_t>(qy, qy + 4), (std::vector<int16_t>{5, 25, -1, 55}));
}

// ---- one-dimensional kernels ----

TEST(InterpMachine, OneDimensionalKernels) {
    // These kernels take their nodes and values as arguments, so a machine without any gages is
    // enough.
    const InterpMachine m;
    double d = -1;
    // 2.5 is three quarters of the way from 1 to 3, which gives 10 + 0.75 x 20 = 25.
    m.Interpolate1D(INTERPOLATION_LINEAR, 1.0, 10.0, 3.0, 30.0, 2.5, &d);
    EXPECT_DOUBLE_EQ(d, 25.0);
    m.Interpolate1D(INTERPOLATION_NEAREST, 1.0, 10.0, 3.0, 30.0, 2.0, &d);
    EXPECT_DOUBLE_EQ(d, 10.0);
    // An unknown interpolation leaves the output as it was, so a caller has to initialize it.
    m.Interpolate1D(static_cast<INTERPOLATION_TYPE>(2), 1.0, 10.0, 3.0, 30.0, 2.0, &d);
    EXPECT_DOUBLE_EQ(d, 10.0);  // unchanged

    float f = 0;
    m.Calc_Parabola(1, 0, 2, 3, 4, 21, 3, &f);  // 2x^2 - 3x + 1
    EXPECT_FLOAT_EQ(f, 10.0f);
    m.Calc_Parabola(0, 0, 1, 1, 2, 4, 1.5f, &f);
    EXPECT_FLOAT_EQ(f, 2.25f);
    // A parabola through the first three points would divide by x0 - x1 = 0, so only the one
    // through the last three can be used; it is x squared, and 2.5 squared is 6.25.
    m.Calc_Parabola4(1, 1, 1, 1, 2, 4, 3, 9, 2.5f, &f);  // x0 == x1: the parabola through the last three
    EXPECT_FLOAT_EQ(f, 6.25f);
    m.Calc_Parabola4(0, 0, 1, 1, 2, 4, 3, 9, 1.5f, &f);  // both parabolas are x^2
    EXPECT_FLOAT_EQ(f, 2.25f);

    // The curve runs between the two middle values, 10 at position 1 and 20 at position 2; the
    // outer values only shape its slope at the ends.
    m.Calc_Hermit(0, 10, 20, 30, 1, 2, 1, &f);
    EXPECT_FLOAT_EQ(f, 10.0f);
    m.Calc_Hermit(0, 10, 20, 30, 1, 2, 5, &f);  // t limited to 1
    EXPECT_FLOAT_EQ(f, 20.0f);
    m.Calc_Hermit(0, 10, 20, 30, 1, 2, 1.5f, &f);  // a straight line stays straight
    EXPECT_FLOAT_EQ(f, 15.0f);

    // At zero the quotient sin(x) / x is 0 / 0, so the limit 1 has to be returned explicitly. The
    // next check gives 2 / pi, which shows that the argument is scaled by pi.
    EXPECT_EQ(m.Sinc(0.0f), 1.0f);
    EXPECT_NEAR(m.Sinc(0.5f), 0.63661975f, 1e-6);
    m.Calc_Lanczos2(5, 10, 20, 40, 1, 2, 1, &f);
    // On a sample position the other samples have weight zero in theory, but single-precision
    // sines leave small remainders, hence the tolerance.
    EXPECT_NEAR(f, 10.0f, 1e-5);

    int16_t lo[2] = {0, 10}, hi[2] = {100, 20}, out[2] = {};
    VoidBuffer vlo(2, Type_s16, Precision_none, lo), vhi(2, Type_s16, Precision_none, hi),
        vout(2, Type_s16, Precision_none, out);
    // The weight belongs to the second buffer: 0.75 x 0 + 0.25 x 100 = 25. The other element
    // averages to 12.5 and is stored as 12, where the add-one-half rule of Interpolate would give
    // 13.
    m.CalcWeightedAvrageBuffer(vlo, vhi, 0.25f, vout);
    EXPECT_EQ(out[0], 25);
    EXPECT_EQ(out[1], 12);
    EXPECT_FLOAT_EQ(m.CalcWeightedAvrage(Type_s16, lo, hi, 0.5f, 1), 15.0f);
    int16_t table[16] = {};
    // The offset is 3 x 2 = 6 elements, scaled by the two bytes of the type.
    EXPECT_EQ(m.GetBufferPntr(3, Type_s16, table, 2), static_cast<void*>(&table[6]));
}

// A NaN gage value brackets at the first node, never past the last one: through the engine, a frame whose
// analog gain is NaN takes a tuned word's value at the lowest gain.
TEST(InterpMachine, NaNGageTakesTheFirstNodeThroughTheEngine) {
    using velmozel::testing::GainParam;
    using velmozel::testing::GainTunedEngine;
    using velmozel::testing::GainTuning;
    exposure_params exposure{10000, 1.0f, 1.0f, 0, 0, 0, 0};
    OrlaZelRuntimeParams rt{};
    // The parameters keep a pointer to exposure, so changing its gain in the loop below is seen by
    // the next Run. exposure must therefore outlive those calls.
    rt.exposure = &exposure;
    GainTunedEngine t(GainTuning(Blocks_XNR3, {GainParam(0, Type_u16, 100, 300)}), ISPPipe::pipe_ver_b0, rt);
    struct Case {
        float gain;
        uint32_t word;
    };
    // The values at gains 1 and 2 and at infinity show that the word really follows the gain. Only
    // then does 100 for NaN mean the first node; bracketing past the last one would give 300.
    const Case cases[] = {{1.0f, 100}, {2.0f, 200}, {kInf, 300}, {kNaN, 100}, {-kInf, 100}};
    for (const Case& c : cases) {
        exposure.analog_gain = c.gain;
        const zel_output& out = t.Run(rt);
        ASSERT_NE(out.xnr3, nullptr);
        EXPECT_EQ(out.xnr3->tuned_0, c.word) << c.gain;
    }
}

// Results are the same bits on every x86-64 machine only while no multiply and add is fused into one
// rounding. The linear blend (x0 y1 - x1 y0) / (x0 - x1) + x (y0 - y1) / (x0 - x1), evaluated by the library
// at these node positions and values, rounds the last product on its own to 0x1.68827975ba8dp+11; a fused
// multiply-add of the last step gives 0x1.68827975ba8d1p+11.
TEST(InterpMachine, LinearBlendRoundsEveryProductOnItsOwn) {
    const InterpMachine m;
    // Hexadecimal literals state the bits exactly, so no decimal conversion can shift the inputs
    // whose last bit decides this test.
    const double x0 = 0x1.c942a2p+7, x1 = 0x1.46af4p+10, x = 0x1.c9cc96p+7;  // single-precision node values
    double r = 0;
    m.Calc_Linear(x0, 2882.0, x1, 11194.0, x, &r);
    EXPECT_EQ(r, 0x1.68827975ba8dp+11);
    // Confirms that these inputs can tell the two roundings apart; if the fused result were equal,
    // the check above would pass either way.
    EXPECT_NE(r, std::fma(x, (2882.0 - 11194.0) / (x0 - x1), (x0 * 11194.0 - x1 * 2882.0) / (x0 - x1)));
#ifdef __FMA__
    ADD_FAILURE() << "built for processors with fused multiply-add: results would differ between machines";
#endif
}

// The interpolation evaluates a parameter's elements in rows of vector instructions; every element must still
// be what the scalar blend of its own corners gives (Calc_Linear or Calc_NearestNeighbor per axis, outer axis
// first, then the integer part of r + 0.5 stored in the output width). Every element type with its extreme
// values, counts around the vector widths and a row's length, both interpolations on either
// axis, and gage values between, on and beyond the nodes and NaN.
TEST(InterpMachine, EveryElementIsTheScalarBlendOfItsCorners) {
    const int kinds[] = {INTERPOLATION_LINEAR, INTERPOLATION_NEAREST};
    // Between nodes a power of two apart (1.7, 2.9, 12.5: blended by the exact inverse of their distance) and
    // five apart (5.5), on a node, beyond either end, and NaN.
    const float outer_values[] = {1.7f, 2.0f, 2.9f, 5.5f, 12.5f, 0.5f, 17.0f, kNaN};
    const float inner_values[] = {3100.0f, 4000.0f, 5999.0f, 7000.0f};
    const Type out_types[] = {Type_u8, Type_s16_6, Type_u32_0};
    // The fixed seed makes a failure repeatable. The shift drops the low bits of the generator,
    // which repeat with short periods, and leaves a 24-bit number.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int axes_count = 1; axes_count <= 2; ++axes_count) {
        for (int outer_kind : kinds) {
            for (int inner_kind : kinds) {
                Axes axes;
                axes.Add(NodeType_f32, {1.0, 2.0, 3.0, 8.0, 16.0}, outer_kind);
                if (axes_count == 2) axes.Add(NodeType_s32, {3000, 4000, 6000}, inner_kind);
                const InterpMachine m = axes.Machine();
                // Five outer nodes times three inner nodes give 15, or just the five with one
                // axis, where the inner kind and the inner gage value have no effect.
                const int nodes = axes_count == 2 ? 15 : 5;
                for (int type = 0; type < kElementTypeCount; ++type) {
                    for (int count : {1, 2, 5, 7, 8, 9, 64, 65, 130}) {
                        // Node values over the whole range of the element type, its extremes among them.
                        std::vector<unsigned char> data(static_cast<size_t>(nodes * count) * 4);
                        const ElementType& e = ElementTypeOf(type);
                        // Random values start at the type's lowest value and span at most 2^24, so
                        // for 32-bit types they stay near the bottom of the range and the upper
                        // end comes only from the planted extremes. At i = 38 both conditions hold
                        // and the later one, the lowest value, wins.
                        for (int i = 0; i < nodes * count; ++i) {
                            int64_t v = e.lo + static_cast<int64_t>(
                                                   next() % static_cast<uint32_t>(
                                                                std::min<int64_t>(e.hi - e.lo, 1 << 24) + 1));
                            if (i % 7 == 3) v = e.hi;
                            if (i % 11 == 5) v = e.lo;
                            StoreLowBits(v, e.width, data.data(), i);
                        }
                        const int shape[] = {count};
                        for (float g0 : outer_values) {
                            for (float g1 : inner_values) {
                                for (Type out_type : out_types) {
                                    float gages[3] = {g0, g1, 0.0f};
                                    // Both buffers have the same fill and four bytes per element
                                    // whatever the store width. With five one-byte elements, the
                                    // 15 bytes behind them must still hold 0xAB, so the comparison
                                    // also catches writes past the end.
                                    std::vector<unsigned char> got(static_cast<size_t>(count) * 4, 0xAB);
                                    ASSERT_TRUE(m.Interpolate(static_cast<Type>(type), data.data(), 1, shape,
                                                              gages, out_type, got.data()));
                                    // The scalar reference, element by element.
                                    auto blend = [&](int k, double y_lo, double y_hi, float x) {
                                        // BracketAxis supplies the node positions around x for
                                        // axis k, so the reference shares the bracketing with the
                                        // code under test and checks only the blend itself.
                                        const InterpMachine::Bracket b = m.BracketAxis(k, x);
                                        double r = 0.0;
                                        m.Interpolate1D(
                                            static_cast<INTERPOLATION_TYPE>(k == 0 ? outer_kind : inner_kind),
                                            b.x_lo, y_lo, b.x_hi, y_hi, x, &r);
                                        return r;
                                    };
                                    auto node_value = [&](int node, int element) {
                                        return static_cast<double>(ReadTypedElement(
                                            static_cast<Type>(type), data.data(), node * count + element));
                                    };
                                    const int width = InterpolateStoreWidth(out_type);
                                    std::vector<unsigned char> want(static_cast<size_t>(count) * 4, 0xAB);
                                    const InterpMachine::Bracket b0 = m.BracketAxis(0, g0);
                                    for (int el = 0; el < count; ++el) {
                                        double r = 0.0;
                                        if (axes_count == 1) {
                                            r = blend(0, node_value(b0.lo, el), node_value(b0.hi, el), g0);
                                        } else {
                                            // The inner axis varies fastest, so node (i, j) is i *
                                            // 3 + j. For gages 5.5 and 3100 the brackets are 2 and
                                            // 3 outside, 0 and 1 inside: nodes 6 and 9 are blended
                                            // first, then 7 and 10, and the two results along the
                                            // inner axis. Another order could round differently
                                            // and break the bit comparison.
                                            const InterpMachine::Bracket b1 = m.BracketAxis(1, g1);
                                            const double at_lo1 =
                                                blend(0, node_value(b0.lo * 3 + b1.lo, el),
                                                      node_value(b0.hi * 3 + b1.lo, el), g0);
                                            const double at_hi1 =
                                                blend(0, node_value(b0.lo * 3 + b1.hi, el),
                                                      node_value(b0.hi * 3 + b1.hi, el), g0);
                                            r = blend(1, at_lo1, at_hi1, g1);
                                        }
                                        // The result passes through 64 bits before it is cut to
                                        // the store width, so values up to 4294967295 keep their
                                        // low bits; a signed 32-bit step could not hold them.
                                        StoreLowBits(velmozel::AddHalfTruncate<int64_t>(r), width,
                                                     want.data(), el);
                                    }
                                    ASSERT_EQ(got, want) << "type " << type << ", " << count << " elements, "
                                                         << axes_count << " axes, gages " << g0 << " " << g1;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
