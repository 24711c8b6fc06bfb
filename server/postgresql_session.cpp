// The PostgreSQL connection of the result store: statements prepared once per connection,
// parameters sent typed and out of line, a lost connection re-established on the next call.
#include "server/postgresql_session.h"

#include <libpq-fe.h>

#include <cstdio>
#include <unordered_map>

namespace zephyrant {
namespace {

// Type numbers of the server's built-in types (pg_type.oid), fixed across versions.
const Oid kInt8 = 20;
const Oid kText = 25;
const Oid kFloat8 = 701;
const Oid kBytea = 17;

// '?' marks become $1, $2, ... The statement texts are the program's own and hold no '?' in
// string literals.
std::string numberedParameters(const char* sql) {
    std::string out;
    int number = 0;
    for (const char* c = sql; *c; ++c) {
        if (*c == '?') out += "$" + std::to_string(++number);
        else out += *c;
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// bytea arrives in the hex output format: "\x" then two digits a byte.
std::string fromHex(const char* text, int size) {
    std::string bytes;
    if (size < 2) return bytes;
    bytes.reserve((size - 2) / 2);
    for (int i = 2; i + 1 < size; i += 2)
        bytes += static_cast<char>(hexDigit(text[i]) * 16 + hexDigit(text[i + 1]));
    return bytes;
}

class PostgresqlSession : public SqlSession {
public:
    explicit PostgresqlSession(PGconn* connection) : connection(connection) {}
    ~PostgresqlSession() override { PQfinish(connection); }

    bool run(const char* sql, const std::vector<SqlValue>& params, SqlRows* rows) override {
        if (!connected()) return false;
        const Encoded encoded(params);
        const std::string* name = prepare(sql, encoded.types);
        if (!name) return false;
        PGresult* result = PQexecPrepared(connection, name->c_str(), encoded.count(),
                                          encoded.values.data(), encoded.lengths.data(),
                                          encoded.formats.data(), 0);
        const bool ok = finish(result, rows);
        PQclear(result);
        return ok;
    }

    // One round trip for all rows: the statements go out in a pipeline, then every outcome is
    // read up to the pipeline's end. The outcomes are a few bytes each and a document holds at
    // most some thousands of rows, so neither side's socket buffer fills while the other waits.
    bool runEach(const char* sql, const std::vector<std::vector<SqlValue>>& paramRows) override {
        if (paramRows.empty()) return true;
        if (!connected()) return false;
        const std::string* name = prepare(sql, Encoded(paramRows[0]).types);
        if (!name || PQenterPipelineMode(connection) != 1) return false;
        bool sent = true;
        for (size_t r = 0; sent && r < paramRows.size(); ++r) {
            const Encoded encoded(paramRows[r]);
            sent = PQsendQueryPrepared(connection, name->c_str(), encoded.count(),
                                       encoded.values.data(), encoded.lengths.data(),
                                       encoded.formats.data(), 0) == 1;
        }
        const bool ok = PQpipelineSync(connection) == 1 && readPipeline(paramRows.size()) && sent;
        if (!sent) lastError = PQerrorMessage(connection);
        PQexitPipelineMode(connection);
        return ok;
    }

    bool script(const std::string& sql) override {
        if (!connected()) return false;
        PGresult* result = PQexec(connection, sql.c_str());
        const bool ok = finish(result, nullptr);
        PQclear(result);
        return ok;
    }

    std::string error() override { return lastError; }

private:
    // A connection lost meanwhile (a restarted database server) is opened again; its prepared
    // statements went with it.
    bool connected() {
        if (PQstatus(connection) == CONNECTION_OK) return true;
        PQreset(connection);
        prepared.clear();
        if (PQstatus(connection) == CONNECTION_OK) return true;
        lastError = PQerrorMessage(connection);
        return false;
    }

    // Reads the outcomes of `statements` pipelined statements and the closing sync; false if any
    // failed. Bounded: each statement ends with one null result, and a broken connection stops it.
    bool readPipeline(size_t statements) {
        bool ok = true;
        for (size_t nulls = 0; nulls <= statements + 1;) {
            PGresult* result = PQgetResult(connection);
            if (!result) {
                ++nulls;
                if (PQstatus(connection) != CONNECTION_OK) return false;
                continue;
            }
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_PIPELINE_SYNC) {
                PQclear(result);
                return ok;
            }
            if (ok && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
                lastError = PQresultErrorMessage(result);
                ok = false;
            }
            PQclear(result);
        }
        return false;
    }

    // Parameters as libpq takes them: typed, text except for bytes.
    struct Encoded {
        explicit Encoded(const std::vector<SqlValue>& params)
            : texts(params.size()), values(params.size()), lengths(params.size()),
              formats(params.size()), types(params.size()) {
            for (size_t i = 0; i < params.size(); ++i) {
                types[i] = encode(params[i], &texts[i], &formats[i]);
                values[i] = params[i].kind == SqlValue::kNull ? nullptr : texts[i].data();
                lengths[i] = static_cast<int>(texts[i].size());
            }
        }
        int count() const { return static_cast<int>(types.size()); }
        std::vector<std::string> texts;
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        std::vector<Oid> types;
    };

    static Oid encode(const SqlValue& value, std::string* text, int* format) {
        *format = 0;
        switch (value.kind) {
            case SqlValue::kNull: return 0;
            case SqlValue::kInteger: *text = std::to_string(value.integer); return kInt8;
            case SqlValue::kReal: {
                char buffer[40];
                std::snprintf(buffer, sizeof buffer, "%.17g", value.real);
                *text = buffer;
                return kFloat8;
            }
            case SqlValue::kText: *text = value.text; return kText;
            case SqlValue::kBlob: *text = value.text; *format = 1; return kBytea;
        }
        return 0;
    }

    const std::string* prepare(const char* sql, const std::vector<Oid>& types) {
        auto found = prepared.find(sql);
        if (found != prepared.end()) return &found->second;
        const std::string name = "s" + std::to_string(prepared.size() + 1);
        PGresult* result = PQprepare(connection, name.c_str(), numberedParameters(sql).c_str(),
                                     static_cast<int>(types.size()), types.data());
        const bool ok = finish(result, nullptr);
        PQclear(result);
        if (!ok) return nullptr;
        return &(prepared[sql] = name);
    }

    bool finish(PGresult* result, SqlRows* rows) {
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            lastError = result ? PQresultErrorMessage(result) : PQerrorMessage(connection);
            return false;
        }
        if (rows) readRows(result, rows);
        return true;
    }

    static void readRows(PGresult* result, SqlRows* rows) {
        const int count = PQntuples(result), columns = PQnfields(result);
        for (int r = 0; r < count; ++r) {
            SqlRow row;
            for (int c = 0; c < columns; ++c) {
                const char* text = PQgetvalue(result, r, c);
                const int size = PQgetlength(result, r, c);
                row.nulls.push_back(PQgetisnull(result, r, c) != 0);
                row.cells.push_back(PQftype(result, c) == kBytea ? fromHex(text, size)
                                                                 : std::string(text, size));
            }
            rows->push_back(std::move(row));
        }
    }

    PGconn* connection;
    std::unordered_map<const char*, std::string> prepared;
    std::string lastError;
};

}  // namespace

std::unique_ptr<SqlSession> openPostgresqlSession(const std::string& uri, std::string* error) {
    PGconn* connection = PQconnectdb(uri.c_str());
    if (PQstatus(connection) != CONNECTION_OK) {
        // The URI may hold a password: name only the failure.
        if (error) *error = std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(connection);
        PQfinish(connection);
        return nullptr;
    }
    std::unique_ptr<SqlSession> session(new PostgresqlSession(connection));
    // Notices (a schema that already exists) are not the server log's business.
    PQsetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
    if (!session->script("SET client_min_messages = warning; SET bytea_output = hex")) {
        if (error) *error = "cannot prepare the PostgreSQL session: " + session->error();
        return nullptr;
    }
    return session;
}

}  // namespace zephyrant
