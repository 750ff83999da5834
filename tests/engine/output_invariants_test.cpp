// SPDX-License-Identifier: Apache-2.0
// Output invariants: for many random runtime records and random tunings, every record the engine hands over
// stays inside the ranges the hardware accepts (statistics grids within their cell and block limits, table
// sizes, curve and gain limits, filter taps summing to 32, defect counts within their tables).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/velmozel_impl.h"
#include "support/cmc_builder.h"
#include "support/random_inputs.h"
#include "support/recording_pipe.h"
#include "velmozel/records.h"
#if VELMOZEL_VEK
#include "velmozel/vek_zel.h"
#endif

namespace {

using velmozel::testing::RandomDraw;
using velmozel::testing::RandomFrame;
using velmozel::testing::RandomTuning;

// The largest centre offset whose square still fits is 4095: 4095 squared is 16769025, while 4096
// squared is 16777216, one more than this limit.
constexpr uint32_t kMaxSquare = 16777215;  // 24 bits

// Collects violations by kind and reports each kind once, with the first case that showed it.
class Violations {
  public:
    // `what` is the key that groups failures, so it has to be a fixed text; what varies from case
    // to case belongs in `where`. A passing condition is counted too, which the minimum at the end
    // of the main test relies on.
    void Check(bool ok, const std::string& what, const std::string& where) {
        ++checks_;
        if (ok) return;
        auto it = first_.find(what);
        if (it == first_.end()) {
            first_.emplace(what, std::make_pair(where, 1));
        } else {
            // `where` is dropped here, so the entry keeps its first location. Failures at frames
            // 2, 5 and 9 are reported as 3 times, first at frame 2.
            ++it->second.second;
        }
    }
    // Check only collects, so a test has to call this once its loops are done, or its violations
    // go unnoticed. ADD_FAILURE is not fatal, so each kind gets its own line even after an earlier
    // one has failed.
    void Report() const {
        for (const auto& [what, first] : first_) {
            ADD_FAILURE() << what << ": " << first.second << " times, first at " << first.first;
        }
    }
    long long checks() const { return checks_; }
    // Counts a record that was handed over.
    void Seen(const char* record) { ++seen_[record]; }
    const std::map<std::string, int>& seen() const { return seen_; }

  private:
    std::map<std::string, std::pair<std::string, int>> first_;
    long long checks_ = 0;
    std::map<std::string, int> seen_;
};

template <class T>
bool Within(T v, long long lo, long long hi) {
    // Both sides are compared as long long, so no operand turns unsigned. A uint32_t of 4294967295
    // stays that large and fails -36..27, where a cast to int would make it -1 and let it pass.
    return static_cast<long long>(v) >= lo && static_cast<long long>(v) <= hi;
}

// One engine's view of the frames it has seen: whether a statistics grid was ever planned.
struct EngineState {
    // Goes from false to true and never back. Each engine or pipe needs its own instance, passed
    // to CheckOutput for its hand-overs in order.
    bool planned = false;
};

// Checks every record of one hand-over. `rt` is the frame it was computed for; `version` the pipe's version.
void CheckOutput(const zel_output& o, const OrlaZelRuntimeParams& rt, ISPPipe::pipe_ver version,
                 EngineState& state, const std::string& where, Violations& v) {
    // A frame counts as planning a grid only if it has a resolution with both sides non-zero; a
    // null pointer or a 0 in either side leaves the flag as it was.
    const bool planned_now =
        rt.resolution != nullptr && rt.resolution->output_width != 0 && rt.resolution->output_height != 0;
    state.planned = state.planned || planned_now;
    // These pointers and the names below are matched by index, and the loop runs to 18. A new
    // record needs an entry at the same place in both arrays and a higher bound.
    const void* records[] = {o.lin,      o.obgrid, o.bnr,      o.shd,  o.dm,   o.rgbpp,
                             o.yuvp1_b0, o.yuvp2,  o.yuvp1_c0, o.tnr3, o.dpc,  o.awb,
                             o.awb_fr,   o.anr,    o.af,       o.ae,   o.xnr3, o.rgbir};
    const char* names[] = {"lin",  "obgrid", "bnr", "shd",    "dm",  "rgbpp", "yuvp1_b0", "yuvp2", "yuvp1_c0",
                           "tnr3", "dpc",    "awb", "awb_fr", "anr", "af",    "ae",       "xnr3",  "rgbir"};
    for (size_t i = 0; i < 18; ++i)
        if (records[i] != nullptr) v.Seen(names[i]);

    if (o.lin != nullptr) {
        const int16_t* curves[4] = {o.lin->curve_lut_GR, o.lin->curve_lut_R, o.lin->curve_lut_B,
                                    o.lin->curve_lut_GB};
        for (const int16_t* c : curves)
            for (int i = 0; i < 65; ++i)
                v.Check(Within(c[i], -2048, 2047), "lin curve entry in -2048..2047", where);
    }
    if (o.obgrid != nullptr) {
        v.Check(o.obgrid->grid_width <= 146, "obgrid grid_width at most 146", where);
        v.Check(o.obgrid->grid_height <= 110, "obgrid grid_height at most 110", where);
    }
    if (o.bnr != nullptr) {
        v.Check(o.bnr->center_x_sqr <= kMaxSquare, "bnr center_x_sqr 24 bits", where);
        v.Check(o.bnr->center_y_sqr <= kMaxSquare, "bnr center_y_sqr 24 bits", where);
        v.Check(Within(o.bnr->radial_shift, -36, 27), "bnr radial_shift -36..27", where);
    }
    if (o.shd != nullptr) {
        const xo_css_m7_shd_kernel_config& s = *o.shd;
        // 73 by 55 cells make 4015 values, the size of one entry of `tables` in this record, so a
        // larger grid would not fit its table.
        v.Check(Within(s.table_width, 8, 73), "shd table_width 8..73", where);
        v.Check(Within(s.table_height, 8, 55), "shd table_height 8..55", where);
        // Block sizes are powers of two: 3..7 stands for blocks of 8 to 128.
        v.Check(Within(s.block_width_log2, 3, 7), "shd block_width_log2 3..7", where);
        v.Check(Within(s.block_height_log2, 3, 7), "shd block_height_log2 3..7", where);
        v.Check(s.gain_precision <= 2, "shd gain_precision 0..2", where);
        v.Check(s.table_offset_x == 0 && s.table_offset_y == 0, "shd table offsets 0", where);
    }
    if (o.anr != nullptr) {
        v.Check(o.anr->center_x_sqr <= kMaxSquare, "anr center_x_sqr 24 bits", where);
        v.Check(o.anr->center_y_sqr <= kMaxSquare, "anr center_y_sqr 24 bits", where);
        v.Check(Within(o.anr->radial_shift, -40, 23), "anr radial_shift -40..23", where);
    }
    if (o.rgbpp != nullptr) {
        for (uint16_t e : o.rgbpp->gamma.lut) v.Check(e <= 8191, "gamma lut entry at most 8191", where);
    }
    auto check_chnr = [&](const yuvp1_chnr_public_config& c) {
        // tap1 and tap2 each count twice because they apply on both sides of the centre. Taken as
        // parts of 32 the weights then add up to one, so flat input keeps its level. A centre of
        // 12 with taps 6 and 4 gives 12 + 12 + 8 = 32.
        v.Check(c.fir_centre + 2 * c.fir_tap1 + 2 * c.fir_tap2 == 32, "chnr taps sum to 32", where);
    };
    if (o.yuvp1_b0 != nullptr) {
        check_chnr(o.yuvp1_b0->chnr);
        v.Check(o.yuvp1_b0->y_ee_nr.filter_centre <= 63, "yeenr filter_centre 0..63", where);
    }
    if (o.yuvp1_c0 != nullptr) {
        check_chnr(o.yuvp1_c0->chnr);
        const yuvp1_iefd_public_config& f = o.yuvp1_c0->iefd;
        v.Check(f.center_x_sqr <= kMaxSquare, "iefd center_x_sqr 24 bits", where);
        v.Check(f.center_y_sqr <= kMaxSquare, "iefd center_y_sqr 24 bits", where);
        v.Check(f.radial_gain <= 127, "iefd radial_gain 0..127", where);
        v.Check(Within(f.radial_shift, -47, 16), "iefd radial_shift -47..16", where);
        v.Check(f.tuned_64 <= 63, "iefd tuned_64 0..63", where);
        v.Check(f.tuned_66 <= 63, "iefd tuned_66 0..63", where);
        for (uint16_t w : {f.tuned_39, f.tuned_40, f.tuned_41, f.tuned_42, f.tuned_43, f.tuned_44})
            v.Check(w <= 255, "iefd unsharp weight at most 255", where);
    }
    if (o.yuvp2 != nullptr) {
        const yuvp2_tcc_public_config& t = o.yuvp2->tcc;
        for (uint16_t g : t.gain_pcwl.entries) v.Check(g <= 4095, "tcc gain at most 4095", where);
        // Version B0 takes 12-bit signed matrix entries. The other versions take up to 4095 either
        // way, so an entry of 3000 is in range there and a violation on B0.
        const bool b0 = version == ISPPipe::pipe_ver_b0;
        for (const yuvp2_tcc_macc_elem_public_config& e : t.macc_table.entries) {
            for (int16_t m : {e.a, e.b, e.c, e.d}) {
                if (b0) {
                    v.Check(Within(m, -2048, 2047), "tcc matrix entry in -2048..2047 (pipe version 0)",
                            where);
                } else {
                    v.Check(Within(m, -4095, 4095), "tcc matrix entry in -4095..4095", where);
                }
            }
        }
        v.Check(t.blend_shift == 3 || t.blend_shift == 4, "tcc blend_shift 3 or 4", where);
    }
    if (o.tnr3 != nullptr) {
        // The record is read as plain 32-bit words so that one loop covers twenty of them;
        // `knee_y`, at byte offset 24, is words 6 and 7. The last of its 84 bytes, word 20, has no
        // limit here.
        const uint32_t* w = reinterpret_cast<const uint32_t*>(o.tnr3);
        for (int i = 0; i < 20; ++i) v.Check(w[i] <= 2047, "tnr3 words 0..19 at most 2047", where);
    }
    if (o.dpc != nullptr) {
        v.Check(o.dpc->dpc_num_of_dp_gr <= 14784, "dpc gr count at most 14784", where);
        v.Check(o.dpc->dpc_num_of_dp_bg <= 14784, "dpc bg count at most 14784", where);
        // Valid entries keep their top byte clear.
        const uint32_t counts[2] = {std::min(o.dpc->dpc_num_of_dp_gr, 14784u),
                                    std::min(o.dpc->dpc_num_of_dp_bg, 14784u)};
        const dpc_public_lut_elem* tables[2] = {o.dpc->dpc_lut_gr_elems, o.dpc->dpc_lut_bg_elems};
        for (int t = 0; t < 2; ++t) {
            for (uint32_t i = 0; i < counts[t]; ++i) {
                uint32_t word = 0;
                std::memcpy(&word, &tables[t][i], sizeof word);
                v.Check(word >> 24 == 0, "dpc entry bits 24..31 zero", where);
            }
        }
    }
    if (o.xnr3 != nullptr) v.Check(o.xnr3->denoise_level <= 2047, "xnr3 denoise_level 0..2047", where);
    if (o.rgbir != nullptr) {
        v.Check(o.rgbir->grid_width <= 17, "rgbir grid_width at most 17", where);
        v.Check(o.rgbir->grid_height <= 10, "rgbir grid_height at most 10", where);
    }
    // The matrix and gains must be in range from the first hand-over on, so they stand before the
    // early return; the grid of the same record is checked after it.
    if (o.ae != nullptr) {
        for (const auto& row : o.ae->conversion_matrix)
            for (int16_t m : row) v.Check(Within(m, -512, 512), "ae matrix entry in -512..512", where);
        for (uint16_t g : o.ae->wb_gains) v.Check(Within(g, 256, 1280), "ae gain in 256..1280", where);
    }

    // Statistics grids, once the engine has planned one (before that a record holds its initial grid).
    if (!state.planned) return;
    // `resolution` may be null on this frame even though an earlier one planned a grid, so the
    // size is read only when this frame has one. The zeros are placeholders that no check uses.
    const unsigned w = planned_now ? rt.resolution->output_width : 0;
    const unsigned h = planned_now ? rt.resolution->output_height : 0;
    if (o.awb != nullptr) {
        v.Check(Within(o.awb->grid_width, 16, 80), "awb grid_width 16..80", where);
        v.Check(Within(o.awb->grid_height, 16, 60), "awb grid_height 16..60", where);
        v.Check(Within(o.awb->block_width_log2, 3, 6), "awb block_width_log2 3..6", where);
        v.Check(Within(o.awb->block_height_log2, 3, 6), "awb block_height_log2 3..6", where);
        v.Check(o.awb->x_start == 10 && o.awb->y_start == 2, "awb start (10, 2)", where);
    }
    if (o.af != nullptr) {
        v.Check(Within(o.af->grid_width, 16, 32), "af grid_width 16..32", where);
        v.Check(Within(o.af->grid_height, 16, 24), "af grid_height 16..24", where);
        v.Check(Within(o.af->block_width_log2, 3, 6), "af block_width_log2 3..6", where);
        v.Check(Within(o.af->block_height_log2, 3, 6), "af block_height_log2 3..6", where);
        v.Check(o.af->x_start >= 10 && o.af->x_start % 2 == 0, "af x_start even and at least 10", where);
        v.Check(o.af->y_start >= 2 && o.af->y_start % 2 == 0, "af y_start even and at least 2", where);
        // Without a size on this frame the grid comes from an earlier one, so there is nothing to
        // compare its start with.
        if (planned_now) {
            // The bound never drops below the minimum start of 10. A width of 1920 allows up to
            // 960, while a width of 16 would give 8 and contradict the check above, so 10 applies.
            v.Check(o.af->x_start <= std::max(w / 2, 10u), "af x_start at most half the width", where);
            v.Check(o.af->y_start <= std::max(h / 2, 2u), "af y_start at most half the height", where);
        }
    }
    if (o.awb_fr != nullptr) {
        v.Check(Within(o.awb_fr->grid_width, 16, 32), "awb_fr grid_width 16..32", where);
        v.Check(Within(o.awb_fr->grid_height, 16, 24), "awb_fr grid_height 16..24", where);
        v.Check(Within(o.awb_fr->block_width_log2, 3, 7), "awb_fr block_width_log2 3..7", where);
        v.Check(Within(o.awb_fr->block_height_log2, 3, 7), "awb_fr block_height_log2 3..7", where);
        v.Check(o.awb_fr->x_start == 10 && o.awb_fr->y_start == 2, "awb_fr start (10, 2)", where);
    }
    if (o.ae != nullptr) {
        v.Check(Within(o.ae->grid_width, 16, 32), "ae grid_width 16..32", where);
        v.Check(Within(o.ae->grid_height, 16, 24), "ae grid_height 16..24", where);
        v.Check(Within(o.ae->block_width_log2, 3, 7), "ae block_width_log2 3..7", where);
        v.Check(Within(o.ae->block_height_log2, 3, 7), "ae block_height_log2 3..7", where);
        v.Check(o.ae->x_start == 0 && o.ae->y_start == 0, "ae start (0, 0)", where);
    }
}

// A random module characterisation: none, general data only, or with saturation levels.
const xo_cmc_t* RandomCmc(RandomDraw& d, CmcBuilder& cmc) {
    switch (d.Int(0, 3)) {
        case 0:
            return nullptr;
        case 1:
            return cmc.General(static_cast<uint16_t>(d.Int(0, 4)));
        default:
            return cmc.WithSaturation(
                static_cast<uint16_t>(d.Int(0, 4)), static_cast<uint16_t>(d.Int(0, 65535)),
                static_cast<uint16_t>(d.Int(0, 65535)), static_cast<uint16_t>(d.Int(0, 65535)),
                static_cast<uint16_t>(d.Int(0, 65535)));
    }
}

// A random tuning blob, or none.
std::vector<char> RandomBlob(std::mt19937& rng) {
    RandomDraw d(rng);
    // An empty vector means no tuning; the tests then pass a null data pointer to the engine
    // instead of a blob of size 0.
    if (d.Chance(0.15)) return {};
    // A container that could not be built would be empty too and look like no tuning.
    // RandomTuningsAreAccepted asserts for 50 generated tunings that they do build.
    return velmozel::tuning::BuildContainer(RandomTuning(rng));
}

// Supports the tests below: if the reader refused these containers, tuned values would never reach
// the range checks. Only the result of reading is checked, not the contents of `back`.
TEST(OutputInvariants, RandomTuningsAreAccepted) {
    std::mt19937 rng(7);
    for (int i = 0; i < 50; ++i) {
        std::string error;
        const std::vector<char> blob = velmozel::tuning::BuildContainer(RandomTuning(rng), &error);
        ASSERT_FALSE(blob.empty()) << error;
        velmozel::tuning::Container back;
        EXPECT_TRUE(velmozel::tuning::ShowContainer(blob.data(), blob.size(), back, &error))
            << i << ": " << error;
    }
}

// Engines of every pipe version, each on its own random tuning and module data, run random frames with a
// reset now and then.
TEST(OutputInvariants, EveryPublishedRecordStaysInItsRanges) {
    constexpr int kEnginesPerVersion = 4;
    constexpr int kFramesPerEngine = 30;
    Violations v;
    int frames = 0;
    for (int version = 0; version <= 2; ++version) {
        for (int e = 0; e < kEnginesPerVersion; ++e) {
            const uint32_t seed = 1000u * static_cast<uint32_t>(version) + static_cast<uint32_t>(e);
            std::mt19937 rng(seed);
            RandomDraw d(rng);
            const std::vector<char> blob = RandomBlob(rng);
            // `data` only points into `blob`, and `module` comes from `cmc`. All of them are
            // declared before the engine, so they are destroyed after it.
            const xo_binary_data data{blob.data(), static_cast<uint32_t>(blob.size())};
            CmcBuilder cmc;
            const xo_cmc_t* module = RandomCmc(d, cmc);
            RecordingPipe pipe(static_cast<ISPPipe::pipe_ver>(version));
            EngineState state;
            auto first = std::make_unique<RandomFrame>(rng);
            // Construction takes runtime parameters like a reset, so whatever the pipe holds
            // afterwards is checked against that frame before the first Run.
            VelmoZelImpl engine(&pipe, module, blob.empty() ? nullptr : &data, first->rt, 0, 0);
            CheckOutput(pipe.last(), first->rt, pipe.GetPipeVer(), state,
                        "seed " + std::to_string(seed) + " reset", v);
            for (int f = 0; f < kFramesPerEngine; ++f) {
                const auto frame = std::make_unique<RandomFrame>(rng);
                const bool reset = d.Chance(0.1);
                if (reset) {
                    engine.Reset(frame->rt);
                } else {
                    engine.Run(frame->rt);
                }
                std::ostringstream where;
                where << "seed " << seed << " frame " << f << (reset ? " (reset)" : "");
                // `state` is kept across resets. Once a grid has been planned, a reset to a frame
                // without a size must still leave the grids in range.
                CheckOutput(pipe.last(), frame->rt, pipe.GetPipeVer(), state, where.str(), v);
                ++frames;
            }
        }
    }
    v.Report();
    // Keeps the test from passing on empty hand-overs: 360 frames need more than 36000 checks, and
    // a `lin` record alone brings 260.
    EXPECT_GT(v.checks(), frames * 100LL);
    // Every record was handed over at least once (the RGB-IR record exists in libVelmoZelVek only).
    std::vector<std::string> expected = {"lin",      "obgrid", "bnr",      "shd",  "dm",  "rgbpp",
                                         "yuvp1_b0", "yuvp2",  "yuvp1_c0", "tnr3", "dpc", "awb",
                                         "awb_fr",   "anr",    "af",       "ae",   "xnr3"};
    // The macro is used as a number here, so it has to be defined, as 0, in builds without the
    // record too.
    if (VELMOZEL_VEK) expected.push_back("rgbir");
    for (const std::string& name : expected) EXPECT_GT(v.seen().count(name), 0u) << name;
}

#if VELMOZEL_VEK
// Two version-2 pipes through the multi-pipe facade, with the first pipe's records copied into the second
// now and then.
TEST(OutputInvariants, BothPipesOfTheMultiPipeFacadeStayInRange) {
    Violations v;
    for (uint32_t seed : {11u, 12u, 13u}) {
        std::mt19937 rng(seed);
        RandomDraw d(rng);
        const std::vector<char> blob = RandomBlob(rng);
        const xo_binary_data data{blob.data(), static_cast<uint32_t>(blob.size())};
        CmcBuilder cmc;
        const xo_cmc_t* module = RandomCmc(d, cmc);
        RecordingPipe first(ISPPipe::pipe_ver_c0_vhdr), second(ISPPipe::pipe_ver_c0_vhdr);
        ISPPipe* pipes[2] = {&first, &second};
        // Each pipe has its own planning state, as the two get different frames and one may have a
        // size before the other.
        EngineState states[2];
        auto start = std::make_unique<RandomFrame>(rng);
        Vek_Zel zel(pipes, 2, module, blob.empty() ? nullptr : &data, start->rt, 0, 0);
        for (int f = 0; f < 30; ++f) {
            std::unique_ptr<RandomFrame> frames[2] = {std::make_unique<RandomFrame>(rng),
                                                      std::make_unique<RandomFrame>(rng)};
            // Run takes a contiguous array, so the parameters are copied out of the frames. The
            // copies still point at each frame's resolution, which is why `frames` stays alive
            // until both pipes are checked.
            OrlaZelRuntimeParams rts[2] = {frames[0]->rt, frames[1]->rt};
            zel.Run(rts, 2);
            for (int p = 0; p < 2; ++p) {
                std::ostringstream where;
                where << "seed " << seed << " frame " << f << " pipe " << p;
                CheckOutput(p == 0 ? first.last() : second.last(), rts[p], ISPPipe::pipe_ver_c0_vhdr,
                            states[p], where.str(), v);
            }
        }
    }
    v.Report();
}
#endif

}  // namespace
