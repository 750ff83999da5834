// SPDX-License-Identifier: Apache-2.0
// Every record the engine hands over, for a fixed corpus of scenes and tunings, has the bytes it had when the
// digests in tests/data/identity/ were recorded. The rounding and precision of every record are part of the
// interface, so work on the engine's speed must keep every output byte; this test is the proof, for each
// library.
//
// The corpus and how a case is played are in identity/record_corpus.h.
//
// A digest is kept per hand-over (SetIspConfig or SetCpConfig): every field of every record handed over, and
// which slots are null. Every case is played twice, without and with the account of each call
// (velmozel/frame_account.h) kept from the first call on: the account must not change a byte. After a
// deliberate change of the engine's output, record new digests with
//   VELMOZEL_WRITE_DIGESTS=1 build/tests/VelmoZel_identity_tests
//   VELMOZEL_WRITE_DIGESTS=1 build/tests/VelmoZelVek_identity_tests
// and say in the commit why the output changed.

#include <gtest/gtest.h>

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "identity/record_corpus.h"
#include "support/record_digest.h"

namespace {

using velmozel::identity::Case;
using velmozel::identity::Corpus;
using velmozel::testing::DigestPipe;

#if VELMOZEL_VEK
constexpr const char* kLibrary = "VelmoZelVek";
#else
constexpr const char* kLibrary = "VelmoZel";
#endif

std::string SourcePath(const std::string& relative) {
    return std::string(VELMOZEL_SOURCE_DIR) + "/" + relative;
}

// The digests of every hand-over of the case, pipe by pipe; with `account`, every engine keeps the account of
// its calls.
std::vector<uint64_t> Play(const Case& c, bool account) {
    const auto version = static_cast<ISPPipe::pipe_ver>(c.pipe_version);
    std::array<DigestPipe, 2> pipes{DigestPipe(version), DigestPipe(version)};
    velmozel::identity::Play(c, pipes[0], pipes[1], account);
    std::vector<uint64_t> all = pipes[0].digests;
    all.insert(all.end(), pipes[1].digests.begin(), pipes[1].digests.end());
    return all;
}

// ---------------------------------------------------------------------------------------------------------
// The recorded digests: one line per case, its name and the digest of each hand-over in order.
// ---------------------------------------------------------------------------------------------------------

std::string DigestFile() {
    return SourcePath("tests/data/identity/" + std::string(kLibrary) + ".digests");
}

std::string Hex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof(text), "%016" PRIx64, v);
    return text;
}

std::map<std::string, std::vector<std::string>> ReadDigests() {
    std::map<std::string, std::vector<std::string>> recorded;
    std::ifstream file(DigestFile());
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name;
        words >> name;
        std::string digest;
        while (words >> digest) recorded[name].push_back(digest);
    }
    return recorded;
}

TEST(RecordIdentity, EveryHandOverOfTheCorpusKeepsItsRecordedBytes) {
    const std::vector<Case> cases = Corpus();
    if (std::getenv("VELMOZEL_WRITE_DIGESTS") != nullptr) {
        std::ofstream out(DigestFile());
        out << "# Digests of every hand-over of the record-identity corpus, " << kLibrary
            << " (tests/identity/record_identity_test.cpp).\n";
        for (const Case& c : cases) {
            out << c.name;
            for (uint64_t d : Play(c, false)) out << ' ' << Hex(d);
            out << '\n';
        }
        ASSERT_TRUE(out.good()) << "cannot write " << DigestFile();
        GTEST_SKIP() << "recorded new digests in " << DigestFile();
    }

    const auto recorded = ReadDigests();
    ASSERT_FALSE(recorded.empty()) << "no digests in " << DigestFile();
    EXPECT_EQ(recorded.size(), cases.size()) << "the corpus and the recorded digests list other cases";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto it = recorded.find(c.name);
        if (it == recorded.end()) {
            ADD_FAILURE() << "no recorded digests for this case";
            continue;
        }
        for (bool account : {false, true}) {
            SCOPED_TRACE(account ? "with the account" : "without the account");
            const std::vector<uint64_t> digests = Play(c, account);
            EXPECT_EQ(digests.size(), it->second.size()) << "another number of hand-overs";
            for (size_t i = 0; i < digests.size() && i < it->second.size(); ++i) {
                if (Hex(digests[i]) != it->second[i]) {
                    ADD_FAILURE() << "hand-over " << i
                                  << " differs (the first is the hand-over of construction; "
                                  << "two-pipe cases list the first pipe's hand-overs, then the second's)";
                    break;
                }
            }
        }
    }
}

}  // namespace
