#pragma once

// Gage-grid interpolation of tuned parameters.

#include <vector>

#include "interp/void_buffer.h"
#include "tuning/cpf.h"
#include "velmozel/export.h"

enum INTERPOLATION_TYPE : int { INTERPOLATION_LINEAR = 0, INTERPOLATION_NEAREST = 1 };
enum NodeType : int { NodeType_s32 = 0, NodeType_f32 = 1 };

class VELMOZEL_API InterpMachine {
public:
    // Method numbers of the scatter-to-grid utilities (interp/scatter_grid.h); they accept 0 to 4.
    enum xo_isp_interpolatio_method : int {};

    InterpMachine();
    InterpMachine(int n, ISPGage const* gages, int* axes);

    virtual bool Interpolate(Type type, void const* data, int shape_rank, int const* shape, float* gage_values,
                             Type out_type, void* out) const;
    virtual void Set(int n, ISPGage const* gages, int* axes);

    bool IsGridValid() const;
    static float GetGageNodeVal(unsigned char const* nodes, int i, NodeType t);
    void findLUboundIndex(int& lo, int& hi, int gage, float x) const;

    // Number of elements per node of a parameter with this shape (1 when shape_rank < 1).
    static long long ElementCount(int shape_rank, int const* shape);

    void InterpolateCU(int shape_rank, int const* shape, float* gage_values, Type tx, Type ta, Type tb,
                       Precision px, Precision pa, Precision pb, void* x, void* a, void* b, Type otx, Type ota,
                       Type otb, Precision opx, Precision opa, Precision opb, void* ox, void* oa, void* ob) const;
    // ... the CU helpers and one-dimensional kernels of the interpolation machine follow (InterpolateCU1D,
    // InterpolateCU1DNN, InterpolateCU1DLinear, ConvertXABToXYvectors, ConvertXYToXABvectors, CovertBuffer,
    // Interpolate1D, Calc_Linear, Calc_NearestNeighbor, Calc_Parabola, Calc_Parabola4, Calc_Hermit, Sinc,
    // Calc_Lanczos2, CalcWeightedAvrageBuffer, CalcWeightedAvrage, GetBufferPntr).

    int axis_count;
    ISPGage const* gages;
    int axes[3];
};
