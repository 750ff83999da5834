// SPDX-License-Identifier: Apache-2.0
// Tuning containers as other tools write them: what the format allows is read as it defines it, what cannot
// be used degrades where it stands (and the checker says so), and only what would read outside the blob is
// refused whole.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/velmozel_impl.h"
#include "support/recording_pipe.h"
#include "support/runtime_builder.h"
#include "tuning/writer.h"
#include "velmozel/tuning_check.h"

namespace {

using namespace velmozel::tuning;

// The records a C0 pipe receives after one frame.
struct Records {
    xo_css_xnr3_config xnr3{};
    yuvp1_iefd_public_config iefd{};
    bool tuned = false;  // the engine read the container
};

// Runs one frame on a fresh engine and returns what the pipe was handed. An empty blob becomes a
// null container pointer, which is how the untuned baseline is made. The records are copied by
// value because the pipe and engine they come from end with this function.
Records RunOnce(const std::vector<char>& blob) {
    RecordingPipe pipe(ISPPipe::pipe_ver_c0);
    RuntimeBuilder b;
    const xo_binary_data data{blob.data(), static_cast<uint32_t>(blob.size())};
    VelmoZelImpl engine(&pipe, nullptr, blob.empty() ? nullptr : &data, b.Typical(), 0, 0);
    engine.Run(b.Typical());
    Records r;
    r.xnr3 = *pipe.last().xnr3;
    r.iefd = pipe.last().yuvp1_c0->iefd;
    // A refused container leaves this list empty, so it separates "refused whole" from "read, but
    // a parameter fell back to its default", which the records alone cannot show.
    r.tuned = !engine.Params().cpffs.empty();
    return r;
}

// Gage 1 (analog gain, two nodes) and gage 2 (colour temperature, two nodes); domain 1 over gage 1, domain 2
// over gage 2. Parameters hold the same value at both nodes, so the frame's gains do not matter.
Section TwoDomains() {
    Section s;
    s.gages = {{1, 0, NodeType_f32, {1.0, 8.0}}, {2, 1, NodeType_s32, {3000, 6500}}};
    // Domain 2 and gage 2 both sit at index 1, which the broken variants below alter; domain 1 and
    // gage 1 stay intact in them.
    s.domains = {{1, {1}}, {2, {2}}};
    return s;
}

// With a rank given, the shape list is emptied and only the rank is set, while the data stays:
// Scalar(0, 1, 77, 0) holds the values 77, 77, no shape and rank 0.
Param Scalar(int32_t id, int32_t domain, double value, std::optional<int32_t> rank = std::nullopt) {
    Param p{id, Type_u16, 0, domain, {1}, {value, value}};
    if (rank) {
        p.shape.clear();
        p.shape_rank = rank;
    }
    return p;
}

// A parameter of `elements` values per node over domain 1, the same at both nodes.
Param Array(int32_t id, std::vector<double> per_node, std::optional<int32_t> rank = std::nullopt) {
    // The values are laid out node after node: {40, 80} gives shape {2} and data 40, 80, 40, 80. A
    // rank drops the shape and with it the element count, so the cases below pass one only with
    // single-element arrays.
    Param p{id, Type_s16, 0, 1, {static_cast<int32_t>(per_node.size())}, per_node};
    p.data.insert(p.data.end(), per_node.begin(), per_node.end());
    if (rank) {
        p.shape.clear();
        p.shape_rank = rank;
    }
    return p;
}

std::vector<char> Build(Section s) {
    CpfRecord cpf;
    cpf.sections = {s};
    cpf.use = {{0, 0}};
    return BuildContainer(cpf);
}

// Integer division rounds toward zero; the tuned values used with it are even, so the rounding
// direction does not matter here.
int16_t Halve(int16_t v) {
    return static_cast<int16_t>(v / 2);
}

TEST(TuningAcceptance, ContainersOfOtherWritersReachTheRecordsOrDegradeWhereTheyStand) {
    // Fallbacks are compared with this untuned run instead of literal numbers, so the expectations
    // follow the engine's defaults.
    const Records defaults = RunOnce({});

    struct Case {
        const char* name;
        std::vector<char> blob;
        // Held against both the engine and the checker, which must agree on every blob.
        bool accepted;
        std::function<void(const Records&)> check;
        const char* finding;  // expected in one of the checker's warnings (or in its fault); null: none
    };
    // The section is taken by value and its records are replaced, so a prepared variant needs only
    // its gages and domains set.
    auto xnr3 = [](std::vector<Param> params, Section s = TwoDomains()) {
        s.records = {{Blocks_XNR3, std::move(params)}};
        return Build(s);
    };
    // Parameters 0, 1 and 2 feed the breakpoints, slopes and intercepts of cu1, and 3, 4 and 5
    // those of cu_ed. A unit of n breakpoints needs n - 1 slopes and intercepts, one per segment.
    auto iefd = [](std::vector<Param> params) {
        Section s = TwoDomains();
        s.records = {{Blocks_IEFD, std::move(params)}};
        return Build(s);
    };
    // No gage has the id 9, so only domain 2 is broken.
    Section dangling = TwoDomains();
    dangling.domains[1].gage_ids = {9};
    // Gage 2 exists, so the count of four is the only thing wrong with this domain.
    Section four_gages = TwoDomains();
    four_gages.domains[1].gage_ids = {2, 2, 2, 2};
    Section odd_interpolation = TwoDomains();
    odd_interpolation.gages[1].interpolation = 7;
    Section negative = TwoDomains();
    negative.records = {{Blocks_XNR3, {Scalar(0, 1, 77)}}, {Blocks_DM, {}}};
    // Overrides the count for a record whose parameter list is empty. The XNR3 record before it
    // must still be applied.
    negative.records[1].param_count = -1;
    // The same two records with the count left alone: this must pass without a warning.
    Section empty_record = TwoDomains();
    empty_record.records = {{Blocks_XNR3, {Scalar(0, 1, 77)}}, {Blocks_DM, {}}};
    Section short_data = TwoDomains();
    short_data.records = {{Blocks_XNR3, {Scalar(0, 1, 77)}}};
    // Shape {1} over two nodes needs two values and one is left, so reading the second node would
    // run past the data.
    short_data.records[0].params[0].data.pop_back();

    // Tuned parameter 0 and default parameter 1 of XNR3 (the words tuned_0, tuned_1).
    auto first_tuned_second_default = [&](const Records& r) {
        EXPECT_EQ(r.xnr3.tuned_0, 77u);
        // Parameter 1 carries 88 over domain 2; finding the default here shows that the damage
        // stays within that domain.
        EXPECT_EQ(r.xnr3.tuned_1, defaults.xnr3.tuned_1);
    };

    const Case cases[] = {
        {"shape_rank 0 without a shape", xnr3({Scalar(0, 1, 77, 0)}), true,
         [](const Records& r) { EXPECT_EQ(r.xnr3.tuned_0, 77u); }, nullptr},
        {"shape_rank -1 without a shape", xnr3({Scalar(0, 1, 77, -1)}), true,
         [](const Records& r) { EXPECT_EQ(r.xnr3.tuned_0, 77u); }, nullptr},
        {"shape_rank 1 without a shape is unusable", xnr3({Scalar(0, 1, 77, 1)}), true,
         [&](const Records& r) { EXPECT_EQ(r.xnr3.tuned_0, defaults.xnr3.tuned_0); }, "but it has no shape"},
        {"more elements than the destination", xnr3({Array(0, {77, 78})}), true,
         [&](const Records& r) { EXPECT_EQ(r.xnr3.tuned_0, defaults.xnr3.tuned_0); }, "reads at most 1"},
        {"one domain names a missing gage", xnr3({Scalar(0, 1, 77), Scalar(1, 2, 88)}, dangling), true,
         first_tuned_second_default, "domain 2 is invalid: it names a gage the section does not have"},
        {"one domain has four gages", xnr3({Scalar(0, 1, 77), Scalar(1, 2, 88)}, four_gages), true,
         first_tuned_second_default, "domain 2 is invalid: it has more than 3 gages"},
        {"one gage has an unknown interpolation",
         xnr3({Scalar(0, 1, 77), Scalar(1, 2, 88)}, odd_interpolation), true, first_tuned_second_default,
         "interpolation other than 0 (linear) or 1 (nearest)"},
        {"a negative parameter count", Build(negative), true,
         [](const Records& r) { EXPECT_EQ(r.xnr3.tuned_0, 77u); }, "parameter count is -1, read as none"},
        {"a kernel record without parameters", Build(empty_record), true,
         [](const Records& r) { EXPECT_EQ(r.xnr3.tuned_0, 77u); }, nullptr},
        {"a one-point unit of scalar shapes", iefd({Array(0, {40}, 0), Array(1, {5}, -1), Array(2, {9}, 0)}),
         true,
         [&](const Records& r) {
             const auto& cu = r.iefd.cfg_units.cu1;
             const auto& def = defaults.iefd.cfg_units.cu1;
             EXPECT_EQ(cu.x[0], 40);
             EXPECT_EQ(cu.x[1], def.x[1]);
             EXPECT_EQ(cu.a[0], def.a[0]) << "a one-point unit has no segment";
             EXPECT_EQ(cu.b[0], def.b[0]);
         },
         nullptr},
        {"a two-point unit of scalar slopes and intercepts",
         iefd({Array(0, {40, 80}), Array(1, {5}, 0), Array(2, {9}, 0)}), true,
         [&](const Records& r) {
             const auto& cu = r.iefd.cfg_units.cu1;
             EXPECT_EQ(std::vector<int>(cu.x, cu.x + 2), (std::vector<int>{40, 80}));
             // Two breakpoints make one segment, so a scalar slope and a scalar intercept are
             // exactly enough.
             EXPECT_EQ(cu.a[0], 5);
             EXPECT_EQ(cu.b[0], 9);
         },
         nullptr},
        {"a unit smaller than its destination",
         iefd({Array(3, {10, 20, 30}), Array(4, {4, 6}), Array(5, {8, 12})}), true,
         [&](const Records& r) {
             // The edge unit's slopes and intercepts are halved for the hardware, tuned or not.
             const auto& cu = r.iefd.cfg_units.cu_ed;
             const auto& def = defaults.iefd.cfg_units.cu_ed;
             EXPECT_EQ(std::vector<int>(cu.x, cu.x + 6),
                       (std::vector<int>{10, 20, 30, def.x[3], def.x[4], def.x[5]}));
             // Three breakpoints tune two segments. The defaults come from a finished run and are
             // already halved, so only the tuned values pass through Halve.
             EXPECT_EQ(std::vector<int>(cu.a, cu.a + 5),
                       (std::vector<int>{Halve(4), Halve(6), def.a[2], def.a[3], def.a[4]}));
             EXPECT_EQ(std::vector<int>(cu.b, cu.b + 5),
                       (std::vector<int>{Halve(8), Halve(12), def.b[2], def.b[3], def.b[4]}));
         },
         nullptr},
        {"a unit larger than its destination",
         iefd({Array(0, {1, 2, 3}), Array(1, {4, 5}), Array(2, {6, 7})}), true,
         [&](const Records& r) {
             // The whole unit is compared, so copying just the two breakpoints that fit would fail
             // too.
             EXPECT_EQ(std::memcmp(&r.iefd.cfg_units.cu1, &defaults.iefd.cfg_units.cu1,
                                   sizeof r.iefd.cfg_units.cu1),
                       0);
         },
         "has 3 breakpoints; the record holds 2"},
        {"slopes shorter than the unit needs",
         iefd({Array(3, {10, 20, 30}), Array(4, {4}), Array(5, {8, 12})}), true,
         [&](const Records& r) {
             // The three breakpoints would fit by themselves, yet 10 must not arrive: a unit is
             // applied together with its slopes and intercepts or not at all.
             EXPECT_EQ(r.iefd.cfg_units.cu_ed.x[0], defaults.iefd.cfg_units.cu_ed.x[0]);
         },
         "hold 1 elements per node; 3 breakpoints need 2"},
        {"node data shorter than its nodes", Build(short_data), false,
         [&](const Records& r) { EXPECT_EQ(r.xnr3.tuned_0, defaults.xnr3.tuned_0); }, "node data"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty blob would make RunOnce pass no container, and the case would quietly test the
        // defaults.
        ASSERT_FALSE(c.blob.empty());
        const Records r = RunOnce(c.blob);
        EXPECT_EQ(r.tuned, c.accepted);
        c.check(r);

        const velmozel::TuningCheckResult check = velmozel::CheckTuning(c.blob.data(), c.blob.size());
        EXPECT_EQ(check.accepted, c.accepted) << check.fault.text;
        // Joins the fault and the warnings, so one search serves refused and accepted containers.
        // Findings of other severities are left out and cannot satisfy an expected text.
        std::string all = check.fault.text;
        for (const velmozel::TuningFinding& f : check.findings) {
            if (f.severity == velmozel::TuningFinding::Severity::kWarning) all += "\n" + f.text;
        }
        if (c.finding == nullptr) {
            // Without an expected finding the checker must give no warning at all, so valid but
            // unusual containers are not reported as damaged.
            EXPECT_EQ(check.WarningCount(), 0u) << all;
        } else {
            EXPECT_NE(all.find(c.finding), std::string::npos) << all;
        }
    }
}

}  // namespace
