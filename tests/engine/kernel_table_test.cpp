// SPDX-License-Identifier: Apache-2.0
#include "engine/kernel_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The zel_output rows name every pointer of zel_output once, and Published reads the pointer of its own
// slot; the records' layouts come in zel_output order.
TEST(KernelTable, EverySlotOnce) {
    zel_output out{};
    xo_cp_output cp{};
    void* slots[sizeof(zel_output) / sizeof(void*)];
    // Slot i holds the fake address 0x1000 * (i + 1), so the third holds 0x3000: no slot is null
    // and each value tells its index. The test compares these addresses and never dereferences
    // them.
    for (size_t i = 0; i < sizeof(slots) / sizeof(slots[0]); ++i)
        slots[i] = reinterpret_cast<void*>(uintptr_t{0x1000} * (i + 1));
    // Copying the array over the struct works because zel_output holds nothing but pointers.
    std::memcpy(&out, slots, sizeof out);
    // Slot values would reach 0x99000 only with 153 pointers, so a mix-up of the two outputs
    // shows.
    cp.vhdr = reinterpret_cast<xo_vhdr_config*>(uintptr_t{0x99000});

    std::set<size_t> places;
    std::set<std::string> names;
    for (const KernelRecord& row : KernelRecords()) {
        SCOPED_TRACE(row.slot);
        EXPECT_TRUE(names.insert(row.slot).second) << "slot named twice";
        // Compares addresses, so the lookup has to return the table's own row, not a copy.
        EXPECT_EQ(FindKernelRecord(row.slot), &row);
        if (row.cp) {
            // The pointer of this row lives in xo_cp_output, so its place must not count among
            // those of zel_output.
            EXPECT_EQ(Published(row, out, cp), cp.vhdr);
            continue;
        }
        // Checked first because the division below would round a misaligned offset down to a
        // neighbouring slot.
        ASSERT_EQ(row.place % sizeof(void*), 0u);
        EXPECT_TRUE(places.insert(row.place).second) << "slot place used twice";
        EXPECT_EQ(Published(row, out, cp), slots[row.place / sizeof(void*)]);
    }
    EXPECT_EQ(places.size(), sizeof(slots) / sizeof(slots[0]));
    EXPECT_EQ(FindKernelRecord("yuvp1"), nullptr);

    const std::vector<velmozel::RecordLayout>& layouts = velmozel::AllRecordLayouts();
    ASSERT_EQ(layouts.size(), KernelRecords().size());
    // Stops one short of the last layout, which belongs to the cp row and has no place in
    // zel_output.
    for (size_t i = 0; i < places.size(); ++i) {
        const KernelRecord* row = FindKernelRecord(layouts[i].slot);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->place, i * sizeof(void*)) << layouts[i].slot;
        EXPECT_EQ(layouts[i].size, row->size);
    }
    EXPECT_STREQ(layouts.back().slot, "vhdr");
}

// The records of the kernel-record image follow each other without overlap after the framing, each followed
// by its presence byte, inside the image.
TEST(KernelTable, DumpEntriesTileTheImage) {
    std::vector<ZelDumpEntry> entries;
    for (const KernelRecord& row : KernelRecords()) {
        SCOPED_TRACE(row.slot);
        EXPECT_EQ(row.dump.size, row.size);
        EXPECT_EQ(row.dump.presence, row.dump.offset + row.dump.size);
        if (!row.cp) entries.push_back(row.dump);
    }
    // The overlap check compares neighbours only, so it needs ascending offsets whatever the
    // table's order.
    std::sort(entries.begin(), entries.end(),
              [](const ZelDumpEntry& a, const ZelDumpEntry& b) { return a.offset < b.offset; });
    size_t end = kDumpTuningIndexOffset + 4;
    for (const ZelDumpEntry& e : entries) {
        EXPECT_GE(e.offset, end) << "entry at " << e.offset << " overlaps the one before";
        // An 8-byte record at offset 100 has its presence byte at 108, so the next may start at
        // 109; gaps are allowed.
        end = e.presence + 1;
    }
    EXPECT_LT(end, kIspConfigDumpSize);
}

// Each tuned kernel runs in at least one block, and on exactly the pipes of the blocks that run it.
TEST(KernelTable, TunedKernelsRunOnTheirBlocksPipes) {
    const ISPPipe::pipe_ver kVersions[] = {ISPPipe::pipe_ver_b0, ISPPipe::pipe_ver_c0,
                                           ISPPipe::pipe_ver_c0_vhdr, static_cast<ISPPipe::pipe_ver>(7)};
    for (const TunedKernel& kernel : kTunedKernels) {
        SCOPED_TRACE(kernel.name);
        // Gathered over all versions, while by_blocks starts afresh for each one.
        bool runs = false;
        for (ISPPipe::pipe_ver ver : kVersions) {
            bool by_blocks = false;
            for (const KernelRecord& row : KernelRecords()) {
                const bool reads =
                    std::find(row.readers.begin(), row.readers.end(), kernel.reader) != row.readers.end();
                runs = runs || reads;
                // The union over the reading rows: with one row on b0 and another on c0, the
                // kernel must claim both and no more.
                by_blocks = by_blocks || (reads && RunsOn(row.pipes, ver));
            }
            EXPECT_EQ(RunsOn(kernel.pipes, ver), by_blocks) << "pipe version " << ver;
        }
        EXPECT_TRUE(runs);
        EXPECT_NE(FindTunedKernelOfBlock(kernel.block), nullptr);
    }
    EXPECT_STREQ(FindTunedKernelOfBlock(Blocks_CSC)->name, "csc");
    EXPECT_EQ(FindTunedKernelOfBlock(5), nullptr);
}

}  // namespace
