// SPDX-License-Identifier: Apache-2.0
#pragma once

// The engine's configuration storage: one record of every kernel configuration type, each at a fixed address
// for the life of the engine, zero-filled at construction.

#include "velmozel/records.h"

struct ConfigStorage {
    xo_css_m7_lin_kernel_config lin;
    xo_css_m7_obgrid_kernel_config obgrid;
    xo_css_m7_bnr_kernel_config bnr;
    xo_css_m7_shd_kernel_config shd;
    xo_css_m7_dm_kernel_config dm;
    xo_css_m7_rgbpp_kernel_config rgbpp;
    xo_css_m7_yuvp1_b0_kernel_config yuvp1_b0;
    xo_css_m7_yuvp1_c0_kernel_config yuvp1_c0;
    xo_css_m7_yuvp2_kernel_config yuvp2;
    xo_css_tnr3_kernel_config tnr3;
    xo_css_m7_dpc_kernel_config dpc;
    xo_css_m7_awb_kernel_config awb;
    xo_css_m7_awb_fr_kernel_config awb_fr;
    xo_css_m7_anr_kernel_config anr;
    xo_css_m7_af_kernel_config af;
    xo_css_m7_ae_kernel_config ae;
    xo_css_xnr3_config xnr3;
#if VELMOZEL_VEK
    xo_css_m7_rgbir_kernel_config rgbir;
    xo_vhdr_config vhdr;
#endif
};
