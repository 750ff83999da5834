// SPDX-License-Identifier: Apache-2.0
#include "interp/interp_machine.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#include "interp/bracketed_blend.h"
#include "tuning/conversions.h"

namespace {

// A zero-filled temporary of a configuration unit, as the owning VoidBuffer constructor makes one, but held
// on the stack when it fits (every unit of the kernels does), so that evaluating a unit needs no heap.
class ScratchBuffer {
  public:
    // Storage goes to the heap only above the 64 bytes of local_: 16 elements of width 4 fill it
    // exactly and stay on the stack, 17 need 68 bytes and are allocated. Both kinds start zeroed.
    // A size of zero or less gets a null pointer, as the slopes of a one-point unit do.
    ScratchBuffer(int size, Type type, Precision prec)
        : heap_(Bytes(size, type) > sizeof(local_) ? new char[Bytes(size, type)]() : nullptr),
          buffer_(size, type, prec, size > 0 ? (heap_ ? heap_.get() : local_) : nullptr) {}
    // buffer_ points into this object's own local_ or heap_, so a copied object would refer to the
    // storage of another one.
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;

    VoidBuffer& get() { return buffer_; }

  private:
    // The sign is tested before the cast, since a negative size turned into size_t would become a
    // huge allocation.
    static size_t Bytes(int size, Type type) {
        return size > 0 ? static_cast<size_t>(size) * static_cast<size_t>(TypeWidth(type)) : 0;
    }

    // Aligned for elements up to 8 bytes wide. local_ and heap_ must stay declared before buffer_:
    // members are initialised in declaration order, and buffer_ is built from their addresses.
    alignas(8) char local_[64] = {};
    std::unique_ptr<char[]> heap_;
    VoidBuffer buffer_;
};

}  // namespace

int InterpolateStoreWidth(Type t) {
    return ElementTypeOf(t).store_width;
}

InterpMachine::InterpMachine() : axis_count(0), gages(nullptr), axes{0, 0, 0} {}

// Delegating first zeroes the axes that Set does not write when n is below kMaxDomainGages.
InterpMachine::InterpMachine(int n, ISPGage const* gages, int* axes) : InterpMachine() {
    Set(n, gages, axes);
}

// Keeps the pointer to the gages, not a copy of them, but copies the axis indices, so the caller's
// `axes` array may be temporary.
void InterpMachine::Set(int n, ISPGage const* gages, int* axes) {
    axis_count = n;
    this->gages = gages;
    // The copy stops at the array's capacity while axis_count keeps the full n, which lets
    // GridFaultOf report kTooManyGages instead of the excess being silently cut.
    for (int k = 0; k < n && k < kMaxDomainGages; ++k) this->axes[k] = axes[k];
}

// The order of the checks matters: the count is bounded before axes[k] is read, and a null gage
// array or a negative index (a gage that was not found) is caught before it is used for access. A
// machine without axes counts as valid here.
GridFault InterpMachine::GridFaultOf() const {
    if (axis_count < 1) return GridFault::kGridValid;
    if (axis_count > kMaxDomainGages) return GridFault::kTooManyGages;
    if (gages == nullptr) return GridFault::kMissingGage;
    for (int k = 0; k < axis_count; ++k) {
        if (axes[k] < 0) return GridFault::kMissingGage;
        ISPGage const& g = gages[axes[k]];
        const GridFault fault = GageGridFault(g.node_count, static_cast<bool>(g.nodes), g.interpolation);
        if (fault != GridFault::kGridValid) return fault;
    }
    return GridFault::kGridValid;
}

// Nodes are raw bytes read without an alignment requirement. Integer nodes become float, so above
// 2^24 neighbours can merge: 16777217 reads as 16777216. A node of another type reads as 0.
float InterpMachine::GetGageNodeVal(unsigned char const* nodes, int i, NodeType t) {
    switch (t) {
        case NodeType_s32:
            return static_cast<float>(LoadUnaligned<int32_t>(nodes, i));
        case NodeType_f32:
            return LoadUnaligned<float>(nodes, i);
        default:
            return 0.0f;
    }
}

// `k` is an axis of this machine, mapped to a gage through axes[k]; findLUboundIndex takes the
// gage index itself. Mixing the two up reads another gage's nodes.
float InterpMachine::NodePosition(int k, int i) const {
    ISPGage const& g = gages[axes[k]];
    return GetGageNodeVal(g.nodes.get(), i, static_cast<NodeType>(g.node_type));
}

// Finds the nodes around x. With nodes 100, 200, 400: x = 250 gives (1, 2), x = 200 also gives (1,
// 2) because an inner node opens its own bracket, x = 50 gives (0, 0) and x = 400 gives (2, 2).
void InterpMachine::findLUboundIndex(int& lo, int& hi, int gage, float x) const {
    ISPGage const& g = gages[gage];
    const int n = g.node_count;
    const NodeType t = static_cast<NodeType>(g.node_type);
    lo = hi = 0;
    // A NaN gage value brackets at the first node.
    if (n < 1 || std::isnan(x)) return;
    // At or beyond an end node both indices are the same, so callers hold the end value and do not
    // extrapolate.
    if (x <= GetGageNodeVal(g.nodes.get(), 0, t)) return;
    if (x >= GetGageNodeVal(g.nodes.get(), n - 1, t)) {
        lo = hi = n - 1;
        return;
    }
    for (int i = 1; i < n; ++i) {
        if (x < GetGageNodeVal(g.nodes.get(), i, t)) {
            lo = i - 1;
            hi = i;
            return;
        }
    }
    // Only nodes that are not ascending (or NaN) get here: use the last node.
    lo = hi = n - 1;
}

long long InterpMachine::ElementCount(int shape_rank, int const* shape) {
    return ShapeElementCount(shape_rank, shape);
}

// axes[k] is used unchecked, so the grid has to be valid before this is called. The positions are
// those of the bracketing nodes, equal when x lies at or beyond an end.
InterpMachine::Bracket InterpMachine::BracketAxis(int k, float x) const {
    Bracket b{};
    findLUboundIndex(b.lo, b.hi, axes[k], x);
    b.x_lo = NodePosition(k, b.lo);
    b.x_hi = NodePosition(k, b.hi);
    b.nearest = gages[axes[k]].interpolation == INTERPOLATION_NEAREST;
    return b;
}

bool InterpMachine::Interpolate(Type type, void const* data, int shape_rank, int const* shape,
                                float* gage_values, Type out_type, void* out) const {
    const long long e_count = ElementCount(shape_rank, shape);
    // Everything is checked before blending starts, so a call refused here leaves `out` untouched.
    if (e_count < 1 || data == nullptr || !IsGridValid() || !IsInterpolatedAxisCount(axis_count))
        return false;
    // Each result is stored as the integer part of r + 0.5, low bits in the output width (StoreLowBits, with
    // the width chosen once).
    return BlendElements(BlendAt(*this, gage_values), type, data, e_count, InterpolateStoreWidth(out_type),
                         out);
}

// Interpolates piecewise linear units: n points x and, for each of the n - 1 segments, a slope a
// and the value b at its start. The units of the nodes lie one after another in x, a and b, and
// the result goes into the caller's ox, oa and ob.
bool InterpMachine::InterpolateCU(int shape_rank, int const* shape, float* gage_values, Type tx, Type ta,
                                  Type tb, Precision px, Precision pa, Precision pb, void* x, void* a,
                                  void* b, Type otx, Type ota, Type otb, Precision opx, Precision opa,
                                  Precision opb, void* ox, void* oa, void* ob) const {
    const long long n_count = ElementCount(shape_rank, shape);
    // The upper limit protects the narrowing to int on the next line.
    if (n_count < 1 || n_count > INT_MAX || x == nullptr || !IsGridValid()) return false;
    const int n = static_cast<int>(n_count);
    const int m = n - 1;  // slopes and intercepts per unit
    // A one-point unit has no segments, so it may come without slopes and intercepts.
    if (m > 0 && (a == nullptr || b == nullptr)) return false;

    VoidBuffer out_x(n, otx, opx, ox);
    VoidBuffer out_a(m, ota, opa, oa);
    VoidBuffer out_b(m, otb, opb, ob);

    if (axis_count == 1) {
        int lo, hi;
        findLUboundIndex(lo, hi, axes[0], gage_values[0]);
        // The stride is n for x but n - 1 for a and b: with n = 4, node 2 starts at element 8 of x
        // and at element 6 of a and b.
        VoidBuffer x0(n, tx, px, GetBufferPntr(lo, tx, x, n));
        VoidBuffer a0(m, ta, pa, GetBufferPntr(lo, ta, a, m));
        VoidBuffer b0(m, tb, pb, GetBufferPntr(lo, tb, b, m));
        VoidBuffer x1(n, tx, px, GetBufferPntr(hi, tx, x, n));
        VoidBuffer a1(m, ta, pa, GetBufferPntr(hi, ta, a, m));
        VoidBuffer b1(m, tb, pb, GetBufferPntr(hi, tb, b, m));
        InterpolateCU1D(static_cast<INTERPOLATION_TYPE>(gages[axes[0]].interpolation), x0, a0, b0, x1, a1, b1,
                        NodePosition(0, lo), NodePosition(0, hi), gage_values[0], out_x, out_a, out_b);
        return true;
    }
    if (axis_count == 2) {
        int lo0, hi0, lo1, hi1;
        findLUboundIndex(lo0, hi0, axes[0], gage_values[0]);
        findLUboundIndex(lo1, hi1, axes[1], gage_values[1]);
        const int n1 = gages[axes[1]].node_count;
        const INTERPOLATION_TYPE outer = static_cast<INTERPOLATION_TYPE>(gages[axes[0]].interpolation);
        const INTERPOLATION_TYPE inner = static_cast<INTERPOLATION_TYPE>(gages[axes[1]].interpolation);

        // Blends the units of nodes (lo0, j) and (hi0, j) along the outer gage into (tx_, ta_, tb_).
        auto blend_outer = [&](int j, VoidBuffer& tx_, VoidBuffer& ta_, VoidBuffer& tb_) {
            // The second gage varies fastest in the data. With n1 = 3, node (1, 2) is unit 1 * 3 +
            // 2 = 5.
            const int node_lo = lo0 * n1 + j;
            const int node_hi = hi0 * n1 + j;
            VoidBuffer x0(n, tx, px, GetBufferPntr(node_lo, tx, x, n));
            VoidBuffer a0(m, ta, pa, GetBufferPntr(node_lo, ta, a, m));
            VoidBuffer b0(m, tb, pb, GetBufferPntr(node_lo, tb, b, m));
            VoidBuffer x1(n, tx, px, GetBufferPntr(node_hi, tx, x, n));
            VoidBuffer a1(m, ta, pa, GetBufferPntr(node_hi, ta, a, m));
            VoidBuffer b1(m, tb, pb, GetBufferPntr(node_hi, tb, b, m));
            InterpolateCU1D(outer, x0, a0, b0, x1, a1, b1, NodePosition(0, lo0), NodePosition(0, hi0),
                            gage_values[0], tx_, ta_, tb_);
        };
        // The intermediate units have the output types, so values are already converted to those
        // after the first pass, before the second gage blends them.
        ScratchBuffer t0x(n, otx, opx), t0a(m, ota, opa), t0b(m, otb, opb);
        ScratchBuffer t1x(n, otx, opx), t1a(m, ota, opa), t1b(m, otb, opb);
        // Two blends along the outer gage, at both neighbours of the inner gage value, leave a
        // one-dimensional problem for the final blend.
        blend_outer(lo1, t0x.get(), t0a.get(), t0b.get());
        blend_outer(hi1, t1x.get(), t1a.get(), t1b.get());
        InterpolateCU1D(inner, t0x.get(), t0a.get(), t0b.get(), t1x.get(), t1a.get(), t1b.get(),
                        NodePosition(1, lo1), NodePosition(1, hi1), gage_values[1], out_x, out_a, out_b);
        return true;
    }
    // Reached with no axes or with more than two; none of the outputs has been written.
    return false;
}

float UnitUpperWeight(INTERPOLATION_TYPE t, float lo, float hi, float x) {
    // The nearest rule: a tie takes set 1. The linear rule: nodes that do not lie apart take set 0.
    if (t == INTERPOLATION_NEAREST) return hi - x > x - lo ? 0.0f : 1.0f;
    // Negated so that NaN positions also end here. Equal nodes, which findLUboundIndex returns at
    // the ends and for a NaN x, would otherwise divide by zero.
    if (!(hi - lo > 0.0f)) return 0.0f;
    // Between nodes 100 and 200, x = 125 gives 0.25. There is no clamp: the weight stays within
    // 0..1 because x lies inside its bracket.
    return (x - lo) / (hi - lo);
}

// An interpolation type other than nearest or linear writes nothing to the outputs.
void InterpMachine::InterpolateCU1D(INTERPOLATION_TYPE t, VoidBuffer& x0, VoidBuffer& a0, VoidBuffer& b0,
                                    VoidBuffer& x1, VoidBuffer& a1, VoidBuffer& b1, float lo, float hi,
                                    float x, VoidBuffer& ox, VoidBuffer& oa, VoidBuffer& ob) const {
    if (t == INTERPOLATION_NEAREST) {
        InterpolateCU1DNN(x0, a0, b0, x1, a1, b1, lo, hi, x, ox, oa, ob);
    } else if (t == INTERPOLATION_LINEAR) {
        InterpolateCU1DLinear(x0, a0, b0, x1, a1, b1, lo, hi, x, ox, oa, ob);
    }
}

void InterpMachine::InterpolateCU1DNN(VoidBuffer& x0, VoidBuffer& a0, VoidBuffer& b0, VoidBuffer& x1,
                                      VoidBuffer& a1, VoidBuffer& b1, float lo, float hi, float x,
                                      VoidBuffer& ox, VoidBuffer& oa, VoidBuffer& ob) const {
    // The nearest weight is exactly 0 or 1, so comparing with == is sound. One node supplies x, a
    // and b together, which keeps the segments consistent with their points.
    if (UnitUpperWeight(INTERPOLATION_NEAREST, lo, hi, x) == 0.0f) {
        CovertBuffer(x0, ox);
        CovertBuffer(a0, oa);
        CovertBuffer(b0, ob);
    } else {
        CovertBuffer(x1, ox);
        CovertBuffer(a1, oa);
        CovertBuffer(b1, ob);
    }
}

void InterpMachine::InterpolateCU1DLinear(VoidBuffer& x0, VoidBuffer& a0, VoidBuffer& b0, VoidBuffer& x1,
                                          VoidBuffer& a1, VoidBuffer& b1, float lo, float hi, float x,
                                          VoidBuffer& ox, VoidBuffer& oa, VoidBuffer& ob) const {
    // Same condition under which UnitUpperWeight returns 0. Copying set 0 directly keeps its
    // slopes as stored instead of deriving them again from points.
    if (!(hi - lo > 0.0f)) {
        CovertBuffer(x0, ox);
        CovertBuffer(a0, oa);
        CovertBuffer(b0, ob);
        return;
    }
    const float w = UnitUpperWeight(INTERPOLATION_LINEAR, lo, hi, x);
    const int n = x0.Size();
    if (n <= 1) {
        // A one-point unit has no segment: only its x value is blended.
        for (int i = 0; i < n; ++i) {
            ox.SetBufferValue((1.0f - w) * x0.GetBufferValue(i) + w * x1.GetBufferValue(i), i);
        }
        return;
    }
    // Units can have their points at different x, so slopes and intercepts cannot be blended
    // directly. Each unit is turned into points, matching points are blended, and segments are
    // rebuilt: with w = 0.5, (10, 20) and (20, 40) give (15, 30).
    ScratchBuffer y0(n, b0.Btype(), b0.Prec());
    ScratchBuffer y1(n, b0.Btype(), b0.Prec());
    ConvertXABToXYvectors(x0, a0, b0, y0.get());
    ConvertXABToXYvectors(x1, a1, b1, y1.get());
    ScratchBuffer y(n, b0.Btype(), b0.Prec());
    for (int i = 0; i < n; ++i) {
        ox.SetBufferValue((1.0f - w) * x0.GetBufferValue(i) + w * x1.GetBufferValue(i), i);
        y.get().SetBufferValue((1.0f - w) * y0.get().GetBufferValue(i) + w * y1.get().GetBufferValue(i), i);
    }
    // Slopes are derived from ox as it was stored, so they fit the x values the caller receives;
    // ox must therefore be filled first.
    ConvertXYToXABvectors(ox, y.get(), oa, ob);
}

// Each b is the value at the start of its segment, hence the y of that point. For x = 0, 10, 30
// with a = 2, 1 and b = 5, 25, the y are 5, 25 and, from the last segment, 20 * 1 + 25 = 45.
void InterpMachine::ConvertXABToXYvectors(VoidBuffer& x, VoidBuffer& a, VoidBuffer& b, VoidBuffer& y) const {
    for (int i = 0; i < b.Size() && i < y.Size(); ++i) y.SetBufferValue(b.GetBufferValue(i), i);
    // The last point closes the last segment; a unit of one point has none.
    if (x.Size() < 2 || a.Size() < 1 || b.Size() < 1 || y.Size() < 1) return;
    const float dx = x.GetBufferValue(x.Size() - 1) - x.GetBufferValue(x.Size() - 2);
    y.SetBufferValue(dx * a.GetBufferValue(a.Size() - 1) + b.GetBufferValue(b.Size() - 1), y.Size() - 1);
}

void InterpMachine::ConvertXYToXABvectors(VoidBuffer& x, VoidBuffer& y, VoidBuffer& a, VoidBuffer& b) const {
    for (int i = 0; i + 1 < y.Size(); ++i) {
        const float dx = x.GetBufferValue(i + 1) - x.GetBufferValue(i);
        // Points that coincide or run backwards get a flat segment in place of a division by zero
        // or a negative width.
        a.SetBufferValue(dx > 0.0f ? (y.GetBufferValue(i + 1) - y.GetBufferValue(i)) / dx : 0.0f, i);
        b.SetBufferValue(y.GetBufferValue(i), i);
    }
}

void InterpMachine::CovertBuffer(VoidBuffer& src, VoidBuffer& dst) const {
    // Only the element type is compared. Differing types go value by value, and dst then needs
    // room for all of src.
    if (src.Btype() == dst.Btype()) {
        dst = src;
        return;
    }
    for (int i = 0; i < src.Size(); ++i) dst.SetBufferValue(src.GetBufferValue(i), i);
}

void InterpMachine::Interpolate1D(INTERPOLATION_TYPE t, double x0, double y0, double x1, double y1, double x,
                                  double* out) const {
    if (t == INTERPOLATION_LINEAR) {
        Calc_Linear(x0, y0, x1, y1, x, out);
    } else if (t == INTERPOLATION_NEAREST) {
        Calc_NearestNeighbor(x0, y0, x1, y1, x, out);
    }
}

void InterpMachine::Calc_Linear(double x0, double y0, double x1, double y1, double x, double* out) const {
    *out = LinearValue(x0, y0, x1, y1, x);
}

void InterpMachine::Calc_NearestNeighbor(double x0, double y0, double x1, double y1, double x,
                                         double* out) const {
    *out = NearestValue(x0, y0, x1, y1, x);
}

// Evaluates the parabola through three points from its coefficients; (0, 0), (1, 1), (2, 4) give
// qa = 1, qb = 0, qc = 0. x0 and x2 must differ, as their distance is a factor of the divisor d.
void InterpMachine::Calc_Parabola(float x0, float y0, float x1, float y1, float x2, float y2, float x,
                                  float* out) const {
    float d01 = x0 - x1;
    float e01 = y0 - y1;
    // Coinciding neighbours would make d zero. A distance of 1 with no rise keeps the division
    // finite; Calc_Parabola4 discards the parabola whose outer pair coincides.
    if (d01 == 0.0f) {
        d01 = 1.0f;
        e01 = 0.0f;
    }
    float d12 = x1 - x2;
    float e12 = y1 - y2;
    if (d12 == 0.0f) {
        d12 = 1.0f;
        e12 = 0.0f;
    }
    const float e02 = y0 - y2;
    const float d = d01 * (x0 - x2) * d12;
    const float qa = (e02 * x1 - x2 * e01 - x0 * e12) / d;
    const float qb = (x0 * x0 * e12 + x2 * x2 * e01 - x1 * x1 * e02) / d;
    const float qc = (x0 * x1 * d01 * y2 + x1 * x2 * d12 * y0 - x2 * x0 * (x0 - x2) * y1) / d;
    *out = qa * (x * x) + qb * x + qc;
}

// Fades from the parabola through points 0 to 2 into the one through points 1 to 3. Both pass
// through points 1 and 2, so the curve does too.
void InterpMachine::Calc_Parabola4(float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                                   float y3, float x, float* out) const {
    float p1 = 0.0f;
    float p2 = 0.0f;
    Calc_Parabola(x0, y0, x1, y1, x2, y2, x, &p1);
    Calc_Parabola(x1, y1, x2, y2, x3, y3, x, &p2);
    if (x1 == x0) {
        *out = p2;
    } else if (x3 == x2) {
        *out = p1;
    } else {
        // For x1 = 10, x2 = 20 and x = 12.5, k is 0.25: a quarter of p2 and three quarters of p1.
        // The clamp keeps one parabola in sole use outside x1..x2.
        const float k = velmozel::Clamp((x - x1) / (x2 - x1), 0.0f, 1.0f);
        *out = k * p2 + (1.0f - k) * p1;
    }
}

// Cubic through y1 at x1 and y2 at x2, with y0 and y3 shaping the slopes as if the samples were
// evenly spaced. Halfway the weights are -1/16, 9/16, 9/16, -1/16, so the result can leave the
// range of y1 and y2. x1 and x2 must differ.
void InterpMachine::Calc_Hermit(float y0, float y1, float y2, float y3, float x1, float x2, float x,
                                float* out) const {
    const float t = velmozel::Clamp((x - x1) / (x2 - x1), 0.0f, 1.0f);
    const float t2 = t * t;
    const float t3 = t2 * t;
    *out = 0.5f * ((2.0f - 5.0f * t2 + 3.0f * t3) * y1 + (-t + 2.0f * t2 - t3) * y0 +
                   (t + 4.0f * t2 - 3.0f * t3) * y2 + (t3 - t2) * y3);
}

float InterpMachine::Sinc(float u) const {
    // The limit at zero, where the formula would be 0 / 0.
    if (u == 0.0f) return 1.0f;
    const float pi_u = 3.1415927f * u;
    return sinf(pi_u) / pi_u;
}

void InterpMachine::Calc_Lanczos2(float y0, float y1, float y2, float y3, float x1, float x2, float x,
                                  float* out) const {
    const float t = velmozel::Clamp((x - x1) / (x2 - x1), 0.0f, 1.0f);
    // Each weight is the sinc of the distance to its sample, at unit spacing. Dividing by their
    // sum lets equal samples return their own value; at t = 0.5 the normalised weights are about
    // -0.25, 0.75, 0.75, -0.25.
    const float w0 = Sinc(t + 1.0f);
    const float w1 = Sinc(t);
    const float w2 = Sinc(t - 1.0f);
    const float w3 = Sinc(t - 2.0f);
    *out = (w0 * y0 + w1 * y1 + w2 * y2 + w3 * y3) / (w0 + w1 + w2 + w3);
}

// `w` is the share of `hi`. The length comes from `lo`, so the other two buffers must hold at
// least as many elements.
void InterpMachine::CalcWeightedAvrageBuffer(VoidBuffer& lo, VoidBuffer& hi, float w, VoidBuffer& out) const {
    for (int i = 0; i < lo.Size(); ++i) {
        out.SetBufferValue(hi.GetBufferValue(i) * w + lo.GetBufferValue(i) * (1.0f - w), i);
    }
}

float InterpMachine::CalcWeightedAvrage(Type t, void* lo, void* hi, float w, int i) const {
    const float v_lo = static_cast<float>(ReadTypedElement(t, lo, i));
    const float v_hi = static_cast<float>(ReadTypedElement(t, hi, i));
    return (1.0f - w) * v_lo + w * v_hi;
}

// `stride` counts elements per unit, so i = 3, stride = 4 and a width of 2 give 24 bytes. The
// product is formed in long long to avoid int overflow, and a null base stays null rather than
// becoming an offset.
void* InterpMachine::GetBufferPntr(int i, Type t, void* base, int stride) const {
    if (base == nullptr) return nullptr;
    return static_cast<char*>(base) + static_cast<long long>(i) * stride * TypeWidth(t);
}
