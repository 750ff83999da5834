// SPDX-License-Identifier: Apache-2.0
#pragma once

// A pipe that copies every record it is handed, so that a published pointer to memory that is not a whole
// live record is reported by the address sanitizer; then hands it on to `next`, when there is one.

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/record_layouts.h"
#include "velmozel/types.h"

class CheckingPipe : public ISPPipe {
  public:
    explicit CheckingPipe(pipe_ver ver, ISPPipe* next = nullptr) : ver_(ver), next_(next) {}

    int SetIspConfig(zel_output out) override {
        void* const* slots = reinterpret_cast<void* const*>(&out);
        const auto& layouts = velmozel::AllRecordLayouts();
        for (size_t i = 0; i < sizeof(zel_output) / sizeof(void*); ++i) Touch(slots[i], layouts[i].size);
        return next_ != nullptr ? next_->SetIspConfig(out) : 0;
    }
    int SetCpConfig(xo_cp_output cp) override {
        Touch(cp.vhdr, velmozel::FindRecordLayout("vhdr")->size);
        return next_ != nullptr ? next_->SetCpConfig(cp) : 0;
    }
    pipe_ver GetPipeVer() override { return ver_; }

  private:
    void Touch(const void* record, size_t size) {
        if (record == nullptr) return;
        scratch_.resize(size);
        std::memcpy(scratch_.data(), record, size);
    }

    pipe_ver ver_;
    ISPPipe* next_;
    std::vector<uint8_t> scratch_;
};
