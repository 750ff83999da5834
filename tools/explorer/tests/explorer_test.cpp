// SPDX-License-Identifier: Apache-2.0
#include "explorer.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "inputs/tuning_blob.h"
#include "inputs/tuning_json.h"
#include "records/record_printer.h"
#include "run/engine_driver.h"
#include "test_files.h"

namespace velmozel::workbench {
namespace {

using Json = nlohmann::json;

// Drives an Explorer the way its page does, by handing JSON request text to its handlers and
// checking the status and JSON of each reply. The fixture opens a private copy of the example
// tuning, so edits and saves never touch the examples. The explorer keeps state between requests:
// each run is compared with the one before it, and edits add to what can be undone, so the order
// of calls within a test matters. Two tests also run an engine of their own at the same operating
// point, so that the explorer's numbers are checked against the engine and not against themselves.
const std::string kExamples = std::string(VELMOZEL_SOURCE_DIR) + "/examples/";

// The data of every chart in a piece of the page.
std::vector<Json> ChartData(const std::string& html) {
    // Matched character for character, so a page that orders or quotes these attributes
    // differently yields no charts. The tests check the number of charts for that reason.
    const std::string open = "<script type=\"application/json\" class=\"chart-data\">";
    std::vector<Json> charts;
    // The search resumes just past the opening tag of the chart found last, so each chart is taken
    // once and the loop ends when no further tag follows.
    for (size_t at = html.find(open); at != std::string::npos; at = html.find(open, at)) {
        at += open.size();
        const size_t end = html.find("</script>", at);
        // parse throws on text that is not JSON, so a badly written chart fails the test here and
        // is not skipped.
        charts.push_back(Json::parse(html.substr(at, end - at)));
    }
    return charts;
}

// Runs `body` through `handler` and reads the reply.
Json Ask(Reply reply, int status = 200) {
    // An EXPECT lets the body still be parsed and returned after a wrong status. The body's first
    // 400 characters go into the failure message, as a reply can hold whole drawings.
    EXPECT_EQ(reply.status, status) << reply.body.substr(0, 400);
    return Json::parse(reply.body);
}

// The example scene and tuning, the tuning copied where it may be saved.
class ExplorerTest : public ::testing::Test {
  protected:
    // A failed ASSERT here keeps the test body from running, so the tests may use explorer without
    // checking it for null.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(LoadScene(kExamples + "scene.json", scene, error)) << error;
        Spit(dir / "tuning.json", Slurp(kExamples + "tuning.json"));
        TuningDocument tuning;
        ASSERT_TRUE(tuning.Open(dir / "tuning.json", error)) << error;
        // Taken before the document is moved into the explorer on the next line; afterwards the
        // fixture has no document to ask.
        bytes = tuning.bytes();
        explorer = std::make_unique<Explorer>(scene, "scene.json", std::move(tuning));
    }

    // Both arguments are pasted into the request as raw JSON text, so a caller can also pass
    // something malformed. The default "null" selects no parameter.
    Json Run(const std::string& op, const std::string& param = "null", int status = 200) {
        return Ask(explorer->Run(R"({"op": )" + op + R"(, "param": )" + param + "}"), status);
    }

    // Declared first, so destroyed last: the explorer is gone before the directory holding its
    // tuning file.
    TestDir dir;
    Scene scene;
    // The tuning as it was opened, for a test that builds its own engine; later edits do not show
    // here.
    std::string bytes;
    std::unique_ptr<Explorer> explorer;
};

TEST_F(ExplorerTest, DrawsTheRecordsTheEngineGivesAtTheOperatingPoint) {
    // Only three controls are set; the exposure time is left out to check that it keeps the step's
    // value.
    const Json reply = Run(R"({"step": 0, "analog_gain": 12, "digital_gain": 1, "color_temperature": 2900})");
    EXPECT_EQ(reply["op"]["analog_gain"], 12.0);
    EXPECT_EQ(reply["op"]["exposure_time"], 10000);  // the step's
    EXPECT_NE(reply["gages"].get<std::string>().find("total_gain = 12"), std::string::npos) << reply["gages"];
    EXPECT_FALSE(reply["parameters"].empty());
    EXPECT_TRUE(reply["parameter"].is_null());

    // The same frame through an engine of its own.
    FrameState state = scene.steps[0].pipes[0];
    // The same controls as in the request, set by hand. This needs a step that already has
    // exposure and white-balance records. The digital gain is not set here, so the two frames
    // match only as long as the step's own is 1.
    state.exposure->analog_gain = 12.0f;
    state.awb_results->color_temperature = 2900;
    const RuntimeRecord record(state);
    const xo_binary_data blob = BlobOf(bytes);
    std::string error;
    // Both pipes get the same record, and only pipe 0 is compared.
    auto driver = EngineDriver::Create(scene.engine, 1, &blob, {{&record.rt(), &record.rt()}}, error);
    ASSERT_TRUE(driver) << error;
    driver->Run({{&record.rt(), &record.rt()}});
    // Printed and parsed again, so the expected values have been through JSON text just like those
    // read from the page.
    const Json expected = Json::parse(OutputToJson(driver->Output(0), driver->CpOutput(0), true).dump());

    const std::vector<Json> charts = ChartData(reply["records"]);
    size_t compared = 0;
    for (const Json& chart : charts) {
        // Charts that name no slot do not show fields of one record, so there is nothing to
        // compare them with.
        if (!chart.contains("slot")) continue;
        const Json& record_fields = expected[chart["slot"].get<std::string>()];
        for (const auto& [name, value] : chart["fields"].items()) {
            const Json& want = record_fields[name];
            if (value.is_array()) {  // a table may be drawn as its leading part
                // Must stop the test, since the loop below indexes want up to the size of value
                // and reading a const Json array past its end is undefined.
                ASSERT_LE(value.size(), want.size()) << name;
                for (size_t i = 0; i < value.size(); ++i)
                    EXPECT_EQ(value[i], want[i]) << name << "[" << i << "]";
            } else {
                EXPECT_EQ(value, want) << chart["slot"] << "." << name;
            }
            ++compared;
        }
    }
    // Lower bounds, so the test cannot pass by finding no charts or by skipping all of them.
    EXPECT_GE(charts.size(), 8u);
    EXPECT_GE(compared, 20u);
}

TEST_F(ExplorerTest, ListsTheFieldsThatChangedSinceTheLastRun) {
    // The first run has nothing to be compared with, and the reply says so. The two runs after it
    // are each compared with the one before, so the order of the three matters.
    EXPECT_TRUE(Run(R"({"analog_gain": 1})")["first_run"].get<bool>());
    const Json same = Run(R"({"analog_gain": 1})");
    EXPECT_FALSE(same["first_run"].get<bool>());
    EXPECT_TRUE(same["changes"].empty()) << same["changes"];
    const Json higher = Run(R"({"analog_gain": 12})");
    std::set<std::string> slots;
    for (const Json& c : higher["changes"]) slots.insert(c["slot"].get<std::string>());
    // Looks only for bnr among the changed slots; other kernels may move with the gain too.
    EXPECT_EQ(slots.count("bnr"), 1u) << higher["changes"];  // tuned over total gain
}

TEST_F(ExplorerTest, EditsANodeValueAndTheRecordsFollowThenUndoes) {
    // bnr parameter 4 over total gain (1, 4, 16) x colour temperature (2800, 5000, 6500): at gain 4 and
    // 5000 K the operating point sits on node (1, 1), the fifth.
    const std::string op = R"({"analog_gain": 4, "digital_gain": 1, "color_temperature": 5000})";
    const std::string bnr4 = R"({"block": 17, "param": 4})";
    Json reply = Run(op, bnr4);
    ASSERT_FALSE(reply["parameter"].is_null());
    // Refers into reply, so it is valid only until reply is assigned again; the checks after the
    // edit index reply afresh.
    const Json& table = reply["parameter"]["table"];
    // 3 gain nodes times 3 temperature nodes. The temperature runs fastest, so node (1, 1) is row
    // 1 * 3 + 1 = 4.
    EXPECT_EQ(table["rows"].size(), 9u);
    EXPECT_EQ(table["rows"][4]["node"], Json::parse("[1, 1]"));
    EXPECT_EQ(table["rows"][4]["values"], Json::parse("[28]"));
    // Exactly on a node nothing is interpolated, so the value in use is the node's own 28. This is
    // why the edit below must show up as exactly 33.
    EXPECT_EQ(table["at_operating_point"], Json::parse("[28]"));
    const std::vector<Json> figure = ChartData(reply["parameter"]["figure"]);
    ASSERT_EQ(figure.size(), 1u);
    EXPECT_EQ(figure[0]["operating_points"][0]["value"], Json::parse("[28]"));

    reply = Ask(explorer->Edit(R"({"op": )" + op + R"(, "param": )" + bnr4 +
                               R"(, "set": {"index": 4, "value": 33}})"));
    EXPECT_EQ(reply["parameter"]["table"]["rows"][4]["values"], Json::parse("[33]"));
    EXPECT_EQ(reply["parameter"]["table"]["at_operating_point"], Json::parse("[33]"));
    EXPECT_EQ(ChartData(reply["parameter"]["figure"])[0]["operating_points"][0]["value"],
              Json::parse("[33]"));
    // The operating point is the same as in the run before, so the edit alone accounts for the
    // change.
    ASSERT_EQ(reply["changes"].size(), 1u) << reply["changes"];
    EXPECT_EQ(reply["changes"][0]["slot"], "bnr");
    EXPECT_TRUE(reply["tuning"]["modified"].get<bool>());
    EXPECT_EQ(reply["tuning"]["undo"], 1);

    // Setting the value a node holds is no edit: nothing more to undo.
    reply = Ask(explorer->Edit(R"({"op": )" + op + R"(, "param": )" + bnr4 +
                               R"(, "set": {"index": 4, "value": 33}})"));
    // Were the repeated edit counted, the single undo below would leave the node at 33 instead of
    // 28.
    EXPECT_EQ(reply["tuning"]["undo"], 1);

    reply = Ask(explorer->Undo(R"({"op": )" + op + R"(, "param": )" + bnr4 + "}"));
    EXPECT_TRUE(reply["tuning"]["undone"].get<bool>());
    EXPECT_EQ(reply["parameter"]["table"]["at_operating_point"], Json::parse("[28]"));
    // An undo is compared with the previous run like an edit, so going from 33 back to 28 is again
    // one change.
    ASSERT_EQ(reply["changes"].size(), 1u);
    EXPECT_EQ(reply["changes"][0]["slot"], "bnr");
    // Undoing the only edit leaves the tuning as opened, so it no longer counts as modified.
    EXPECT_FALSE(reply["tuning"]["modified"].get<bool>());
}

TEST_F(ExplorerTest, SaysWhatChangedSinceOpenedAfterEveryEditAndUndo) {
    const std::string op = R"({"analog_gain": 4, "digital_gain": 1, "color_temperature": 5000})";
    const std::string bnr4 = R"({"block": 17, "param": 4})";
    // Returns nothing because ASSERT needs a void function. A failed ASSERT leaves only this
    // lambda, and the test goes on.
    const auto nothing_since_opened = [](const Json& since) {
        ASSERT_FALSE(since.contains("error")) << since;
        EXPECT_TRUE(since["same"].get<bool>());
        EXPECT_TRUE(since["tuning"].empty()) << since["tuning"];
        EXPECT_TRUE(since["records"]["fields"].empty()) << since["records"];
        EXPECT_TRUE(since["figure"].is_null());
    };
    nothing_since_opened(Run(op, bnr4)["since_opened"]);

    // Node (1, 1) of bnr parameter 4, the one the operating point sits on, from 28 to 33.
    Json reply = Ask(explorer->Edit(R"({"op": )" + op + R"(, "param": )" + bnr4 +
                                    R"(, "set": {"index": 4, "value": 33}})"));
    // A copy, so it outlives reply. The reference change points into it and must not be used once
    // since is assigned again further down.
    Json since = reply["since_opened"];
    ASSERT_EQ(since["tuning"].size(), 1u) << since["tuning"];
    const Json& change = since["tuning"][0];
    EXPECT_EQ(change["what"], "parameter");
    EXPECT_EQ(change["change"], "changed");
    EXPECT_EQ(change["block"], 17);
    EXPECT_EQ(change["param"], 4);
    EXPECT_EQ(change["reach"], "kernel");
    ASSERT_EQ(change["values"].size(), 1u);
    EXPECT_EQ(change["values"][0]["index"], 4);
    // The node's coordinates rather than its indices: index 4 is node (1, 1), at gain 4 and 5000
    // K.
    EXPECT_EQ(change["values"][0]["nodes"], Json::parse("[4, 5000]"));
    EXPECT_EQ(change["values"][0]["old"], 28);
    EXPECT_EQ(change["values"][0]["new"], 33);
    // At the operating point the edit moves what the parameter fills, and nothing of another kernel.
    ASSERT_FALSE(since["records"]["fields"].empty());
    EXPECT_EQ(since["records"]["points"].size(), 1u);
    std::set<std::string> moved;
    for (const Json& f : since["records"]["fields"]) {
        EXPECT_EQ(f["slot"], "bnr") << f;
        moved.insert(f["slot"].get<std::string>() + "." + f["field"].get<std::string>());
    }
    ASSERT_FALSE(change["fields"].empty()) << change;
    // Each field the change claims to fill must be among those that moved. The other direction is
    // not checked.
    for (const Json& f : change["fields"]) EXPECT_EQ(moved.count(f.get<std::string>()), 1u) << f << since;
    // The selected parameter drawn as opened against as edited.
    const std::vector<Json> figure = ChartData(since["figure"]);
    ASSERT_EQ(figure.size(), 1u);
    EXPECT_EQ(figure[0]["chart"], "tuning-change");
    EXPECT_EQ(figure[0]["block"], 17);
    EXPECT_TRUE(figure[0]["samples"].contains("difference"));  // a surface: old, new and their difference

    // Another parameter selected: the diff stays, its figure is that parameter's (unchanged: none).
    since = Run(op, R"({"block": 27, "param": 9})")["since_opened"];
    EXPECT_EQ(since["tuning"].size(), 1u);
    EXPECT_TRUE(since["figure"].is_null());

    nothing_since_opened(
        Ask(explorer->Undo(R"({"op": )" + op + R"(, "param": )" + bnr4 + "}"))["since_opened"]);
}

TEST_F(ExplorerTest, RefusesAnEditTheEngineCouldNotReadAndWarnsOfOneItCannotUse) {
    const std::string op = R"({"analog_gain": 4})";
    const std::string bnr4 = R"({"block": 17, "param": 4})";
    // 300 is refused with status 422, and the run that follows shows that the refusal left nothing
    // to undo and no warning.
    Json reply = Ask(explorer->Edit(R"({"op": )" + op + R"(, "param": )" + bnr4 +
                                    R"(, "set": {"index": 4, "value": 300}})"),
                     422);
    EXPECT_NE(reply["error"].get<std::string>().find("not kept"), std::string::npos) << reply;
    reply = Run(op, bnr4);
    EXPECT_EQ(reply["tuning"]["undo"], 0);
    EXPECT_TRUE(reply["tuning"]["warnings"].empty()) << reply["tuning"];

    // Total gain nodes 1, 4, 16 become 1, 20, 16: the checker says they no longer ascend.
    reply = Ask(explorer->Edit(R"({"op": )" + op + R"(, "param": )" + bnr4 +
                               R"(, "set": {"gage": 1, "node": 1, "value": 20}})"));
    ASSERT_EQ(reply["tuning"]["warnings"].size(), 1u) << reply["tuning"];
    // The list was empty before this edit, so its one warning has to be marked as new.
    EXPECT_TRUE(reply["tuning"]["warnings"][0]["new"].get<bool>());
    EXPECT_NE(reply["tuning"]["warnings"][0]["text"].get<std::string>().find("do not ascend"),
              std::string::npos);
}

TEST_F(ExplorerTest, SavesOnlyOverTheFileAsItWasRead) {
    // Nothing has been edited yet, so the request succeeds but writes nothing. It also shows that
    // "overwrite" may be left out.
    Json reply = Ask(explorer->Save("{}"));
    EXPECT_FALSE(reply["saved"].get<bool>());
    Ask(explorer->Edit(
        R"({"op": {}, "param": {"block": 17, "param": 4}, "set": {"index": 0, "value": 17}})"));
    // Changes the file behind the explorer's back, so that it no longer matches what was opened.
    Spit(dir / "tuning.json", "{}");
    reply = Ask(explorer->Save(R"({"overwrite": false})"), 409);
    EXPECT_TRUE(reply["changed_on_disk"].get<bool>());
    // The refused save must leave the other content in place; only the explicit overwrite below
    // replaces it.
    EXPECT_EQ(Slurp(dir / "tuning.json"), "{}");
    reply = Ask(explorer->Save(R"({"overwrite": true})"));
    EXPECT_TRUE(reply["saved"].get<bool>());
    TuningDocument saved;
    std::string error;
    ASSERT_TRUE(saved.Open(dir / "tuning.json", error)) << error;
    // The file is read back through a new document, so this checks what reached the disk, not what
    // the explorer holds in memory.
    EXPECT_EQ(saved.FindParam(ParamRef{0, 0, 17, 4})->data[0], 17);
}

TEST_F(ExplorerTest, RefusesMalformedRequests) {
    // From text that is no JSON, through a wrong top-level type and a missing or mistyped "op", to
    // bad steps and parameters. The misspelt "analog_gian" is deliberate: an unknown control must
    // be refused, not ignored.
    const char* bad[] = {
        "not json",
        "[]",
        R"({})",
        R"({"op": 3})",
        R"({"op": {"step": 99}})",
        R"({"op": {"step": -1}})",
        R"({"op": {"analog_gian": 2}})",
        R"({"op": {}, "param": "bnr"})",
        R"({"op": {}, "param": {"block": "bnr", "param": 4}})",
    };
    for (const char* body : bad) {
        const Reply r = explorer->Run(body);
        EXPECT_EQ(r.status, 400) << body;
        EXPECT_TRUE(Json::parse(r.body).contains("error")) << body;
    }
    // In turn: no parameter selected, nothing to set, no value, a negative index, and a gage node
    // without its gage.
    const char* bad_edits[] = {
        R"({"op": {}, "set": {"index": 0, "value": 1}})",
        R"({"op": {}, "param": {"block": 17, "param": 4}})",
        R"({"op": {}, "param": {"block": 17, "param": 4}, "set": {"index": 0}})",
        R"({"op": {}, "param": {"block": 17, "param": 4}, "set": {"index": -1, "value": 1}})",
        R"({"op": {}, "param": {"block": 17, "param": 4}, "set": {"node": 0, "value": 1}})",
    };
    for (const char* body : bad_edits) EXPECT_EQ(explorer->Edit(body).status, 400) << body;
    EXPECT_EQ(explorer->Save("[]").status, 400);
    EXPECT_EQ(explorer->Save(R"({"overwrite": "yes"})").status, 400);
}

// Tuning record 1 lacks anr parameter 0, which record 0 tunes over analog gain (30 at gain 1, 60 at 16).
TEST(ExplorerFallback, ShowsAndEditsTheParameterTheEngineFallsBackOn) {
    // Stops just before the parameter list, so both tuning records share the gage and domain and
    // differ only in the parameter appended to each.
    const std::string section_head =
        R"({"gages": [{"id": 1, "type": "analog_gain", "node_type": "f32", "nodes": [1, 16]}],
            "domains": [{"id": 1, "gages": [1]}], "records": [{"kernel": "anr", "params": )";
    TestDir dir;
    Spit(dir / "tuning.json", R"({"records": [{"kind": "cpf", "use": [0, 0], "sections": [)" + section_head +
                                  R"([{"id": 0, "type": "s16", "domain": 1, "data": [30, 60]}]}]}]},
             {"kind": "cpf", "use": [0, 0], "sections": [)" +
                                  section_head +
                                  R"([{"id": 1, "type": "s16", "domain": 1, "data": [7, 9]}]}]}]}]})");
    TuningDocument tuning;
    std::string error;
    ASSERT_TRUE(tuning.Open(dir / "tuning.json", error)) << error;
    // The example scene's first frame, at tuning_index 1 and analog gain 6.
    Scene scene;
    ASSERT_TRUE(LoadScene(kExamples + "scene.json", scene, error)) << error;
    scene.steps.resize(1);
    // Refers into scene, so the changes below reach the scene the explorer is built from and the
    // record given to the test's own engine.
    FrameState& state = scene.steps[0].pipes[0];
    state.tuning_index = 1;
    state.exposure->analog_gain = 6.0f;
    Explorer explorer(scene, "scene.json", std::move(tuning));

    const std::string op = R"({"tuning_index": 1, "analog_gain": 6})";
    const std::string anr0 = R"({"block": 18, "param": 0})";
    Json reply = Ask(explorer.Run(R"({"op": )" + op + R"(, "param": )" + anr0 + "}"));
    std::set<int> listed;
    for (const Json& p : reply["parameters"]) listed.insert(p["param"].get<int>());
    // Parameter 1 comes from record 1 itself and parameter 0 from record 0, so the list covers
    // both records.
    EXPECT_EQ(listed, (std::set<int>{0, 1}));
    const Json& table = reply["parameter"]["table"];
    ASSERT_TRUE(table.is_object()) << reply["parameter"];
    EXPECT_EQ(table["rows"][1]["values"], Json::parse("[60]"));
    // Gain 6 lies a third of the way from 1 to 16, (6 - 1) / 15, so the value is 30 + 30 / 3 = 40.
    EXPECT_EQ(table["at_operating_point"], Json::parse("[40]"));
    EXPECT_EQ(ChartData(reply["parameter"]["figure"])[0]["operating_points"][0]["value"],
              Json::parse("[40]"));

    // What the engine uses at that operating point.
    const RuntimeRecord record(scene.steps[0].pipes[0]);
    velmozel::tuning::Container container;
    // Reads the file on disk, which still holds 30 and 60 because no edit has been made or saved.
    ASSERT_TRUE(ParseTuningDescription(Slurp(dir / "tuning.json"), container, error)) << error;
    const std::vector<char> built = BuildTuningBlob(container, error);
    // Points into built, which therefore has to stay alive and unchanged while the blob is in use.
    const xo_binary_data blob{built.data(), static_cast<uint32_t>(built.size())};
    auto driver = EngineDriver::Create(scene.engine, 1, &blob, {{&record.rt(), &record.rt()}}, error);
    ASSERT_TRUE(driver) << error;
    driver->Run({{&record.rt(), &record.rt()}});
    ASSERT_NE(driver->Output(0).anr, nullptr);
    EXPECT_EQ(driver->Output(0).anr->tuned_0, 40);

    // An edit of the node at gain 16 changes what the engine uses.
    reply = Ask(explorer.Edit(R"({"op": )" + op + R"(, "param": )" + anr0 +
                              R"(, "set": {"index": 1, "value": 90}})"));
    // The same third of the way, now from 30 to 90: 30 + 60 / 3 = 50.
    EXPECT_EQ(reply["parameter"]["table"]["at_operating_point"], Json::parse("[50]"));
    // Compared with the run before the edit, at the same operating point, so anr is the one record
    // that may move.
    ASSERT_EQ(reply["changes"].size(), 1u) << reply["changes"];
    EXPECT_EQ(reply["changes"][0]["slot"], "anr");
}

TEST_F(ExplorerTest, StateNamesTheStepsAndThePageHoldsItsScript) {
    const Json state = Ask(explorer->State());
    ASSERT_EQ(state["steps"].size(), scene.steps.size());
    EXPECT_EQ(state["steps"][0]["controls"]["analog_gain"], 1.0);
    EXPECT_NE(state["steps"][4]["label"].get<std::string>().find("colour temperature change"),
              std::string::npos);
    EXPECT_EQ(state["format"], "description");
    const std::string page = Explorer::Page();
    // The markers must be gone, which shows that style and script were put in their place; the two
    // searches below look for a piece of each.
    EXPECT_EQ(page.find("/*REPORT_STYLE*/"), std::string::npos);
    EXPECT_EQ(page.find("/*EXPLORE_SCRIPT*/"), std::string::npos);
    EXPECT_NE(page.find("figure.chart"), std::string::npos);  // the report's style
    EXPECT_NE(page.find("schedule('run')"), std::string::npos);
}

}  // namespace
}  // namespace velmozel::workbench
