// The PostgreSQL connection of the result store: statements prepared once per connection,
// parameters sent typed and out of line, every wait bounded by a deadline, a lost connection
// re-established on the next call.
#include "server/store/postgresql_session.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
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

using Clock = std::chrono::steady_clock;

Clock::time_point after(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

// Waits until `fd` is ready for one of `events` or `deadline` passes; the ready events, 0 on time.
short waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || fd < 0) return 0;
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, static_cast<int>(std::min(left, 1000LL)));
        if (ready > 0) return entry.revents ? entry.revents : events;
        if (ready < 0 && errno != EINTR) return 0;
    }
}

// Every wait on the database is bounded: the connection is non-blocking and each call (one
// statement, one batch, one script) has a deadline. A database that does not answer in time is
// given up on: the connection is dropped and opened afresh by the next call.
class PostgresqlSession : public SqlSession {
public:
    PostgresqlSession(const std::string& uri, const StoreDeadlines& deadlines)
        : uri(uri), deadlines(deadlines) {}
    ~PostgresqlSession() override { drop(); }

    bool open(std::string* error) {
        deadline = after(deadlines.statementMs);
        if (connected()) return true;
        if (error) *error = lastError;
        return false;
    }

    bool run(const char* sql, const std::vector<SqlValue>& params, SqlRows* rows) override {
        return attempt([&] {
            SqlRows read;
            const Encoded encoded(params);
            const std::string* name = prepare(sql, encoded.types);
            if (!name || !PQsendQueryPrepared(connection, name->c_str(), encoded.count(),
                                              encoded.values.data(), encoded.lengths.data(),
                                              encoded.formats.data(), 0))
                return sendFailed();
            if (!complete(rows ? &read : nullptr)) return false;
            if (rows) rows->insert(rows->end(), read.begin(), read.end());
            return true;
        });
    }

    // One round trip for all rows: the statements go out in a pipeline, then every outcome is
    // read up to the pipeline's end.
    bool runEach(const char* sql, const std::vector<std::vector<SqlValue>>& paramRows) override {
        if (paramRows.empty()) return true;
        return attempt([&] {
            const std::string* name = prepare(sql, Encoded(paramRows[0]).types);
            if (!name || PQenterPipelineMode(connection) != 1) return sendFailed();
            bool sent = true;
            for (size_t r = 0; sent && r < paramRows.size(); ++r) {
                const Encoded encoded(paramRows[r]);
                sent = PQsendQueryPrepared(connection, name->c_str(), encoded.count(),
                                           encoded.values.data(), encoded.lengths.data(),
                                           encoded.formats.data(), 0) == 1;
            }
            if (!sent || PQpipelineSync(connection) != 1) return sendFailed();
            const bool ok = flushed() && readPipeline(paramRows.size());
            if (connection) PQexitPipelineMode(connection);
            return ok;
        });
    }

    bool script(const std::string& sql) override {
        return attempt([&] {
            if (!PQsendQuery(connection, sql.c_str())) return sendFailed();
            return complete(nullptr);
        });
    }

    std::string error() override { return lastError; }

private:
    // Runs `call` under a fresh deadline on an open connection. A connection found broken (a
    // restarted database server) while no transaction was open is opened again and the call
    // made once more: nothing of it can have taken effect. A stalled one is not retried.
    template <typename Call>
    bool attempt(const Call& call) {
        deadline = after(deadlines.statementMs);
        timedOut = false;
        const bool idle = connection && PQtransactionStatus(connection) == PQTRANS_IDLE;
        if (!connected()) return false;
        if (call()) return true;
        if (!idle || timedOut || (connection && PQstatus(connection) == CONNECTION_OK)) return false;
        deadline = after(deadlines.statementMs);
        return connected() && call();
    }

    bool connected() {
        if (connection && PQstatus(connection) == CONNECTION_OK) return true;
        drop();
        connection = connectWithin();
        if (!connection) return false;
        // Notices (a schema that already exists) are not the server log's business. Compiling
        // a plan (JIT) costs more than any of the store's statements takes to run.
        PQsetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
        if (PQsetnonblocking(connection, 1) == 0 &&
            PQsendQuery(connection, "SET client_min_messages = warning; SET bytea_output = hex;"
                                        " SET jit = off") &&
            complete(nullptr))
            return true;
        lastError = "cannot prepare the PostgreSQL session: " + lastError;
        drop();
        return false;
    }

    PGconn* connectWithin() {
        const char* keys[] = {"dbname", nullptr};
        const char* values[] = {uri.c_str(), nullptr};
        PGconn* opening = PQconnectStartParams(keys, values, 1);
        const Clock::time_point until = after(deadlines.connectMs);
        PostgresPollingStatusType status = PGRES_POLLING_WRITING;
        while (opening && PQstatus(opening) != CONNECTION_BAD && status != PGRES_POLLING_OK &&
               status != PGRES_POLLING_FAILED) {
            const short events = status == PGRES_POLLING_READING ? POLLIN : POLLOUT;
            if (!waitFor(PQsocket(opening), events, until)) {
                lastError = "cannot connect to PostgreSQL: no answer within " +
                            std::to_string(deadlines.connectMs) + " ms";
                PQfinish(opening);
                return nullptr;
            }
            status = PQconnectPoll(opening);
        }
        if (opening && PQstatus(opening) == CONNECTION_OK) return opening;
        // The URI may hold a password: name only the failure.
        lastError = std::string("cannot connect to PostgreSQL: ") +
                    (opening ? PQerrorMessage(opening) : "out of memory");
        PQfinish(opening);
        return nullptr;
    }

    void drop() {
        if (connection) PQfinish(connection);
        connection = nullptr;
        prepared.clear();
    }

    bool sendFailed() {
        lastError = connection ? PQerrorMessage(connection) : "no connection";
        return false;
    }

    bool stalled() {
        lastError = "PostgreSQL did not answer within " + std::to_string(deadlines.statementMs) +
                    " ms";
        timedOut = true;
        drop();
        return false;
    }

    // Sends what libpq holds, reading meanwhile so that neither side's buffer fills while the
    // other waits.
    bool flushed() {
        for (;;) {
            const int left = PQflush(connection);
            if (left == 0) return true;
            if (left < 0) return sendFailed();
            const short ready = waitFor(PQsocket(connection), POLLIN | POLLOUT, deadline);
            if (!ready) return stalled();
            if ((ready & POLLIN) && !PQconsumeInput(connection)) return sendFailed();
        }
    }

    // The next result of what was sent (null at the end of one statement's results).
    bool nextResult(PGresult** result) {
        while (PQisBusy(connection)) {
            if (!waitFor(PQsocket(connection), POLLIN, deadline)) return stalled();
            if (!PQconsumeInput(connection)) return sendFailed();
        }
        *result = PQgetResult(connection);
        return true;
    }

    // Reads every result of the statement or script sent; false if any failed.
    bool complete(SqlRows* rows) {
        if (!flushed()) return false;
        bool ok = true;
        for (;;) {
            PGresult* result = nullptr;
            if (!nextResult(&result)) return false;
            if (!result) return ok;
            ok = finish(result, rows) && ok;
            PQclear(result);
        }
    }

    // Reads the outcomes of `statements` pipelined statements and the closing sync; false if any
    // failed. Bounded: each statement ends with one null result, and a broken connection stops it.
    bool readPipeline(size_t statements) {
        bool ok = true;
        for (size_t nulls = 0; nulls <= statements + 1;) {
            PGresult* result = nullptr;
            if (!nextResult(&result)) return false;
            if (!result) {
                ++nulls;
                if (PQstatus(connection) != CONNECTION_OK) return sendFailed();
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
        if (!PQsendPrepare(connection, name.c_str(), numberedParameters(sql).c_str(),
                           static_cast<int>(types.size()), types.data()))
        {
            sendFailed();
            return nullptr;
        }
        if (!complete(nullptr)) return nullptr;
        return &(prepared[sql] = name);
    }

    bool finish(PGresult* result, SqlRows* rows) {
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            lastError = PQresultErrorMessage(result);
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

    const std::string uri;
    const StoreDeadlines deadlines;
    PGconn* connection = nullptr;
    std::unordered_map<const char*, std::string> prepared;
    std::string lastError;
    Clock::time_point deadline;
    bool timedOut = false;
};

}  // namespace

std::unique_ptr<SqlSession> openPostgresqlSession(const std::string& uri,
                                                  const StoreDeadlines& deadlines,
                                                  std::string* error) {
    std::unique_ptr<PostgresqlSession> session(new PostgresqlSession(uri, deadlines));
    if (!session->open(error)) return nullptr;
    return std::unique_ptr<SqlSession>(std::move(session));
}

}  // namespace zephyrant
