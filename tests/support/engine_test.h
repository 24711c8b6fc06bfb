// Test fixtures run once for each result store engine; the PostgreSQL cases skip, saying so,
// where no test server was started.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/store_location.h"

namespace zephyrant {
namespace testkit {

class EngineTest : public testing::TestWithParam<StoreEngine> {
protected:
    void SetUp() override {
        if (GetParam() == StoreEngine::kPostgresql && postgresqlServer().empty())
            GTEST_SKIP() << kNoPostgresql;
    }
};

inline void PrintTo(StoreEngine engine, std::ostream* out) { *out << engineName(engine); }

inline std::string engineTestName(const testing::TestParamInfo<StoreEngine>& info) {
    return engineName(info.param);
}

}  // namespace testkit
}  // namespace zephyrant

// Runs the suite's cases on every engine: Engines/Suite.Case/SQLite and .../PostgreSQL.
#define ZEPHYRANT_ON_EVERY_ENGINE(suite)                                                   \
    INSTANTIATE_TEST_SUITE_P(Engines, suite,                                               \
                             testing::Values(::zephyrant::testkit::StoreEngine::kSqlite, \
                                               ::zephyrant::testkit::StoreEngine::kPostgresql), \
                             ::zephyrant::testkit::engineTestName)
