// SPDX-License-Identifier: Apache-2.0
// The multi-pipe facade (libVelmoZelVek only).

#include "velmozel/vek_zel.h"

#if VELMOZEL_VEK

#include <cstring>
#include <memory>
#include <vector>

#include "engine/velmozel_impl.h"
#include "velmozel/records.h"

namespace {

// The second pipe's video-HDR record ends with the smaller exposure product in word 0 and the larger in
// word 1.
void PairExposures(const xo_vhdr_config& first, xo_vhdr_config& second) {
    const int32_t e0 = static_cast<int32_t>(first.total_exposure[0]);
    if (e0 < static_cast<int32_t>(second.total_exposure[0]))
        second.total_exposure[0] = first.total_exposure[0];
    else
        second.total_exposure[1] = first.total_exposure[1];
}

// What the pairing changes in the second pipe's records, and why.
constexpr const char* kPairedSlots[] = {"vhdr"};
constexpr const char* kPairedRule =
    "paired with the first pipe's exposure: the smaller product in word 0, the larger in word 1";

// The second pipe reuses the first pipe's white balance, colour correction, linearization and lens shading.
constexpr const char* kMainConfigSlots[] = {"bnr", "rgbpp", "lin", "shd"};
constexpr const char* kMainConfigRule = "copied from the first pipe (copy_main_config)";
void CopyMainConfig(const zel_output& from, zel_output& to) {
    if (from.bnr != nullptr && to.bnr != nullptr) {
        to.bnr->wb_gains = from.bnr->wb_gains;
        std::memcpy(to.bnr->wb_total_gain, from.bnr->wb_total_gain, sizeof(to.bnr->wb_total_gain));
    }
    if (from.rgbpp != nullptr && to.rgbpp != nullptr) to.rgbpp->ccm = from.rgbpp->ccm;
    if (from.lin != nullptr && to.lin != nullptr) *to.lin = *from.lin;
    if (from.shd != nullptr && to.shd != nullptr) *to.shd = *from.shd;
}

}  // namespace

Vek_Zel::Vek_Zel(ISPPipe** pipes, int count, const xo_cmc_t* cmc, const xo_binary_data* tuning,
                 OrlaZelRuntimeParams rt, unsigned dump_id, int dump_every_frame)
    : engines_(nullptr), count_(count) {
    // The engines are owned here until every one is made; the table in the header then holds them, and the
    // destructor takes them back into owners.
    const int n = count > 0 ? count : 0;
    std::vector<std::unique_ptr<VelmoZelImpl>> engines;
    engines.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        ISPPipe* pipe = pipes != nullptr ? pipes[i] : nullptr;
        const unsigned number = dump_id != 0 ? static_cast<unsigned>(i + 1) : 0u;
        engines.push_back(std::make_unique<VelmoZelImpl>(pipe, cmc, tuning, rt, number, dump_every_frame));
    }
    auto table = std::make_unique<VelmoZelImpl*[]>(static_cast<size_t>(n > 0 ? n : 1));
    for (int i = 0; i < n; ++i) table[i] = engines[static_cast<size_t>(i)].release();
    engines_ = table.release();
}

Vek_Zel::~Vek_Zel() {
    std::unique_ptr<VelmoZelImpl*[]> table(engines_);
    engines_ = nullptr;
    for (int i = 0; i < count_; ++i) std::unique_ptr<VelmoZelImpl> engine(table[i]);
}

void Vek_Zel::Run(OrlaZelRuntimeParams* rts, int count) {
    // The caller passes one record per pipe; only engines that exist are run.
    if (rts == nullptr || count_ < 1) return;
    engines_[0]->Run(rts[0]);
    if (count == 1 || count_ < 2) return;

    VelmoZelImpl& first = *engines_[0];
    VelmoZelImpl& second = *engines_[1];
    second.Run(rts[1]);

    // Without a video-HDR record on either pipe there is nothing to pair.
    if (first.CpOutput().vhdr != nullptr && second.CpOutput().vhdr != nullptr) {
        second.AccountAfterCallBegin(kPairedSlots, 1, velmozel::ChangeCause::kFirstPipe, kPairedRule);
        PairExposures(*first.CpOutput().vhdr, *second.CpOutput().vhdr);
        second.AccountAfterCallEnd();
    }
    if (second.Pipe() != nullptr) second.Pipe()->SetCpConfig(second.CpOutput());

    if (rts[1].copy_main_config != 0) {
        second.AccountAfterCallBegin(kMainConfigSlots, sizeof kMainConfigSlots / sizeof kMainConfigSlots[0],
                                     velmozel::ChangeCause::kFirstPipe, kMainConfigRule);
        CopyMainConfig(first.Output(), second.Output());
        second.AccountAfterCallEnd();
        second.OnMainConfigCopied();
        if (second.Pipe() != nullptr) second.Pipe()->SetIspConfig(second.Output());
    }
}

void Vek_Zel::EnableAccount(int pipe, bool on) {
    if (VelmoZelImpl* engine = Engine(pipe)) engine->EnableAccount(on);
}

const velmozel::FrameAccount* Vek_Zel::Account(int pipe) const {
    const VelmoZelImpl* engine = Engine(pipe);
    return engine != nullptr ? engine->Account() : nullptr;
}

VelmoZelImpl* Vek_Zel::Engine(int i) const {
    return i >= 0 && i < count_ ? engines_[i] : nullptr;
}

void Vek_Zel::Reset(OrlaZelRuntimeParams rt) {
    for (int i = 0; i < count_; ++i) engines_[i]->Reset(rt);
}

#endif  // VELMOZEL_VEK
