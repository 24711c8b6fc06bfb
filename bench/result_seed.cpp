// bench_result_seed DATABASE [COUNT]: fills an empty result database of either engine (an SQLite
// file or a postgresql:// URI) with COUNT (default 1,000,000) realistic results in one bulk load:
// a few hundred processors of uneven popularity, their operating systems and versions, scores
// spread around each processor's own level, dates over five years, some claimed by profiles, and
// each result's signed document with its content in the tables. Same seed, same database.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <libpq-fe.h>

#include "server/document_summary.h"
#include "server/store/result_store.h"
#include "server/store/sql_result_store.h"
#include "server/store/sqlite_session.h"
#include "tests/support/sample_document.h"

namespace {

using zephyrant::SqlRow;
using zephyrant::SqlRows;
using zephyrant::SqlSession;
using zephyrant::SqlValue;

// Chosen so that a full statement stays far below the parameter count SQLite accepts: the widest
// table, results, binds 11 × 200 = 2200 values per statement.
const int kRowsPerStatement = 200;  // rows of one multi-row INSERT (SQLite)
const long long kFirstDate = 1609459200;  // 2021-01-01
// Five years of 365 days, in seconds (157,680,000); creation times run from kFirstDate to
// kFirstDate + kDateSpan plus at most an hour.
const long long kDateSpan = 5LL * 365 * 86400;
// Profiles get ids 1 to kProfiles, and makeResults draws a claimed result's profile id from
// exactly that range, so every reference finds its row.
const int kProfiles = 2000;

// Deterministic and cheap: the same figures on every run.
struct Random {
    // A fixed nonzero start, and each xorshift step is invertible, so the state never becomes zero
    // and the stream repeats exactly from run to run.
    unsigned long long state = 0x9E3779B97F4A7C15ull;
    // Three shift-and-xor steps per draw; every figure in the database comes from one Random in
    // one thread, so the order of calls fixes the output.
    unsigned long long next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // The top 53 bits of a draw over the divisor, so unit() lies in [0, 1) and never reaches 1;
    // popularProcessor relies on that to stay inside its list.
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
    // Uniform enough for the small n used here; n must be at least 1. For n = 3, draws land on 0,
    // 1 or 2.
    int below(int n) { return static_cast<int>(next() % static_cast<unsigned long long>(n)); }
    // Box-Muller: u is kept at or above 1e-12 so log(u) stays finite, and the result is one
    // standard normal draw.
    double normal() {
        const double u = std::max(unit(), 1e-12), v = unit();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
    }
};

// One invented processor model: its name as the document will show it, the score it usually
// reaches, the logical processor count reported, and whether it counts as ARM when the platform is
// picked.
struct Processor {
    std::string name;
    int level;       // typical score
    int threads;
    bool arm;
};

// Appends one processor per n from `from` to `to` in steps of `step`, with the pattern's single %d
// filled by n and a level drawn from [level, level + spread).
void addFamily(std::vector<Processor>* all, Random* random, const char* pattern, int from, int to,
               int step, int level, int spread, int threads, bool arm) {
    for (int n = from; n <= to; n += step) {
        char name[160];
        std::snprintf(name, sizeof name, pattern, n);
        // Example: the i3 family, 2100 to 2140 by 10, gives five names from i3-2100T to i3-2140T,
        // each with a level between 600 and 799.
        all->push_back({name, level + random->below(spread), threads, arm});
    }
}

// About three hundred names shaped like those processors report.
std::vector<Processor> processors(Random* random) {
    // The families' draws happen before any result is made, so the list, its levels and its
    // shuffled order are the same on every run.
    std::vector<Processor> all;
    addFamily(&all, random, "Intel(R) Core(TM) i3-%dT CPU @ 3.10GHz", 2100, 2140, 10, 600, 200, 4, false);
    addFamily(&all, random, "Intel(R) Core(TM) i5-%d CPU @ 3.00GHz", 6400, 6600, 50, 900, 300, 4, false);
    addFamily(&all, random, "Intel(R) Core(TM) i5-%dK CPU @ 3.50GHz", 8400, 9600, 100, 1200, 300, 6, false);
    addFamily(&all, random, "Intel(R) Core(TM) i7-%dK CPU @ 3.70GHz", 6700, 9700, 100, 1500, 400, 8, false);
    addFamily(&all, random, "Intel(R) Core(TM) i7-%dU CPU @ 1.80GHz", 8550, 8650, 50, 900, 300, 8, false);
    addFamily(&all, random, "11th Gen Intel(R) Core(TM) i5-%dH @ 2.70GHz", 11300, 11500, 100, 1500, 300, 12, false);
    addFamily(&all, random, "12th Gen Intel(R) Core(TM) i7-%dH", 12600, 12800, 100, 2300, 400, 20, false);
    addFamily(&all, random, "13th Gen Intel(R) Core(TM) i9-%dK", 13900, 13900, 1, 3400, 400, 32, false);
    addFamily(&all, random, "Intel(R) Core(TM) i9-%dK CPU @ 3.60GHz", 9900, 10900, 1000, 2200, 300, 16, false);
    // Each call adds (to - from) / step + 1 names: this one, 20 to 99 by 3, adds 27, while 13900
    // to 13900 adds one.
    addFamily(&all, random, "Intel(R) Xeon(R) CPU E5-26%d v4 @ 2.20GHz", 20, 99, 3, 1100, 400, 40, false);
    addFamily(&all, random, "Intel(R) Xeon(R) Gold 6%d CPU @ 2.50GHz", 130, 260, 10, 1900, 600, 48, false);
    addFamily(&all, random, "Intel(R) Xeon(R) Platinum 8%d CPU @ 2.60GHz", 160, 380, 20, 2600, 700, 96, false);
    addFamily(&all, random, "Intel(R) Celeron(R) N%d CPU @ 1.10GHz", 4000, 4120, 20, 300, 100, 2, false);
    addFamily(&all, random, "Intel(R) Pentium(R) Silver N%d CPU @ 1.10GHz", 5000, 5030, 30, 400, 100, 4, false);
    addFamily(&all, random, "AMD Ryzen 3 %d 4-Core Processor", 1200, 5300, 300, 800, 300, 8, false);
    addFamily(&all, random, "AMD Ryzen 5 %dX 6-Core Processor", 1600, 7600, 400, 1300, 500, 12, false);
    addFamily(&all, random, "AMD Ryzen 5 %dU with Radeon Graphics", 4500, 7500, 500, 1100, 400, 12, false);
    addFamily(&all, random, "AMD Ryzen 7 %dX 8-Core Processor", 1700, 7700, 300, 1700, 600, 16, false);
    addFamily(&all, random, "AMD Ryzen 7 %dH with Radeon Graphics", 4800, 7800, 500, 1600, 500, 16, false);
    addFamily(&all, random, "AMD Ryzen 9 %dX 12-Core Processor", 3900, 7900, 1000, 2800, 600, 24, false);
    addFamily(&all, random, "AMD Ryzen 9 %dX 16-Core Processor", 3950, 7950, 1000, 3300, 600, 32, false);
    addFamily(&all, random, "AMD Ryzen Threadripper %dX 32-Core Processor", 2990, 3970, 980, 3600, 900, 64, false);
    addFamily(&all, random, "AMD EPYC 7%d 32-Core Processor", 302, 773, 50, 3000, 900, 64, false);
    addFamily(&all, random, "AMD EPYC 9%d 96-Core Processor", 454, 654, 100, 4500, 900, 192, false);
    addFamily(&all, random, "AMD Athlon(tm) II X%d 250 Processor", 2, 4, 2, 250, 100, 2, false);
    addFamily(&all, random, "AMD FX(tm)-%d Eight-Core Processor", 8150, 8350, 100, 700, 200, 8, false);
    addFamily(&all, random, "Apple M%d", 1, 3, 1, 2100, 500, 8, true);
    addFamily(&all, random, "Apple M%d Pro", 1, 3, 1, 2700, 500, 10, true);
    addFamily(&all, random, "Apple M%d Max", 1, 3, 1, 3100, 500, 12, true);
    addFamily(&all, random, "ARM Cortex-A%d", 53, 78, 4, 200, 300, 4, true);
    addFamily(&all, random, "Neoverse-N%d", 1, 2, 1, 1800, 600, 64, true);
    addFamily(&all, random, "Ampere(R) Altra(R) Q80-%d", 26, 33, 7, 2600, 500, 80, true);
    addFamily(&all, random, "Raspberry Pi %d Model B Rev 1.4 (Cortex-A72)", 4, 4, 1, 250, 50, 4, true);
    addFamily(&all, random, "Qualcomm Snapdragon %d", 835, 888, 10, 700, 300, 8, true);
    // Popularity follows the shuffled order, so every family has common and rare members.
    for (size_t i = all.size() - 1; i > 0; --i)
        std::swap(all[i], all[static_cast<size_t>(random->below(static_cast<int>(i + 1)))]);
    return all;
}

// The operating systems a document may name; pick chooses one uniformly, by the processor's kind
// and platform.
const char* const kLinux[] = {"Ubuntu 22.04.3 LTS", "Ubuntu 20.04.6 LTS", "Ubuntu 24.04 LTS",
                              "Debian GNU/Linux 12 (bookworm)", "Debian GNU/Linux 11 (bullseye)",
                              "Fedora Linux 39 (Workstation Edition)", "Arch Linux",
                              "Rocky Linux 9.3 (Blue Onyx)", "openSUSE Tumbleweed",
                              "Linux Mint 21.2"};
const char* const kWindows[] = {"Windows 10 Pro 22H2", "Windows 11 Pro 23H2", "Windows 11 Home 22H2",
                                "Windows Server 2022 Standard"};
const char* const kMac[] = {"macOS 13.6 Ventura", "macOS 14.2 Sonoma", "macOS 12.7 Monterey"};
// Indexed 0 to 3 by makeDocument's version figure, so newer results carry later entries of this
// list.
const char* const kVersions[] = {"Zephyrant 2.0.4", "Zephyrant 2.1.9", "Zephyrant 2.1.12",
                                 "Zephyrant 2.1.13"};

// N comes from the array's declared size, so the draw can never index past the list's end.
template <size_t N>
const char* pick(Random* random, const char* const (&list)[N]) {
    return list[random->below(static_cast<int>(N))];
}

// One result's document: the program's layout with this machine's figures.
std::string makeDocument(Random* random, const Processor& cpu, long long age) {
    // Four in ten x86 results claim Windows; ARM results never do, and only ARM names beginning
    // with "Apple" become macOS.
    const bool windows = !cpu.arm && random->below(10) < 4;
    const bool mac = cpu.arm && cpu.name.compare(0, 5, "Apple") == 0;
    const std::string platform = mac ? "macOS ARM (64-bit)"
                                 : windows ? "Windows x86 (64-bit)"
                                 : cpu.arm ? "Linux ARM (64-bit)" : "Linux x86 (64-bit)";
    const std::string os = mac ? pick(random, kMac) : windows ? pick(random, kWindows) : pick(random, kLinux);
    // Newer results run newer versions, mostly.
    const int version = std::min(3, std::max(0, static_cast<int>(3 - age * 4 / kDateSpan + random->below(2) - 1)));
    // A log-normal factor with median 1: one standard deviation moves every score of the result by
    // a factor of about 1.13 either way.
    const double factor = std::exp(0.12 * random->normal());
    // Every score is at least 1. Example: level 1500 and factor 1 give total 1500, integer 1575,
    // floating 1455 and memory 1350.
    auto scaled = [&](double weight) { return std::max(1, static_cast<int>(cpu.level * factor * weight)); };
    const int total = scaled(1.0), integer = scaled(1.05), floating = scaled(0.97), memory = scaled(0.9);
    // One of 4, 8, 16, 32 or 64 GiB; the ivalue written beside it is that count shifted left by
    // 30, in bytes.
    const int memoryGiB = 4 << random->below(5);
    // The format's arguments follow it in order: each section's percent is its score / 100, and
    // each multi-threaded rate is the single-threaded one times the thread count and 0.8 (integer)
    // or 0.85 (floating point).
    char text[4096];
    std::snprintf(text, sizeof text,
        "<zephyrant version=\"%s\" checksum=\"\">\n<score>%d</score>\n<elapsed>%.1f</elapsed>\n"
        "<metrics>\n"
        "<metric id=\"1\" name=\"Platform\" value=\"%s\" ivalue=\"0\" />\n"
        "<metric id=\"3\" name=\"Operating System\" value=\"%s\" ivalue=\"0\" />\n"
        "<metric id=\"6\" name=\"Processor\" value=\"%s\" ivalue=\"0\" />\n"
        "<metric id=\"8\" name=\"Logical Processors\" value=\"%d\" ivalue=\"%d\" />\n"
        "<metric id=\"16\" name=\"Memory\" value=\"%d.0 GiB\" ivalue=\"%llu\" />\n"
        "</metrics>\n<sections>\n"
        "<section name=\"Integer\" id=\"1\" percent=\"%d\">\n<score>%d</score>\n<benchmarks>\n"
        "<benchmark name=\"Blowfish\" id=\"101\" units=\"2\">\n<results>\n"
        "<result threads=\"1\" simd=\"0\" result=\"%.1f\" comment=\"%.1f MB/sec\" score=\"%d\" percent=\"%d\" />\n"
        "<result threads=\"%d\" simd=\"0\" result=\"%.1f\" comment=\"%.1f MB/sec\" score=\"%d\" percent=\"%d\" />\n"
        "</results>\n</benchmark>\n"
        "<benchmark name=\"Text Compress\" id=\"102\" units=\"2\">\n<results>\n"
        "<result threads=\"%d\" simd=\"0\" result=\"%.1f\" comment=\"%.1f MB/sec\" score=\"%d\" percent=\"%d\" />\n"
        "</results>\n</benchmark>\n</benchmarks>\n</section>\n"
        "<section name=\"Floating Point\" id=\"2\" percent=\"%d\">\n<score>%d</score>\n<benchmarks>\n"
        "<benchmark name=\"Mandelbrot\" id=\"201\" units=\"1\">\n<results>\n"
        "<result threads=\"1\" simd=\"1\" result=\"%.1f\" comment=\"%.2f Gflop/s\" score=\"%d\" percent=\"%d\" />\n"
        "<result threads=\"%d\" simd=\"1\" result=\"%.1f\" comment=\"%.2f Gflop/s\" score=\"%d\" percent=\"%d\" />\n"
        "</results>\n</benchmark>\n</benchmarks>\n</section>\n"
        "<section name=\"Memory\" id=\"3\" percent=\"%d\">\n<score>%d</score>\n<benchmarks>\n"
        "<benchmark name=\"Read Sequential\" id=\"302\" units=\"2\">\n<results>\n"
        "<result threads=\"1\" simd=\"0\" result=\"%.1f\" comment=\"%.2f GB/sec\" score=\"%d\" percent=\"%d\" />\n"
        "</results>\n</benchmark>\n</benchmarks>\n</section>\n"
        "</sections>\n</zephyrant>\n",
        kVersions[version], total, 55.0 + 15.0 * random->unit(), platform.c_str(), os.c_str(),
        zephyrant::testkit::escapeXml(cpu.name).c_str(), cpu.threads, cpu.threads, memoryGiB,
        static_cast<unsigned long long>(memoryGiB) << 30,
        integer / 100, integer,
        integer * 48000.0, integer * 0.0458, integer, integer / 100,
        cpu.threads, integer * 48000.0 * cpu.threads * 0.8, integer * 0.0458 * cpu.threads * 0.8,
        integer, integer / 100,
        cpu.threads, integer * 9000.0 * cpu.threads, integer * 0.0086 * cpu.threads, integer, integer / 100,
        floating / 100, floating,
        floating * 2.1e6, floating * 0.0021, floating, floating / 100,
        cpu.threads, floating * 2.1e6 * cpu.threads * 0.85, floating * 0.0021 * cpu.threads * 0.85,
        floating, floating / 100,
        memory / 100, memory, memory * 1.2e7, memory * 0.0112, memory, memory / 100);
    // makeResults treats an empty return as a document it cannot load and stops.
    return zephyrant::testkit::signDocument(text);
}

// Rows for one table, gathered until the loader sends them.
struct Table {
    // width is the number of columns named in `columns`; every row added must carry exactly that
    // many values, or the flat list shifts into the wrong columns.
    Table(std::string name, std::string columns, int width)
        : name(std::move(name)), columns(std::move(columns)), width(width) {}
    // Rows are flattened into pending, so row k occupies values k × width through k × width +
    // width - 1.
    void add(std::vector<SqlValue> row) {
        for (SqlValue& value : row) pending.push_back(std::move(value));
    }
    const std::string name, columns;
    const int width;
    std::vector<SqlValue> pending;  // width values a row
};

// Where the rows go. Rows are complete and consistent, so a loader may take them in bulk.
class Loader {
public:
    virtual ~Loader() = default;
    // Runs SQL that returns no rows; false when the engine reports an error, whose text error()
    // then gives.
    virtual bool script(const std::string& sql) = 0;
    // Every row of a query without parameters, as text cells.
    virtual bool query(const std::string& sql, SqlRows* rows) = 0;
    // Sends the table's pending rows and empties it.
    virtual bool send(Table* table) = 0;
    virtual std::string error() = 0;
};

// Through the store's own session: multi-row INSERTs of kRowsPerStatement rows (SQLite).
class InsertLoader : public Loader {
public:
    // The session is taken over and lives as long as the loader.
    explicit InsertLoader(std::unique_ptr<SqlSession> session) : session(std::move(session)) {}
    bool script(const std::string& sql) override { return session->script(sql); }
    bool query(const std::string& sql, SqlRows* rows) override {
        // A deque never moves its stored strings when it grows, so the c_str() handed to the
        // session stays valid for the loader's lifetime.
        statements.push_back(sql);  // the session may keep the text prepared
        return session->run(statements.back().c_str(), {}, rows);
    }
    // Full groups of kRowsPerStatement rows go out as one multi-row INSERT each, and the rest one
    // row at a time: 450 pending rows make two 200-row statements and then 50 single-row runs.
    bool send(Table* table) override {
        const size_t width = static_cast<size_t>(table->width);
        const size_t batch = width * kRowsPerStatement;
        // A reference into statementFor; map nodes never move, so it stays valid while statement()
        // adds the single-row entry below.
        const std::string& multiple = statement(*table, kRowsPerStatement);
        size_t sent = 0;
        std::vector<SqlValue> rows;
        for (; table->pending.size() - sent >= batch; sent += batch) {
            rows.assign(table->pending.begin() + sent, table->pending.begin() + sent + batch);
            if (!session->run(multiple.c_str(), rows, nullptr)) return false;
        }
        // The leftover rows, fewer than kRowsPerStatement, each as its own parameter list for the
        // one-row statement.
        std::vector<std::vector<SqlValue>> each;
        for (; sent < table->pending.size(); sent += width)
            each.emplace_back(table->pending.begin() + sent, table->pending.begin() + sent + width);
        table->pending.clear();
        return session->runEach(statement(*table, 1).c_str(), each);
    }
    std::string error() override { return session->error(); }

private:
    // Builds and caches the INSERT per table and row count, so each shape is written once; for
    // result_documents and two rows it reads "INSERT INTO result_documents (result_id, document)
    // VALUES (?,?),(?,?)".
    const std::string& statement(const Table& table, int rows) {
        std::string& sql = statementFor[table.name + "/" + std::to_string(rows)];
        // A built statement is never empty, so an empty entry means the map has just created it.
        if (!sql.empty()) return sql;
        std::string row = "(";
        for (int c = 0; c < table.width; ++c) row += c ? ",?" : "?";
        row += ")";
        sql = "INSERT INTO " + table.name + " (" + table.columns + ") VALUES " + row;
        for (int r = 1; r < rows; ++r) sql += "," + row;
        return sql;
    }
    std::unique_ptr<SqlSession> session;
    std::map<std::string, std::string> statementFor;
    std::deque<std::string> statements;
};

// COPY's text format: one line a row, tabs between columns, \N for NULL, bytea as \\x and hex.
void appendCopyValue(const SqlValue& value, std::string* line) {
    // Lowercase hex digits, indexed by one nibble of a blob byte.
    static const char kHex[] = "0123456789abcdef";
    switch (value.kind) {
    // COPY's text format reads \N as NULL, so real() turns a NaN into this rather than a number.
    case SqlValue::kNull: *line += "\\N"; break;
    case SqlValue::kInteger: *line += std::to_string(value.integer); break;
    case SqlValue::kReal: {
        char text[32];
        // Seventeen significant digits let a double be read back as exactly the same value.
        std::snprintf(text, sizeof text, "%.17g", value.real);
        *line += text;
        break;
    }
    // Backslash, newline, carriage return and tab would otherwise end or split the field, so each
    // is written as its escape.
    case SqlValue::kText:
        for (char c : value.text) {
            switch (c) {
            case '\\': *line += "\\\\"; break;
            case '\n': *line += "\\n"; break;
            case '\r': *line += "\\r"; break;
            case '\t': *line += "\\t"; break;
            default: *line += c;
            }
        }
        break;
    // COPY first turns the doubled backslash into one, leaving bytea's \x hex form: bytes 0x0a
    // 0xff become \\x0aff here.
    case SqlValue::kBlob:
        *line += "\\\\x";
        for (unsigned char c : value.text) {
            *line += kHex[c >> 4];
            *line += kHex[c & 15];
        }
        break;
    }
}

// Straight through libpq with COPY (PostgreSQL): many times faster than any INSERT.
class CopyLoader : public Loader {
public:
    // The loader owns the connection and closes it with PQfinish when destroyed.
    explicit CopyLoader(PGconn* connection) : connection(connection) {}
    ~CopyLoader() override { PQfinish(connection); }
    bool script(const std::string& sql) override { return finished(PQexec(connection, sql.c_str()), nullptr); }
    bool query(const std::string& sql, SqlRows* rows) override {
        return finished(PQexec(connection, sql.c_str()), rows);
    }
    bool send(Table* table) override {
        // Nothing pending sends nothing and counts as success, without opening a COPY.
        if (table->pending.empty()) return true;
        const std::string copy = "COPY " + table->name + " (" + table->columns + ") FROM STDIN";
        PGresult* started = PQexec(connection, copy.c_str());
        // Only PGRES_COPY_IN means the server waits for data; anything else ends the send before
        // any row is written.
        const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
        PQclear(started);
        if (!copying) return false;
        std::string text;
        for (size_t at = 0; at < table->pending.size(); ++at) {
            appendCopyValue(table->pending[at], &text);
            // A tab after each value except a row's last, which gets a newline: with width 6,
            // values 0 to 4 end in tabs and value 5 ends the row.
            text += (at + 1) % static_cast<size_t>(table->width) ? '\t' : '\n';
        }
        table->pending.clear();
        // The whole table goes in one PQputCopyData call, whose length must fit in an int.
        const bool put = PQputCopyData(connection, text.data(), static_cast<int>(text.size())) == 1;
        // Passing an error message when the data did not go in makes the server abort the COPY
        // instead of keeping part of it.
        if (PQputCopyEnd(connection, put ? nullptr : "the seed stopped") != 1) return false;
        // The COPY's own outcome comes from PQgetResult; the send succeeds only if the data went
        // in and the server accepted it.
        return finished(PQgetResult(connection), nullptr) && put;
    }
    std::string error() override { return PQerrorMessage(connection); }

private:
    // Reads a command's outcome (and any rows), and drains what follows it.
    bool finished(PGresult* result, SqlRows* rows) {
        // Commands succeed with COMMAND_OK and queries with TUPLES_OK; any other status, including
        // a null result, is failure.
        const ExecStatusType status = PQresultStatus(result);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        // Rows are read only on success and only when the caller asked for them, each cell as text
        // with its NULL flag kept apart.
        for (int r = 0; ok && rows && r < PQntuples(result); ++r) {
            SqlRow row;
            for (int c = 0; c < PQnfields(result); ++c) {
                row.cells.emplace_back(PQgetvalue(result, r, c));
                row.nulls.push_back(PQgetisnull(result, r, c) != 0);
            }
            rows->push_back(std::move(row));
        }
        // libpq takes no new command until PQgetResult has returned null, so every later result is
        // read and freed here.
        PQclear(result);
        while (PGresult* more = PQgetResult(connection)) PQclear(more);
        return ok;
    }
    PGconn* connection;
};

// A NaN becomes NULL, so a figure the summary could not read loads as NULL.
SqlValue real(double value) { return std::isnan(value) ? SqlValue::null() : SqlValue::of(value); }

// The value of the first metric with this id, or an empty string when the document has none.
std::string metric(const zephyrant::DocumentSummary& summary, int id) {
    for (const auto& m : summary.metrics)
        if (m.id == id) return m.value;
    return std::string();
}

// One batch of rows for every table; each Table's width matches its column list, 11 for results
// and 10 for benchmark_results.
struct Loads {
    Table results{"results", "id, claim_key, version, checksum, score, elapsed, processor,"
                  " platform, os, created, profile_id", 11};
    Table documents{"result_documents", "result_id, document", 2};
    Table metrics{"result_metrics", "result_id, position, metric_id, name, value, ivalue", 6};
    Table sections{"result_sections", "result_id, position, section_id, name, score, percent", 6};
    Table benchmarks{"result_benchmarks", "result_id, section_position, position, benchmark_id,"
                     " name, units", 6};
    Table runs{"benchmark_results", "result_id, section_position, benchmark_position, position,"
               " threads, simd, rate, comment, score, percent", 10};
    // Parents before children: a row's result is always in before the row itself.
    bool send(Loader& to) {
        // && stops at the first failing table, so no child rows are sent after their parents
        // failed.
        return to.send(&results) && to.send(&documents) && to.send(&metrics) &&
               to.send(&sections) && to.send(&benchmarks) && to.send(&runs);
    }
};

// Batches of rows from the thread that makes them to the one that sends them, one waiting at
// most, so that making the next batch overlaps sending this one.
class Handover {
public:
    // False once the taker has given up.
    bool put(std::unique_ptr<Loads> batch) {
        // A single slot: put waits while a batch is still waiting, and stop releases it.
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return !ready || stopped; });
        // After stop the batch is dropped, and the false return makes makeResults give up.
        if (stopped) return false;
        // notify_all wakes a waiting take, which may be blocked in the same wait.
        ready = std::move(batch);
        changed.notify_all();
        return true;
    }
    // Null once the maker has finished (or given up) and nothing waits.
    std::unique_ptr<Loads> take() {
        // Waits for a batch or the maker's finish; a batch left in the slot is still returned
        // after finish, so nothing made is lost.
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return ready || finished; });
        // Null only when finished and the slot is empty, which ends seed's receiving loop.
        std::unique_ptr<Loads> batch = std::move(ready);
        // Emptying the slot lets a waiting put go on with the next batch.
        changed.notify_all();
        return batch;
    }
    // Called by the maker after makeResults returns, whether it succeeded or not, so take can
    // never wait forever.
    void finish() {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        changed.notify_all();
    }
    // Called by the sender after a failed send; put returns false from then on.
    void stop() {
        std::lock_guard<std::mutex> lock(mutex);
        stopped = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::unique_ptr<Loads> ready;
    bool finished = false, stopped = false;
};

// The content rows of one result, as the server's own upload writes them.
void addContent(Loads* loads, int id, const zephyrant::DocumentSummary& summary) {
    // Positions are the zero-based order within the document, and with the result id they key each
    // row.
    for (size_t m = 0; m < summary.metrics.size(); ++m) {
        const auto& metric = summary.metrics[m];
        loads->metrics.add({SqlValue::of(id), SqlValue::of(static_cast<int>(m)), SqlValue::of(metric.id),
                                    SqlValue::of(metric.name), SqlValue::of(metric.value),
                                    SqlValue::of(static_cast<long long>(metric.ivalue))});
    }
    for (size_t p = 0; p < summary.sections.size(); ++p) {
        const auto& section = summary.sections[p];
        // The section's position is repeated in its benchmark and run rows, and the benchmark's
        // position in its runs, tying children to parents without generated ids.
        const SqlValue sp = SqlValue::of(static_cast<int>(p));
        loads->sections.add({SqlValue::of(id), sp, SqlValue::of(section.id), SqlValue::of(section.name),
                                     SqlValue::of(section.score), SqlValue::of(section.percent)});
        for (size_t b = 0; b < section.benchmarks.size(); ++b) {
            const auto& benchmark = section.benchmarks[b];
            const SqlValue bp = SqlValue::of(static_cast<int>(b));
            loads->benchmarks.add({SqlValue::of(id), sp, bp, SqlValue::of(benchmark.id),
                                           SqlValue::of(benchmark.name), SqlValue::of(benchmark.units)});
            for (size_t r = 0; r < benchmark.results.size(); ++r) {
                const auto& run = benchmark.results[r];
                loads->runs.add({SqlValue::of(id), sp, bp, SqlValue::of(static_cast<int>(r)),
                                         SqlValue::of(run.threads), SqlValue::of(run.simd ? 1 : 0),
                                         real(run.rate), SqlValue::of(run.comment), SqlValue::of(run.score),
                                         SqlValue::of(run.percent)});
            }
        }
    }
}

// Popular processors are far more common than rare ones (a power law over the list).
const Processor& popularProcessor(Random* random, const std::vector<Processor>& all) {
    // u lies in [0, 1), so the index stays below the list's size.
    const double u = random->unit();
    // Raising u to the power 2.2 crowds draws toward the front: with 300 processors u = 0.5 gives
    // index 65, and about 35% of all draws fall in the first tenth.
    return all[static_cast<size_t>(std::pow(u, 2.2) * static_cast<double>(all.size()))];
}

// Rows for 2000 results make one handover; the last batch takes whatever is left.
const int kResultsPerBatch = 2000;

// Makes the results in order and hands them over in batches; false on a document the server
// would not read (with *error set) or when the taker gave up.
bool makeResults(int count, Handover* out, std::string* error) {
    // A fresh Random in its first state: the same count yields the same results.
    Random random;
    const std::vector<Processor> cpus = processors(&random);
    auto loads = std::make_unique<Loads>();
    for (int id = 1; id <= count; ++id) {
        const Processor& cpu = popularProcessor(&random, cpus);
        // Times climb with id across the whole span, plus up to 3599 s; with 1,000,000 results, id
        // 500001 lands half the span after kFirstDate.
        const long long created = kFirstDate + kDateSpan * (id - 1) / count + random.below(3600);
        const std::string document = makeDocument(&random, cpu, kFirstDate + kDateSpan - created);
        zephyrant::DocumentSummary summary;
        // The summary is the server's own reading of the document, so the row columns below are
        // what an upload would store.
        if (document.empty() || !zephyrant::summarizeDocument(document, &summary, error)) return false;
        // One result in twenty belongs to a profile; a profile's results cluster on few machines.
        const SqlValue profile = random.below(20) == 0 ? SqlValue::of(1 + random.below(kProfiles))
                                                       : SqlValue::null();
        // Columns in the order of Loads::results: a random 31-bit claim key, the summary's
        // figures, then processor, platform and OS from metrics 6, 1 and 3.
        loads->results.add({SqlValue::of(id), SqlValue::of(static_cast<int>(random.next() & 0x7fffffff)),
                            SqlValue::of(summary.version), SqlValue::of(summary.checksum),
                            SqlValue::of(summary.score), real(summary.elapsed),
                            SqlValue::of(metric(summary, 6)), SqlValue::of(metric(summary, 1)),
                            SqlValue::of(metric(summary, 3)), SqlValue::of(created), profile});
        loads->documents.add({SqlValue::of(id), SqlValue::blob(document)});
        addContent(loads.get(), id, summary);
        // With 4500 results the batches hold 2000, 2000 and 500.
        if (id % kResultsPerBatch == 0 || id == count) {
            if (!out->put(std::move(loads))) return false;
            loads = std::make_unique<Loads>();
        }
        // Progress goes to stderr, leaving stdout for the final line.
        if (id % 100000 == 0) std::fprintf(stderr, "bench_result_seed: %d results\n", id);
    }
    return true;
}

bool seed(Loader& to, int count, std::string* error) {
    // Profiles go first and in full, since claimed results refer to ids 1 to kProfiles.
    Table profiles{"profiles", "id, name, password_hash, created", 4};
    for (int p = 1; p <= kProfiles; ++p)  // a hash no password matches: seeded profiles never log in
        profiles.add({SqlValue::of(p), SqlValue::of("lab-" + std::to_string(p)),
                      SqlValue::of(std::string("seeded")), SqlValue::of(kFirstDate)});
    if (!to.send(&profiles)) return false;
    Handover handover;
    bool made = false;
    std::string makeError;
    // made and makeError are written only by this thread and read after join, which orders those
    // accesses.
    std::thread maker([&] {
        made = makeResults(count, &handover, &makeError);
        handover.finish();
    });
    bool sent = true;
    // After a failed send the loop keeps taking and dropping batches until the maker finishes, so
    // no batch stays in the slot.
    while (std::unique_ptr<Loads> batch = handover.take()) {
        if (sent && !batch->send(to)) {
            sent = false;
            handover.stop();
        }
    }
    // Join before reading made; the maker is sure to end, since stop makes its next put fail.
    maker.join();
    // A send failure leaves *error alone; main then reports the loader's own error text.
    if (!made && sent) *error = makeError;
    return made && sent;
}

// The secondary indexes of the loaded tables (name and definition): a B-tree built once over
// sorted keys costs far less than a million random insertions into it. Keys of constraints
// stay, as the rows arrive in their order.
const char kSqliteIndexes[] =
    "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"
    " AND tbl_name IN ('results', 'result_documents', 'result_metrics', 'result_sections',"
    " 'result_benchmarks', 'benchmark_results')";
// Excludes indexes named for constraints, such as primary keys, which stay and are filled as rows
// arrive.
const char kPostgresqlIndexes[] =
    "SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = current_schema()"
    " AND tablename IN ('results', 'result_documents', 'result_metrics', 'result_sections',"
    " 'result_benchmarks', 'benchmark_results')"
    " AND indexname NOT IN (SELECT conname FROM pg_constraint)";

// Records each index's name and definition in *dropped before dropping any, so buildIndexes can
// remake them after the load.
bool dropIndexes(Loader& to, bool postgresql, SqlRows* dropped) {
    if (!to.query(postgresql ? kPostgresqlIndexes : kSqliteIndexes, dropped)) return false;
    // Inside main's transaction, so a failure later rolls the drops back with the rest.
    for (const SqlRow& index : *dropped)
        if (!to.script("DROP INDEX " + index.text(0))) return false;
    return true;
}

// Runs each recorded definition (column 1) as it was, in the order the query returned them.
bool buildIndexes(Loader& to, const SqlRows& dropped) {
    for (const SqlRow& index : dropped)
        if (!to.script(index.text(1))) return false;
    return true;
}

// The counts the server keeps beside the results, from the loaded rows, as its upgrade makes them.
bool fillCounts(Loader& to) { return to.script(zephyrant::listingCountsFromResults()); }

std::unique_ptr<Loader> openLoader(const std::string& location, bool postgresql, std::string* error) {
    if (postgresql) {
        PGconn* connection = PQconnectdb(location.c_str());
        // Made before the status check so its destructor closes the connection when connecting
        // failed too.
        auto loader = std::make_unique<CopyLoader>(connection);
        if (PQstatus(connection) != CONNECTION_OK) {
            *error = loader->error();
            return nullptr;
        }
        // Every row is made consistent here, so the per-row foreign-key checks are left out
        // (superusers only); the indexes are built with room to sort.
        loader->script("SET session_replication_role = replica");
        loader->script("SET maintenance_work_mem = '256MB'");
        return loader;
    }
    // One hour for any one statement, so long inserts and index builds are not cut off.
    zephyrant::StoreDeadlines patient;
    patient.statementMs = 3600 * 1000;
    std::unique_ptr<SqlSession> session = zephyrant::openSqliteSession(location, patient, error);
    if (!session) return nullptr;
    // A large page cache for the index builds; the foreign keys hold by construction.
    session->script("PRAGMA foreign_keys = OFF; PRAGMA cache_size = -262144");
    // The session moves into the loader, which keeps it for the load.
    return std::make_unique<InsertLoader>(std::move(session));
}

}  // namespace

int main(int argc, char** argv) {
    // Usage errors exit with 2; failures during the load exit with 1.
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: bench_result_seed DATABASE [COUNT]\n");
        return 2;
    }
    const std::string location = argv[1];
    const int count = argc == 3 ? std::atoi(argv[2]) : 1000000;
    // atoi gives 0 for a count that is not a number, so that too exits with 2.
    if (count < 1) return 2;
    zephyrant::initDocumentReader();
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    // The server's own opening makes the schema; the load then goes straight into its tables.
    if (!zephyrant::openResultStore(location, &error)) {
        std::fprintf(stderr, "bench_result_seed: %s\n", error.c_str());
        return 1;
    }
    const bool postgresql = location.rfind("postgres", 0) == 0;
    std::unique_ptr<Loader> loader = openLoader(location, postgresql, &error);
    SqlRows indexes;
    // One transaction from BEGIN to COMMIT holds the drops, the load, the rebuilt indexes, the
    // counts and the sequences; ANALYZE comes after COMMIT, since PostgreSQL runs VACUUM outside a
    // transaction only.
    if (!loader || !loader->script("BEGIN") || !dropIndexes(*loader, postgresql, &indexes) ||
        !seed(*loader, count, &error) || !buildIndexes(*loader, indexes) || !fillCounts(*loader) ||
        // Ids were given by hand: numbering goes on after them, as the server's would.
        (postgresql && !loader->script(
             "SELECT setval(pg_get_serial_sequence('results', 'id'), MAX(id)) FROM results;"
             "SELECT setval(pg_get_serial_sequence('profiles', 'id'), MAX(id)) FROM profiles")) ||
        !loader->script("COMMIT") ||
        // Statistics for the planner; PostgreSQL's visibility map too, or index-only reads would
        // visit the table until autovacuum comes by (and its pass would run into the figures).
        !loader->script(postgresql ? "VACUUM ANALYZE" : "ANALYZE")) {
        // Shows both the seed's own error and the loader's, since a failure may set either.
        std::fprintf(stderr, "bench_result_seed: %s %s\n", error.c_str(),
                     loader ? loader->error().c_str() : "");
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("seeded %d results into %s in %.1f s\n", count, postgresql ? "PostgreSQL" : "SQLite",
                seconds);
    return 0;
}
