// SPDX-License-Identifier: Apache-2.0
#pragma once

// Base of a block whose record is filled by parts: blocks of their own over pieces of it, which the group
// owns and calls in the order it adds them.

#include <memory>
#include <utility>
#include <vector>

#include "interp/velmozel_block.h"

class VelmoZelGroupBlock : public VelmoZelBlock {
  public:
    void OnRecordsCopied() override {
        for (const std::unique_ptr<VelmoZelBlock>& part : parts_) part->OnRecordsCopied();
    }
    void UseFrame(const FrameContext& frame) override {
        VelmoZelBlock::UseFrame(frame);
        for (const std::unique_ptr<VelmoZelBlock>& part : parts_) part->UseFrame(frame);
    }

  protected:
    // Creates a part over its piece of the record; parts are called in the order they are added.
    template <class Part, class... Args>
    void AddPart(Args&&... args) {
        parts_.push_back(std::make_unique<Part>(std::forward<Args>(args)...));
    }

    // Configures every part, each with its own fresh copy of the context.
    void ConfigureParts(const zel_parameters& params, const OrlaZelRuntimeParams& rt, Zel_Defaults& defaults,
                        zel_output* out) {
        for (const std::unique_ptr<VelmoZelBlock>& part : parts_)
            part->Configure(sub_context_.Fresh(params), rt, defaults, out, nullptr);
    }

    // Resets the parts in order; a part that withdraws the group's record (sets `slot`, the group's slot in
    // `out`, to null) ends the resets.
    template <class Record>
    void ResetParts(const zel_parameters& params, const OrlaZelRuntimeParams& rt, Zel_Defaults& defaults,
                    zel_output* out, Record* const& slot) {
        for (const std::unique_ptr<VelmoZelBlock>& part : parts_) {
            part->Reset(sub_context_.Fresh(params), rt, defaults, out, nullptr);
            if (slot == nullptr) return;
        }
    }

  private:
    std::vector<std::unique_ptr<VelmoZelBlock>> parts_;
    ContextCopy sub_context_;
};
