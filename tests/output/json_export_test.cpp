// The JSON export: its writer's escaping and number forms, and the layout of one pass.
#include "output/json_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/document.h"
#include "measurement/measurement_record.h"
#include "output/json_writer.h"

namespace zephyrant {
namespace {

TEST(JsonWriterTest, EscapesStringsAndWritesNumbersThatReadBack) {
    const struct {
        std::string text, json;
    } strings[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"tab\there\n", "\"tab\\u0009here\\u000a\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
        {"bad\xff", "\"bad\\ufffd\""},
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // a surrogate is not UTF-8
        {"<&>", "\"<&>\""},  // markup is escaped only in the server's form
    };
    for (const auto& c : strings) EXPECT_EQ(c.json, JsonWriter().string(c.text).text());
    EXPECT_EQ("0.1", JsonWriter().number(0.1).text());
    EXPECT_EQ("2", JsonWriter().number(2.0).text());  // no fraction added in this form
    // 0.1 + 0.2 is not exactly 0.3, so only a full-precision text parses back to the same double.
    EXPECT_EQ(0.1 + 0.2, std::stod(JsonWriter().number(0.1 + 0.2).text()));
    EXPECT_EQ("null", JsonWriter().number(1.0 / 0.0).text());
    JsonWriter nested;
    // Each call returns the writer, so calls chain, and the writer itself places the commas
    // between values and the colons after keys.
    nested.beginObject().key("a").beginArray().integer(1).boolean(false).null().endArray();
    nested.key("b").beginObject().endObject().endObject();
    EXPECT_EQ("{\"a\":[1,false,null],\"b\":{}}", nested.text());
}

PassRecord onePass() {
    // Two rounds of eight runs: the first at rates 50 to 57 with run 7 waiting a quarter, the
    // second the same except that run 3 reaches 60 after waiting 0.005.
    PassRecord record;
    record.pass = 2;
    InstanceRecord lua;
    lua.type = kLua;
    lua.name = "Lua";
    lua.threads = 2;
    lua.units = kNodesPerSecond;
    MeasuredRound first;
    for (int run = 0; run < Benchmark::kTimedRuns; ++run) first.rates[run] = 50 + run;
    first.waiting[7] = 0.25;
    MeasuredRound second = first;
    second.rates[3] = 60;
    second.waiting[3] = 0.005;
    lua.rounds = {first, second};
    record.instances.push_back(lua);
    return record;
}

TEST(JsonExportTest, OnePassHoldsEveryRunOfEveryRoundAndTheJudgement) {
    // With no document, score is null and sections are empty; the best rate, 60, carries its own
    // run's waiting of 0.005, median_rate 54 lies between the rounds' own medians of 53.5 and
    // 54.5, and the second round counts as one remeasure and leaves the instance unsettled.
    const std::string json = resultJson("Zephyrant 9", "loop", nullptr, onePass());
    EXPECT_EQ(0u, json.find("{\"schema\":\"zephyrant-result-1\",\"version\":\"Zephyrant 9\","
                            "\"mode\":\"loop\",\"pass\":2,\"system\":[{\"id\":1,"));
    // The whole pass fits on one line, which the one-line-per-pass file depends on.
    EXPECT_EQ(std::string::npos, json.find('\n'));
    const std::string instance =
        "\"instances\":[{\"code\":107,\"name\":\"Lua\",\"threads\":2,\"form\":\"scalar\","
        "\"units\":\"nodes/sec\",\"rate\":60,\"score\":null,\"best_run_seconds\":0,"
        "\"best_run_waiting\":0.005,\"median_rate\":54,\"settled\":false,\"remeasure_rounds\":1,"
        "\"flags\":[\"unsettled\"],\"rounds\":[{\"runs\":[{\"rate\":50,\"waiting\":0,"
        "\"involuntary_switches\":0},";
    EXPECT_NE(std::string::npos, json.find(instance)) << json;
    EXPECT_NE(std::string::npos, json.find("\"sections\":[],\"score\":null,\"remeasure\":true"));
    // A default share holds no readings, so each interference share is null and nothing was
    // warned.
    EXPECT_NE(std::string::npos,
              json.find("\"interference\":{\"other_share\":null,\"steal_share\":null,"
                        "\"cpu_pressure\":null,\"warned\":false}"));
}

// Python's own parser reads what the writer wrote, and finds every run of every round.
TEST(JsonExportTest, PythonReadsTheExportBack) {
    // Skipped when python3 cannot be run; the pid in the path keeps concurrent test runs apart,
    // and the quoted version string puts the escaping before a real parser.
    if (std::system("python3 -c 1 > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    DocZephyrant document;
    document.score = 1234;
    const std::string path = "/tmp/zephyrant_json_export_test." + std::to_string(getpid());
    std::ofstream(path) << resultJson("Zephyrant \"9\"", "normal", &document, onePass()) << "\n";
    // Python must find 21 system entries, eight runs in each round and run 7's waiting of 0.25.
    const std::string check =
        "python3 -c \"import json,sys; d=json.load(open(sys.argv[1])); "
        "i=d['instances'][0]; assert d['score']==1234 and len(d['system'])==21; "
        "assert [len(r['runs']) for r in i['rounds']]==[8,8]; "
        "assert i['rounds'][0]['runs'][7]['waiting']==0.25\" " +
        path;
    EXPECT_EQ(0, std::system(check.c_str()));
    std::remove(path.c_str());
}

std::vector<std::string> lines(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> read;
    for (std::string line; std::getline(file, line);) read.push_back(line);
    return read;
}

// Loop and stress passes append one line each to what the run wrote; a single benchmark writes
// its one object when its report ends; a report without a measured pass writes nothing.
TEST(JsonExportTest, EachPassIsOneLineOfTheFile) {
    const std::string path = "/tmp/zephyrant_json_export_lines." + std::to_string(getpid());
    const PassRecord record = onePass();
    DocZephyrant document;
    {
        // Each export lives in its own block, so it is destroyed before the file is read back.
        JsonExport loop(std::make_unique<OutputFilter>(), path, "Zephyrant 9");
        loop.setMode(OutputFilter::kLoopMode);
        // Three measured loop passes write three lines; the fourth report has no passMeasured and
        // adds none.
        for (int pass = 0; pass < 3; ++pass) {
            loop.startZephyrant(&document);
            loop.finishBenchmark(nullptr);
            loop.passMeasured(record);
            loop.finishZephyrant(&document);
        }
        loop.startZephyrant(&document);
        loop.finishZephyrant(&document);
        EXPECT_TRUE(loop.written());
    }
    const std::vector<std::string> passes = lines(path);
    ASSERT_EQ(3u, passes.size());
    for (const std::string& line : passes) {
        EXPECT_EQ(resultJson("Zephyrant 9", "loop", &document, record), line);
    }
    {
        // A new export at the same path starts the file over: afterwards the file holds only the
        // single benchmark's object, written at finishBenchmark with mode single and no document.
        JsonExport single(std::make_unique<OutputFilter>(), path, "Zephyrant 9");
        single.passMeasured(record);
        single.finishBenchmark(nullptr);
    }
    EXPECT_EQ(std::vector<std::string>{resultJson("Zephyrant 9", "single", nullptr, record)},
              lines(path));
    std::remove(path.c_str());

    // A path that cannot be opened leaves written() false, and the calls still return normally.
    JsonExport unwritable(std::make_unique<OutputFilter>(), "/nonexistent/folder/x.json", "Zephyrant 9");
    unwritable.passMeasured(record);
    unwritable.finishBenchmark(nullptr);
    EXPECT_FALSE(unwritable.written());
}

}  // namespace
}  // namespace zephyrant
