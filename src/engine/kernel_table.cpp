// SPDX-License-Identifier: Apache-2.0
#include "engine/kernel_table.h"

#include <cstring>
#include <type_traits>

#include "engine/block_chain.h"
#include "interp/velmozel_block.h"
#include "kernels/bayer/anr.h"
#include "kernels/bayer/bnr.h"
#include "kernels/bayer/dm.h"
#include "kernels/bayer/dpc.h"
#include "kernels/bayer/lin.h"
#include "kernels/bayer/obg.h"
#include "kernels/bayer/rgbir.h"
#include "kernels/bayer/shading.h"
#include "kernels/bayer/vhdr.h"
#include "kernels/stats/ae_stats.h"
#include "kernels/stats/af_stats.h"
#include "kernels/stats/awb_fr_stats.h"
#include "kernels/stats/awb_stats.h"
#include "kernels/yuv/rgbpp.h"
#include "kernels/yuv/tnr3.h"
#include "kernels/yuv/xnr3.h"
#include "kernels/yuv/yuvp1_b0.h"
#include "kernels/yuv/yuvp1_c0.h"
#include "kernels/yuv/yuvp2.h"
#include "velmozel/records.h"

namespace {

using R = TunedReader;
using P = TunedPipes;

// A block over its record in the engine's configuration storage, publishing into zel_output.
template <class Block, auto kStorage>
std::unique_ptr<VelmoZelBlock> Create(const BlockChainContext& ctx) {
    // kStorage is a pointer to member fixed at compile time, so each instantiation is a plain
    // function that takes only the context. That lets blocks with different record types share one
    // column of the table. The block is given the addresses of its record and of the output, not
    // copies.
    return std::make_unique<Block>(ctx.params, ctx.rt, ctx.defaults, &(ctx.storage.*kStorage), &ctx.output);
}

// The record of a block in the engine's configuration storage.
template <auto kStorage>
void* InStorage(ConfigStorage& storage) {
    // Returning void* drops the record type, so the accessors of all rows have the same signature.
    // The size and field list in the same row describe what lies at the address.
    return &(storage.*kStorage);
}

#if VELMOZEL_VEK
// The video-HDR block also receives the CP output.
std::unique_ptr<VelmoZelBlock> CreateVhdr(const BlockChainContext& ctx) {
    // The additional last argument does not fit Create, hence a function of its own with the
    // storage member written out. Its row names xo_cp_output as Output, which makes Published look
    // there for the pointer.
    return std::make_unique<Vek_Zel_VHDR>(ctx.params, ctx.rt, ctx.defaults, &ctx.storage.vhdr, &ctx.output,
                                          &ctx.cp_output);
}
// Arguments that contain a template argument list are wrapped in parentheses where this is used,
// since the preprocessor would otherwise split them at the comma.
#define VEK_ONLY(create) create
#else
// The argument is discarded before compilation, so the Vek_ classes and CreateVhdr need not be
// declared in this build. The rows stay in the table with their size, place and fields, but create
// and storage are null and must be tested before a call.
#define VEK_ONLY(create) nullptr
#endif

// A row: the slot in `Output`, the record type, how to create the block, the pipes, the dump entry, what
// the record reads beyond a runtime dump, the copy the block keeps and the tuned kernels. The record fills
// its dump entry exactly.
#define RECORD(slot, Record, Output, create, storage, pipes, dump, inputs, kept, ...) \
    [] {                                                                              \
        static_assert(sizeof(Record) == (dump).size, #slot " dump entry");            \
        constexpr KeptCopy copy = kept;                                               \
        return KernelRecord{#slot,                                                    \
                            #Record,                                                  \
                            sizeof(Record),                                           \
                            std::is_same<Output, xo_cp_output>::value,                \
                            offsetof(Output, slot),                                   \
                            pipes,                                                    \
                            dump,                                                     \
                            inputs,                                                   \
                            copy.whole ? sizeof(Record) : copy.parts,                 \
                            {__VA_ARGS__},                                            \
                            &velmozel::FieldsOf<Record>,                              \
                            create,                                                   \
                            storage};                                                 \
    }()
// A block over its record in the configuration storage, publishing in zel_output.
#define ROW(slot, Record, Block, pipes, dump, inputs, kept, ...)             \
    RECORD(slot, Record, zel_output, (&Create<Block, &ConfigStorage::slot>), \
           (&InStorage<&ConfigStorage::slot>), pipes, dump, inputs, kept, __VA_ARGS__)

// The copies a block keeps.
constexpr KeptCopy kWhole{true, 0};
// RECORD turns this into a kept size of 0.
constexpr KeptCopy kNone{false, 0};
// With whole false, RECORD stores bytes unchanged as the kept size; rgbpp, for example, passes the
// sum of its two public config sizes. It has to be constexpr because RECORD initialises a
// constexpr KeptCopy from it.
constexpr KeptCopy Parts(size_t bytes) {
    return KeptCopy{false, bytes};
}

// What a record reads beyond a runtime dump.
constexpr unsigned kDumpOnly = 0;
// The two bits go together in the rows that use them, and further inputs are added with |.
constexpr unsigned kFirstPipeCopy = kBlockInputCopyFlag | kBlockInputFirstPipeCopy;

}  // namespace

// The table is built on the first call and the same vector is returned from then on. As it is
// const, references and pointers to its rows stay valid until static objects are destroyed at
// exit.
const std::vector<KernelRecord>& KernelRecords() {
    // Each row is a lambda called on the spot, which gives the static_assert and the constexpr
    // copy a place inside an expression. In a ROW, the slot name is at once the lookup string, the
    // member of zel_output and the member of ConfigStorage, so all three must be spelled alike. A
    // row that ends at its kept copy gets an empty kernel list.
    static const std::vector<KernelRecord> rows = {
        ROW(dpc, xo_css_m7_dpc_kernel_config, VelmoZelDPC, P::kEvery, kDumpDpc, kBlockInputDefects, kWhole,
            R::kDpc),
        ROW(obgrid, xo_css_m7_obgrid_kernel_config, VelmoZelOBG, P::kEvery, kDumpObgrid, kDumpOnly, kWhole),
        ROW(lin, xo_css_m7_lin_kernel_config, VelmoZelLin, P::kEvery, kDumpLin,
            kBlockInputCharacterisation | kFirstPipeCopy, kWhole, R::kLin),
        ROW(shd, xo_css_m7_shd_kernel_config, VelmoZelShadingCorrection, P::kEvery, kDumpShd,
            kBlockInputCharacterisation | kFirstPipeCopy, kWhole),
        ROW(awb, xo_css_m7_awb_kernel_config, VelmoZelAWBStats, P::kEvery, kDumpAwb, kDumpOnly, kWhole,
            R::kAwb),
        ROW(af, xo_css_m7_af_kernel_config, VelmoZelAFStats, P::kEvery, kDumpAf, kDumpOnly, kWhole, R::kAf),
        ROW(ae, xo_css_m7_ae_kernel_config, VelmoZelAEStats, P::kEvery, kDumpAe, kDumpOnly, kWhole, R::kAe),
        ROW(awb_fr, xo_css_m7_awb_fr_kernel_config, VelmoZelAWBFRStats, P::kEvery, kDumpAwbFr, kDumpOnly,
            kWhole, R::kAwbFr),
        ROW(bnr, xo_css_m7_bnr_kernel_config, VelmoZelBNR, P::kEvery, kDumpBnr,
            kBlockInputCharacterisation | kBlockInputUll2Flag | kFirstPipeCopy, kWhole, R::kBnr),
        ROW(anr, xo_css_m7_anr_kernel_config, VelmoZelANR, P::kEvery, kDumpAnr, kDumpOnly, kWhole, R::kAnr),
        ROW(dm, xo_css_m7_dm_kernel_config, VelmoZelDM, P::kEvery, kDumpDm, kDumpOnly, kWhole, R::kDm),
        ROW(rgbpp, xo_css_m7_rgbpp_kernel_config, VelmoZelRBGpp, P::kEvery, kDumpRgbpp,
            kBlockInputLinearGamma | kFirstPipeCopy,
            Parts(sizeof(ccm_public_config) + sizeof(gamma_corr_public_config)), R::kCsc),
        ROW(yuvp2, xo_css_m7_yuvp2_kernel_config, VelmoZelYUV2, P::kEvery, kDumpYuvp2, kDumpOnly,
            Parts(sizeof(yuvp2_ytm_public_config) + sizeof(yuvp2_tcc_public_config)), R::kTcc),
        ROW(xnr3, xo_css_xnr3_config, VelmoZelXNR3, P::kEvery, kDumpXnr3, kBlockInputUll2Flag, kWhole,
            R::kXnr3),
        // libVelmoZelVek only: RGB-IR on every pipe, video HDR on pipe version 2.
        RECORD(rgbir, xo_css_m7_rgbir_kernel_config, zel_output,
               VEK_ONLY((&Create<Vek_Zel_RGBIR, &ConfigStorage::rgbir>)),
               VEK_ONLY((&InStorage<&ConfigStorage::rgbir>)), P::kEvery, kDumpRgbir, kDumpOnly, kNone),
        RECORD(vhdr, xo_vhdr_config, xo_cp_output, VEK_ONLY(&CreateVhdr),
               VEK_ONLY((&InStorage<&ConfigStorage::vhdr>)), P::kVideoHdr, kDumpVhdr,
               kBlockInputToneMap | kBlockInputFirstPipeVhdr, kNone, R::kVhdr),
        ROW(yuvp1_c0, xo_css_m7_yuvp1_c0_kernel_config, VelmoZelYUVP, P::kC0, kDumpYuvp1C0,
            kBlockInputUll2Flag, Parts(sizeof(yuvp1_iefd_public_config) + sizeof(yuvp1_chnr_public_config)),
            R::kIefd, R::kChNr),
        ROW(yuvp1_b0, xo_css_m7_yuvp1_b0_kernel_config, VelmoZelYUV1, P::kB0, kDumpYuvp1B0,
            kBlockInputUll2Flag,
            Parts(sizeof(yuvp1_y_ee_nr_public_config) + sizeof(yuvp1_chnr_public_config)), R::kYeeNr,
            R::kChNr),
        ROW(tnr3, xo_css_tnr3_kernel_config, VelmoZelTNR3, P::kEvery, kDumpTnr3, kDumpOnly, kNone, R::kTnr3),
    };
    return rows;
}

#undef ROW
#undef RECORD
#undef VEK_ONLY

// The whole name must match, case included: "awb" finds the awb row and not awb_fr. The result
// points into the static table, so the caller does not own it.
const KernelRecord* FindKernelRecord(const std::string& slot) {
    for (const KernelRecord& row : KernelRecords()) {
        if (slot == row.slot) return &row;
    }
    // Null means an unknown name only. The rgbir and vhdr rows are found in every build, even
    // where their create is null.
    return nullptr;
}

// Returns the pointer held in the record's output slot, exactly as stored; the record behind it is
// neither read nor copied.
const void* Published(const KernelRecord& record, const zel_output& out, const xo_cp_output& cp) {
    // place is a byte offset, hence the char base. It holds only within the structure it was taken
    // from: xo_cp_output for the vhdr row, zel_output for the others.
    const char* base = record.cp ? reinterpret_cast<const char*>(&cp) : reinterpret_cast<const char*>(&out);
    const void* pointer;
    // The slots point to different record types, so the pointer's bytes are copied; reading the
    // slot through a const void* lvalue would break the aliasing rules.
    std::memcpy(&pointer, base + record.place, sizeof pointer);
    return pointer;
}
