// SPDX-License-Identifier: Apache-2.0
#include "kernels/bayer/dpc.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "defaults/zel_defaults.h"
#include "kernels/tuned_params.h"
#include "kernels/tuned_reads.h"

// ---------------------------------------------------------------------------------------------------------
// DefectPositionIndex
// ---------------------------------------------------------------------------------------------------------

void DefectPositionIndex::Clear(int width, int height) {
    width_ = width;
    height_ = height;
    keys_.clear();
    // An empty row_begin_ marks the index as unfinished, so At answers 0 until Finish fills it
    // again.
    row_begin_.clear();
}

void DefectPositionIndex::Reserve(size_t positions, size_t rows) {
    keys_.reserve(positions);
    // One offset more than there are rows, because the last row needs an end as well.
    row_begin_.reserve(rows + 1);
}

void DefectPositionIndex::Mark(int x, int y) {
    // The column must fit in the low 16 bits of the key; a larger one would run into the row bits.
    // The order of calls does not matter, since Finish sorts.
    keys_.push_back(Key(x, y));
}

void DefectPositionIndex::Finish() {
    // With the row in the high half of the key, plain integer order is row first, then column. It
    // also brings repeats together, which std::unique needs.
    std::sort(keys_.begin(), keys_.end());
    keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
    // Row y holds keys_[row_begin_[y]] up to (not including) keys_[row_begin_[y + 1]].
    row_begin_.assign(static_cast<size_t>(height_) + 1, 0);
    // Row y is counted in slot y + 1, so the running sum turns counts into row starts. With three
    // rows, two defects in row 0 and one in row 2, the counts 0, 2, 0, 1 become 0, 2, 2, 3, and
    // row 1 is the empty range from 2 to 2. A marked row must be below height_ to stay inside the
    // array.
    for (uint32_t key : keys_) ++row_begin_[(key >> 16) + 1];
    std::partial_sum(row_begin_.begin(), row_begin_.end(), row_begin_.begin());
}

uint8_t DefectPositionIndex::At(int x, int y) const {
    // The range check comes first because a negative or too large coordinate would form a key or
    // an offset of some other position.
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || row_begin_.empty()) return 0;
    const auto first = keys_.begin() + row_begin_[static_cast<size_t>(y)];
    const auto last = keys_.begin() + row_begin_[static_cast<size_t>(y) + 1];
    return std::binary_search(first, last, Key(x, y)) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------
// VelmoZelDPC
// ---------------------------------------------------------------------------------------------------------

VelmoZelDPC::VelmoZelDPC(zel_parameters params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                         xo_css_m7_dpc_kernel_config* cfg, zel_output* out)
    : cfg_(cfg), copy_() {
    // Must precede Reset, which may already rebuild the tables. The room is 2 * 14784 = 29568
    // positions, and larger lists simply grow the vectors.
    rebuild_.map.Reserve(2 * kTableSize, kReservedRows);
    rebuild_.list.reserve(2 * kTableSize);
    Reset(params, rt, defaults, out, nullptr);
}

VelmoZelDPC::~VelmoZelDPC() = default;

void VelmoZelDPC::Reset(const zel_parameters&, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                        zel_output* out, xo_cp_output*) {
    CalcStaticDPCConfig(defaults, *cfg_);
    // Builds the tables whatever the changed flag says; Configure relies on this, as it rebuilds
    // only when the flag is set.
    if (HasStaticDefects(rt) && rt.resolution != nullptr) {
        SetSCDPCtable(rt, *cfg_, rebuild_);
    } else {
        SetZeroDPTable(*cfg_);
    }
    out->dpc = cfg_;
    CopyDPCConfig();
}

void VelmoZelDPC::Configure(const zel_parameters& params, OrlaZelRuntimeParams rt, Zel_Defaults& defaults,
                            zel_output* out, xo_cp_output*) {
    const int use_ind = CalcFrameUseInd(rt.frame_use);
    // Without parameter 0 of the DPC tuning the kernel is disabled for this frame.
    if (!CalcDynamicDomainParams(params.cpffs, params.machines, defaults, rt, use_ind)) {
        out->dpc = nullptr;
        Lacks(velmozel::KernelNeed::kTuning, true);
        return;
    }
    if (!HasStaticDefects(rt) || rt.resolution == nullptr) {
        // A missing resolution is reported ahead of missing defects when both apply. Unlike the
        // case above, the record is still published, with its threshold and empty tables.
        Lacks(rt.resolution == nullptr ? velmozel::KernelNeed::kResolution
                                       : velmozel::KernelNeed::kStaticDefects,
              false);
        SetZeroDPTable(*cfg_);
    } else if (rt.static_defects->changed != 0) {
        SetSCDPCtable(rt, *cfg_, rebuild_);
    }
    CopyDPCConfig();
    out->dpc = cfg_;
}

bool VelmoZelDPC::CalcStaticDPCConfig(Zel_Defaults& defaults, xo_css_m7_dpc_kernel_config& cfg) {
    cfg.dpc_grad_threshold = defaults.GetDpc_dpc_grad_threshold();
    return true;
}

bool VelmoZelDPC::CalcDynamicDomainParams(std::vector<CPFF*> const& cpffs,
                                          Array2DInterpMachine const& machines, Zel_Defaults& defaults,
                                          OrlaZelRuntimeParams rt, int use_ind) {
    // Without parameter 0 the kernel is off for the frame; a parameter it cannot evaluate gives the default.
    uint32_t threshold = 0;
    TunedReads reads(Frame(), TunedReader::kDpc, cpffs, machines, rt, use_ind);
    // The value is read into a local, so a missing parameter leaves the record untouched.
    switch (reads.Read(0, threshold)) {
        case ReadOutcome::kTuned:
            cfg_->dpc_grad_threshold = threshold;
            return true;
        case ReadOutcome::kMissing:
            return false;
        default:
            cfg_->dpc_grad_threshold = defaults.GetDpc_dpc_grad_threshold();
            return true;
    }
}

bool VelmoZelDPC::HasStaticDefects(OrlaZelRuntimeParams const& rt) {
    const static_defects* sd = rt.static_defects;
    // A null array with max_per_row at 0 still counts as a present list, just one without defects;
    // CreateDPMap then records nothing.
    if (sd == nullptr) return false;
    // Rows that hold values but no array to read them from: the list is absent.
    return !(sd->positions == nullptr && sd->max_per_row != 0);
}

void VelmoZelDPC::SetZeroDPTable(xo_css_m7_dpc_kernel_config& cfg) {
    cfg.dpc_num_of_dp_gr = 0;
    cfg.dpc_num_of_dp_bg = 0;
    std::memset(static_cast<void*>(cfg.dpc_lut_gr_elems), 0, sizeof(cfg.dpc_lut_gr_elems));
    std::memset(static_cast<void*>(cfg.dpc_lut_bg_elems), 0, sizeof(cfg.dpc_lut_bg_elems));
}

void VelmoZelDPC::SetSCDPCtable(OrlaZelRuntimeParams rt, xo_css_m7_dpc_kernel_config& cfg) {
    RebuildStorage storage;
    SetSCDPCtable(rt, cfg, storage);
}

void VelmoZelDPC::SetSCDPCtable(OrlaZelRuntimeParams rt, xo_css_m7_dpc_kernel_config& cfg,
                                RebuildStorage& storage) {
    // 1. Both tables empty.
    cfg.dpc_num_of_dp_gr = 0;
    // Only the counts are reset. Entries of an earlier build may remain in the arrays past the new
    // counts, so readers must go by the counts.
    cfg.dpc_num_of_dp_bg = 0;

    // 2. Static defects are sensor positions: they apply only to an unscaled image.
    const sensor_frame_params* fp = rt.frame_params;
    if (rt.resolution == nullptr || !HasStaticDefects(rt) || fp == nullptr) return;
    // A ratio of 1 is tested as equal numerator and denominator. Scaling on either axis returns
    // here, with both counts at 0.
    if (fp->h_scaling_num != fp->h_scaling_den || fp->v_scaling_num != fp->v_scaling_den) return;

    // 3. The image window inside the sensor's defect table.
    const int width = rt.resolution->input_width;
    const int height = rt.resolution->input_height;
    // The window origin adds the sensor crop and the input crop. Offsets of 8 and 4 give x0 = 12,
    // so list column 13 becomes image column 0.
    const int x0 = fp->crop_offset_x + rt.resolution->input_left;
    const int y0 = fp->crop_offset_y + rt.resolution->input_top;
    storage.map.Clear(width, height);
    storage.list.clear();

    // 4. to 7.
    CreateDPMap(rt, y0, x0, storage.map, storage.list);
    // Needs the finished map with every taken defect in it, and must run before the encoding,
    // which reads the flags it sets.
    CalcNghbrInfo(storage.map, storage.list, width);
    ConvertToHWFormat(storage.list, cfg);
}

void VelmoZelDPC::CreateDPMap(OrlaZelRuntimeParams rt, int y0, int x0, DefectPositionIndex& map,
                              std::vector<dp_element>& list) {
    const static_defects* sd = rt.static_defects;
    const int width = map.Width();
    const int height = map.Height();
    if (sd != nullptr && sd->positions != nullptr && sd->max_per_row > 0) {
        const size_t per_row = static_cast<size_t>(sd->max_per_row);
        for (int y = 0; y < height; ++y) {
            // Every sensor row takes per_row slots, used or not. With 4 slots, y0 = 2 and y = 1,
            // the row starts at value 12.
            const int16_t* row = sd->positions + (static_cast<size_t>(y0) + static_cast<size_t>(y)) * per_row;
            int taken = 0;
            // The limit counts only defects inside the window, so cropped-out ones do not use it
            // up.
            for (size_t i = 0; i < per_row && taken < kMaxDefectsPerRow; ++i) {
                const int c = row[i];
                // Columns in the list count from 1, which leaves 0 free to end a row early.
                if (c == 0) break;
                if (c > x0 && c < x0 + width) {
                    const int x = c - x0 - 1;
                    map.Mark(x, y);
                    dp_element e{};
                    e.x = static_cast<uint16_t>(x);
                    e.y = static_cast<uint16_t>(y);
                    // The list grows in row order, which the row-delta coding depends on. A
                    // repeated defect stays twice here, though the map holds it once.
                    list.push_back(e);
                    ++taken;
                }
            }
        }
    }
    // Runs even when no defect was taken, so that the map is valid to search.
    map.Finish();
}

void VelmoZelDPC::CalcNghbrInfo(DefectPositionIndex const& map, std::vector<dp_element>& list, int width) {
    // Rows above the image read row 0; columns left of it column 0, right of it column width - 1.
    auto read = [&map, width](int x, int y) -> uint8_t {
        // The bottom needs no clamp, since neighbours are read only from the defect's own row or
        // two rows above.
        return map.At(std::min(std::max(x, 0), width - 1), std::max(y, 0));
    };
    for (dp_element& e : list) {
        const int x = e.x;
        const int y = e.y;
        // 1. Same-colour neighbours at distance 2.
        uint8_t ul = read(x - 2, y - 2);
        uint8_t up = read(x, y - 2);
        uint8_t ur = read(x + 2, y - 2);
        uint8_t left = read(x - 2, y);
        uint8_t right = read(x + 2, y);

        // 2. Too many of them defective: use the neighbours at horizontal distance 4 instead.
        if (ul + up + ur + left + right > 2) {
            e.far_nghbr = 1;
            // The upper neighbour has no farther substitute and keeps its first reading. Three
            // defective neighbours of five lead here, two do not.
            ul = read(x - 4, y - 2);
            ur = read(x + 4, y - 2);
            left = read(x - 4, y);
            right = read(x + 4, y);
        } else {
            e.far_nghbr = 0;
        }

        // 3. Neighbours outside the image count as defective.
        if (y < 2) {
            // These overrides must come after the choice of distance, whose far reads would
            // replace them. The choice itself therefore rests on the clamped reads.
            up = 1;
            ul = 1;
            ur = 1;
        }
        if (x <= 1) {
            left = 1;
            ul = 1;
        } else if (x > width - 3) {
            // At a width of 100 this covers columns 98 and 99, whose neighbour at x + 2 lies
            // outside.
            right = 1;
            ur = 1;
        }

        // 4.
        e.ul_bad = ul;
        e.up_bad = up;
        e.ur_bad = ur;
        e.left_bad = left;
        e.right_bad = right;
        // Each flag is 0 or 1, so a sum above 4 means all five are bad.
        e.all_bad = (ul + up + ur + left + right > 4) ? 1 : 0;
        e.odd_row = 0;
    }
}

void VelmoZelDPC::ConvertToHWFormat(std::vector<dp_element> const& list, xo_css_m7_dpc_kernel_config& cfg) {
    uint32_t count_gr = 0;
    uint32_t count_bg = 0;
    // Each table starts at half row 0, so its first defect is coded as a distance from there and
    // may need fillers too.
    int last_gr = 0;
    int last_bg = 0;
    // Once a defect does not fit, its table takes no later defect either, so the table ends at the last
    // defect written with all its fillers.
    bool open_gr = true;
    bool open_bg = true;
    for (const dp_element& e : list) {
        // Each table covers every second image row, so distances are counted in half rows: rows 6
        // and 7 are both half row 3, one in each table.
        const int half_row = e.y >> 1;
        if ((e.y & 1) != 0) {
            if (open_bg)
                open_bg = AddDPElementToHWtable(&e, half_row, last_bg, count_bg, cfg.dpc_lut_bg_elems);
        } else {
            if (open_gr)
                open_gr = AddDPElementToHWtable(&e, half_row, last_gr, count_gr, cfg.dpc_lut_gr_elems);
        }
    }
    cfg.dpc_num_of_dp_gr = count_gr;
    cfg.dpc_num_of_dp_bg = count_bg;
}

bool VelmoZelDPC::AddDPElementToHWtable(dp_element const* elem, int half_row, int& last_half_row,
                                        uint32_t& count, dpc_public_lut_elem* table) {
    if (count >= kTableSize) return false;
    int d = half_row - last_half_row;
    // An entry can express a distance of at most 15. A distance of 30 needs one filler and leaves
    // 15; 31 needs two and leaves 1.
    const uint32_t fillers = d > 15 ? static_cast<uint32_t>((d - 1) / 15) : 0;
    // Checked before the first write, so fillers never stand without their defect. With two
    // entries left, a defect needing two fillers is refused. The check above keeps the subtraction
    // from wrapping.
    if (fillers + 1 > kTableSize - count) return false;

    while (d > 15) {
        std::memcpy(&table[count], &kFillerEntry, sizeof(kFillerEntry));
        ++count;
        d -= 15;
    }
    // The argument order is left, upper left, right, upper right, up. All are the same type, so a
    // swapped pair would still compile.
    const uint8_t pattern =
        CalcNghbrStr(elem->left_bad, elem->ul_bad, elem->right_bad, elem->ur_bad, elem->up_bad);
    SetDpcConfigElement(&table[count], elem->x, static_cast<unsigned>(d), elem->far_nghbr, elem->all_bad,
                        pattern);
    ++count;
    // Moves only once the defect is written; a refused one leaves the position and the count as
    // they were.
    last_half_row = half_row;
    return true;
}

void VelmoZelDPC::SetDpcConfigElement(dpc_public_lut_elem* elem, unsigned x, unsigned row_delta,
                                      unsigned far_nghbr, unsigned all_bad, unsigned pattern) {
    // From bit 0 up: five pattern bits, all_bad, far_nghbr, 13 bits of column, four bits of row
    // distance. Column 100, distance 2 and pattern 8 give 2097152 + 12800 + 8 = 2109960. The masks
    // keep an oversized value out of the next field.
    const uint32_t word = (pattern & 31u) | ((all_bad & 1u) << 5) | ((far_nghbr & 1u) << 6) |
                          ((x & 8191u) << 7) | ((row_delta & 15u) << 20);
    std::memcpy(elem, &word, sizeof(word));
}

uint8_t VelmoZelDPC::CalcNghbrStr(uint8_t left, uint8_t upper_left, uint8_t right, uint8_t upper_right,
                                  uint8_t up) {
    // Each neighbour has its own bit, so the sum is at most 31 and fits the five pattern bits. Bad
    // upper-left and left neighbours give 16 + 2 = 18.
    return static_cast<uint8_t>(16 * (upper_left != 0) + 8 * (up != 0) + 4 * (upper_right != 0) +
                                2 * (left != 0) + (right != 0));
}

bool VelmoZelDPC::CopyDPCConfig() {
    if (cfg_ == nullptr) return false;
    copy_ = *cfg_;
    return true;
}
