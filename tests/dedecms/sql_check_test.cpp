// The query check against what DedeCMS's own check answered for the same statements
// (tests/data/dedecms/query-check-cases.jsonl). A {dede:sql} statement runs in the "select" mode.
#include "dedecms/sql_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace tavrin::dedecms {
namespace {

TEST(SqlCheck, AgreesWithDedeCmsOnEveryStatementOfTheTable) {
    std::ifstream in(TAVRIN_TEST_DATA "/dedecms/query-check-cases.jsonl");
    int rows = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        const auto c = nlohmann::json::parse(line);
        const std::string sql = c["sql"];
        const bool passes = c["select"] == "pass";
        const std::string refusal = sqlRefusal(sql);
        EXPECT_EQ(refusal.empty(), passes)
            << sql << " (DedeCMS: " << c["select"].get<std::string>() << "; here: " << refusal << ")";
        ++rows;
    }
    EXPECT_EQ(rows, 40);
}

}  // namespace
}  // namespace tavrin::dedecms
