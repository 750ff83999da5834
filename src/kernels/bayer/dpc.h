// SPDX-License-Identifier: Apache-2.0
#pragma once

// Defect pixel correction: the tuned gradient threshold and the two row-delta-coded tables of static defects.

#include <cstdint>
#include <vector>

#include "interp/velmozel_block.h"
#include "velmozel/records_bayer.h"

// The defective pixels of the image window, looked up by position. It answers what a byte map of the window
// (one byte per pixel, 1 where a listed defect lies) would hold, without the byte map: the positions are kept
// as one sorted array of keys with the start of every row in it, so its size and the cost of building and
// searching it grow with the number of defects (plus one offset per image row), not with the image area.
class VELMOZEL_API DefectPositionIndex {
  public:
    // Forgets every position; `width` x `height` is the image window. Keeps the capacity reserved.
    void Clear(int width, int height);
    // Room for `positions` positions in a window of up to `rows` rows, so that building the index within
    // these allocates nothing.
    void Reserve(size_t positions, size_t rows);
    // Records a defect at image column x, row y (0 <= x < width, 0 <= y < height). Positions may repeat.
    void Mark(int x, int y);
    // Makes the recorded positions searchable; call once after the last Mark and before At.
    void Finish();
    // 1 when a defect was recorded at (x, y), else 0; positions outside the window, and every position before
    // Finish, give 0.
    uint8_t At(int x, int y) const;

    int Width() const { return width_; }
    int Height() const { return height_; }

  private:
    static uint32_t Key(int x, int y) { return (static_cast<uint32_t>(y) << 16) | static_cast<uint32_t>(x); }

    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> keys_;       // row << 16 | column; sorted and without repeats after Finish
    std::vector<uint32_t> row_begin_;  // after Finish: where each row starts in keys_, and the end
};

class VELMOZEL_API VelmoZelDPC : public VelmoZelBlock {
  public:
    // A table holds this many entries; nothing is ever written beyond.
    static constexpr uint32_t kTableSize = 14784;
    // A row of the defect list contributes at most this many defects.
    static constexpr int kMaxDefectsPerRow = 70;
    // Advances the row position of a table by 15 rows and stands for no defect.
    static constexpr uint32_t kFillerEntry = 0xF007A0;

    VelmoZelDPC(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                xo_css_m7_dpc_kernel_config* cfg, zel_output* out);
    ~VelmoZelDPC() override;

    void Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                   zel_output* out, xo_cp_output* cp) override;
    void Reset(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults, zel_output* out,
               xo_cp_output* cp) override;

    bool CalcStaticDPCConfig(Zel_Defaults& defaults, xo_css_m7_dpc_kernel_config& cfg);
    // Looks up parameter 0 of the DPC tuning and evaluates it into the gradient threshold (the default when
    // its grid is invalid). Returns whether the parameter exists; when it does not, the record is not
    // touched.
    bool CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs, Array2DInterpMachine const& machines,
                                 Zel_Defaults& defaults, OrlaZelRuntimeParams rt, int use_ind);

    // The working lists of a rebuild, kept by the block so that a rebuild within their reserved room
    // allocates nothing.
    struct RebuildStorage {
        DefectPositionIndex map;
        std::vector<dp_element> list;
    };
    // The room a block reserves: every defect both tables can hold, in a window of up to this many rows.
    static constexpr size_t kReservedRows = 8192;

    // Rebuilds both defect tables from the static defects of `rt`. Callable on its own (for example to time a
    // rebuild); it reads only `rt` and writes only `cfg`, and the working lists in `storage`.
    static void SetSCDPCtable(OrlaZelRuntimeParams rt, xo_css_m7_dpc_kernel_config& cfg,
                              RebuildStorage& storage);
    // The same with working lists of its own.
    static void SetSCDPCtable(OrlaZelRuntimeParams rt, xo_css_m7_dpc_kernel_config& cfg);
    // Both counts and both tables to zero; the threshold is kept.
    static void SetZeroDPTable(xo_css_m7_dpc_kernel_config& cfg);

    // The table-building steps. CreateDPMap walks the defect list of the window at (x0, y0) and records every
    // taken defect in `map` and `list`; CalcNghbrInfo classifies the listed defects by their neighbours;
    // ConvertToHWFormat encodes the list into the two tables and their counts.
    static void CreateDPMap(OrlaZelRuntimeParams rt, int y0, int x0, DefectPositionIndex& map,
                            std::vector<dp_element>& list);
    static void CalcNghbrInfo(DefectPositionIndex const& map, std::vector<dp_element>& list, int width);
    static void ConvertToHWFormat(std::vector<dp_element> const& list, xo_css_m7_dpc_kernel_config& cfg);
    // Appends one defect to `table`, preceded by the fillers its row distance needs. When the defect and its
    // fillers do not fit in the room left, nothing is written and false is returned.
    static bool AddDPElementToHWtable(dp_element const* elem, int half_row, int& last_half_row,
                                      uint32_t& count, dpc_public_lut_elem* table);
    static void SetDpcConfigElement(dpc_public_lut_elem* elem, unsigned x, unsigned row_delta,
                                    unsigned far_nghbr, unsigned all_bad, unsigned pattern);
    static uint8_t CalcNghbrStr(uint8_t left, uint8_t upper_left, uint8_t right, uint8_t upper_right,
                                uint8_t up);

    bool IsDiffDPC() const { return true; }
    bool CopyDPCConfig();

  private:
    // Whether `rt` carries a usable defect list: the record is present and its positions are not null while
    // rows hold values.
    static bool HasStaticDefects(OrlaZelRuntimeParams const& rt);

    xo_css_m7_dpc_kernel_config* cfg_;
    xo_css_m7_dpc_kernel_config copy_;
    RebuildStorage rebuild_;
};
