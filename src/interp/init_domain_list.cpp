// SPDX-License-Identifier: Apache-2.0
#include "interp/init_domain_list.h"

namespace {

// Position of the first gage of the section with this id, or -1.
int FindGage(ISP const& isp, int id) {
    for (int32_t g = 0; g < isp.gage_count; ++g) {
        if (isp.gages[g].id == id) return g;
    }
    return -1;
}

// The first domain of the section with this id (there is always one: the domain asked about).
ISPDomain const& FirstDomainWithId(ISP const& isp, int32_t id, int32_t fallback) {
    for (int32_t d = 0; d < isp.domain_count; ++d) {
        if (isp.domains[d].id == id) return isp.domains[d];
    }
    return isp.domains[fallback];
}

}  // namespace

std::unique_ptr<InterpMachine[]> InitDomainList(CPFF const* cpff, xo_ume_frame_use use, int& count) {
    ISP const* isp = nullptr;
    if (cpff != nullptr && use >= 0 && use <= 3) isp = (use == 1 ? cpff->isp[1] : cpff->isp[0]).get();
    if (isp == nullptr) {
        count = 0;
        return nullptr;
    }
    // A negative count is a section without domains.
    const int32_t n = isp->domain_count > 0 ? isp->domain_count : 0;
    count = n;
    auto machines = std::make_unique<InterpMachine[]>(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        ISPDomain const& domain = FirstDomainWithId(*isp, isp->domains[i].id, i);
        int axes[kMaxDomainGages] = {-1, -1, -1};
        for (int k = 0; k < domain.gage_count && k < kMaxDomainGages; ++k) {
            axes[k] = FindGage(*isp, domain.gage_ids[k]);
        }
        machines[i].Set(domain.gage_count, isp->gages.get(), axes);
    }
    return machines;
}
