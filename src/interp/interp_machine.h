// SPDX-License-Identifier: Apache-2.0
#pragma once

// Gage-grid interpolation of tuned parameters.

#include <vector>

#include "interp/void_buffer.h"
#include "tuning/cpf.h"
#include "tuning/grid.h"
#include "velmozel/export.h"
#include "velmozel/frame_account.h"

// Whether a tuned parameter can be evaluated for a read, or why not (VelmoZelBlock::ReadFault), in the order
// the checks are made.
enum class ParamFault {
    kEvaluable,
    kNoSection,        // no section or no machines for the frame use
    kNoData,           // the parameter has no data
    kNoShape,          // its shape_rank is 1 or more but it has no shape
    kNoElements,       // a size of its shape is below 1: no elements per node
    kNoDomains,        // its section has no domains
    kInvalidGrid,      // its domain's grid is invalid (the machine's GridFault says why)
    kAxisCount,        // its domain has other than 1 or 2 gages (IsInterpolatedAxisCount)
    kTooManyElements,  // it holds more elements per node than the destination
};

// Store width in bytes of one element written by Interpolate with output type t (ElementType::store_width).
int InterpolateStoreWidth(Type t);

// The share of set 1 (at node position hi) in the blend of two configuration units at x (InterpolateCU1D):
// the nearest rule gives 0 or 1, a tie taking set 1; the linear rule (x - lo) / (hi - lo), 0 where the nodes
// do not lie apart.
float UnitUpperWeight(INTERPOLATION_TYPE t, float lo, float hi, float x);

// One machine per domain of a tuning section. The virtual slots are Interpolate and Set, in that order; there
// is no virtual destructor (arrays of machines are freed as arrays of this class).
class VELMOZEL_API InterpMachine {
  public:
    // Method numbers of the scatter-to-grid utilities (interp/scatter_grid.h); they accept 0 to 4.
    enum xo_isp_interpolatio_method : int {};

    InterpMachine();
    InterpMachine(int n, ISPGage const* gages, int* axes);

    // Interpolates one parameter at the gage values into `out` (one element per node element, stored by the
    // rule of InterpolateStoreWidth). Returns false, writing nothing, when the grid is invalid, the axis
    // count is not 1 or 2, or the parameter has no elements.
    virtual bool Interpolate(Type type, void const* data, int shape_rank, int const* shape,
                             float* gage_values, Type out_type, void* out) const;
    // Stores n and the first n axis indices (at most 3; an index below 0 names no gage).
    virtual void Set(int n, ISPGage const* gages, int* axes);

    // True when every axis names a gage with nodes and a known interpolation type (a grid without axes is
    // valid). Domains of more than 3 gages are invalid.
    bool IsGridValid() const { return GridFaultOf() == GridFault::kGridValid; }
    // The reason IsGridValid is false: the first axis at fault.
    GridFault GridFaultOf() const;
    static float GetGageNodeVal(unsigned char const* nodes, int i, NodeType t);
    void findLUboundIndex(int& lo, int& hi, int gage, float x) const;

    // Number of elements per node of a parameter with this shape (ShapeElementCount).
    static long long ElementCount(int shape_rank, int const* shape);

    // Interpolates one configuration unit (x points, slopes a, intercepts b; n = ElementCount of the shape
    // x values and n - 1 slopes and intercepts per node). Returns false, writing nothing, as Interpolate.
    bool InterpolateCU(int shape_rank, int const* shape, float* gage_values, Type tx, Type ta, Type tb,
                       Precision px, Precision pa, Precision pb, void* x, void* a, void* b, Type otx,
                       Type ota, Type otb, Precision opx, Precision opa, Precision opb, void* ox, void* oa,
                       void* ob) const;

    // Blends two configuration units (set 0 at node position lo, set 1 at hi) at x.
    void InterpolateCU1D(INTERPOLATION_TYPE t, VoidBuffer& x0, VoidBuffer& a0, VoidBuffer& b0, VoidBuffer& x1,
                         VoidBuffer& a1, VoidBuffer& b1, float lo, float hi, float x, VoidBuffer& ox,
                         VoidBuffer& oa, VoidBuffer& ob) const;
    void InterpolateCU1DNN(VoidBuffer& x0, VoidBuffer& a0, VoidBuffer& b0, VoidBuffer& x1, VoidBuffer& a1,
                           VoidBuffer& b1, float lo, float hi, float x, VoidBuffer& ox, VoidBuffer& oa,
                           VoidBuffer& ob) const;
    void InterpolateCU1DLinear(VoidBuffer& x0, VoidBuffer& a0, VoidBuffer& b0, VoidBuffer& x1, VoidBuffer& a1,
                               VoidBuffer& b1, float lo, float hi, float x, VoidBuffer& ox, VoidBuffer& oa,
                               VoidBuffer& ob) const;
    void ConvertXABToXYvectors(VoidBuffer& x, VoidBuffer& a, VoidBuffer& b, VoidBuffer& y) const;
    void ConvertXYToXABvectors(VoidBuffer& x, VoidBuffer& y, VoidBuffer& a, VoidBuffer& b) const;
    void CovertBuffer(VoidBuffer& src, VoidBuffer& dst) const;

    // One-dimensional kernels. Points are passed as x0, y0, x1, y1, ...; the result goes to `out`.
    void Interpolate1D(INTERPOLATION_TYPE t, double x0, double y0, double x1, double y1, double x,
                       double* out) const;
    void Calc_Linear(double x0, double y0, double x1, double y1, double x, double* out) const;
    void Calc_NearestNeighbor(double x0, double y0, double x1, double y1, double x, double* out) const;
    void Calc_Parabola(float x0, float y0, float x1, float y1, float x2, float y2, float x, float* out) const;
    void Calc_Parabola4(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3,
                        float x, float* out) const;
    void Calc_Hermit(float y0, float y1, float y2, float y3, float x1, float x2, float x, float* out) const;
    float Sinc(float u) const;
    void Calc_Lanczos2(float y0, float y1, float y2, float y3, float x1, float x2, float x, float* out) const;
    void CalcWeightedAvrageBuffer(VoidBuffer& lo, VoidBuffer& hi, float w, VoidBuffer& out) const;
    float CalcWeightedAvrage(Type t, void* lo, void* hi, float w, int i) const;
    void* GetBufferPntr(int i, Type t, void* base, int stride) const;

    // One axis bracketed at a gage value (findLUboundIndex): the nodes around it, their positions and the
    // axis's interpolation type. The same for every element of a parameter, and for every parameter over the
    // domain at that gage value.
    struct Bracket {
        int lo;
        int hi;
        double x_lo;
        double x_hi;
        bool nearest;
    };
    // Axis k (below axis_count) bracketed at gage value x.
    Bracket BracketAxis(int k, float x) const;

    int axis_count;
    ISPGage const* gages;
    int axes[kMaxDomainGages];

  private:
    // Node position of node i of axis k, read by that gage's own NodeType.
    float NodePosition(int k, int i) const;
};
