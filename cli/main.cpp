// Program entry: options, the choice of mode, the upload dialogue and the output file.
#include <getopt.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "cli/benchmark_list.h"
#include "cli/files.h"
#include "cli/interrupt.h"
#include "cli/option_values.h"
#include "cli/program.h"
#include "document/document.h"
#include "driver/zephyrant_driver.h"
#include "framework/out_of_memory.h"
#include "output/console_output.h"
#include "output/interference_warning.h"
#include "output/json_export.h"
#include "output/quiet_output.h"
#include "submit/build_settings.h"
#include "submit/upload.h"

namespace zephyrant {
namespace {

// Exit status of a run in which a workload's check found a wrong output.
const int kWrongResultsStatus = 3;

struct Options {
    std::vector<int> benchmarks;  // -b: codes in run order; empty without -b
    bool list = false;
    std::string server = g_resultHost;
    bool uploadSaved = false;
    std::string uploadFile;
    bool loop = false;
    bool load = false;
    std::string loadFile;
    std::string outputFile;
    bool writeOutputFile = false;
    bool noSubmit = false;
    bool submit = false;
    bool quiet = false;
    bool stress = false;
    bool remeasure = true;
    std::string jsonFile;  // --export-json; empty: none
};

[[noreturn]] void submitConflict() {
    std::cerr << getprogname() << ": -n conflicts with -s." << std::endl;
    usage(-1);
}

// The long options; the short ones keep their getopt letters and texts.
enum LongOnly {
    kVersionOption = 256,
    kListOption,
    kServerOption,
    kUploadOption,
    kNoRemeasureOption,
    kExportJsonOption
};
const struct option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersionOption},
    {"list", no_argument, nullptr, kListOption},
    {"server", required_argument, nullptr, kServerOption},
    {"upload", required_argument, nullptr, kUploadOption},
    {"no-remeasure", no_argument, nullptr, kNoRemeasureOption},
    {"export-json", required_argument, nullptr, kExportJsonOption},
    {nullptr, 0, nullptr, 0},
};

// A value the option cannot take is a usage error (status 2), told before the usage text.
[[noreturn]] void badValue(const std::string& option, const std::string& value,
                           const std::string& reason) {
    std::cerr << getprogname() << ": " << option << " \"" << value << "\": " << reason << "."
              << std::endl;
    usage(2);
}

std::vector<int> benchmarkCodes(const char* text) {
    std::vector<int> codes;
    std::string error;
    if (!parseBenchmarkCodes(text, &codes, &error)) {
        badValue("-b", text, error + "; -b takes codes separated by commas (see --list)");
    }
    return codes;
}

std::string serverAddress(const char* text) {
    std::string server;
    std::string error;
    if (!parseServerAddress(text, &server, &error)) badValue("--server", text, error);
    return server;
}

[[noreturn]] void printVersion() {
    std::cout << versionText() << std::endl;
    std::exit(0);
}

// getopt answers '?' both for -? itself and for an error. Only an error leaves the offending
// letter in optopt (glibc clears it, other systems store the '?'); an unknown long option also
// leaves 0, so its "--" tells it apart.
bool helpAsked(char** argv) {
    if (optopt == '?') return true;
    return optopt == 0 && std::string(argv[optind - 1]).compare(0, 2, "--") != 0;
}

// Ends the process through usage() for -h, -? or --help (status 0), and after getopt's
// diagnostic for an unknown option or a missing argument (status 2: a usage error is not a run).
// Parsing stops at the first argument that is not an option ("+": no reordering of argv), so
// whatever follows it, options included, is ignored.
Options parseOptions(int argc, char** argv) {
    Options options;
    int option;
    while ((option = getopt_long(argc, argv, "+b:chl:no:qst?", kLongOptions, nullptr)) != -1) {
        switch (option) {
            case 'b': options.benchmarks = benchmarkCodes(optarg); break;
            case 'c': options.loop = true; break;
            case 'l':
                options.loadFile = optarg;
                options.load = true;
                break;
            case 'n':
                if (options.submit) submitConflict();
                options.noSubmit = true;
                break;
            case 'o':
                options.outputFile = optarg;
                options.writeOutputFile = true;
                break;
            case 'q': options.quiet = true; break;
            case 's':
                if (options.noSubmit) submitConflict();
                options.submit = true;
                break;
            case 't': options.stress = true; break;
            case 'h': usage(0);
            case kVersionOption: printVersion();
            case kListOption: options.list = true; break;
            case kServerOption: options.server = serverAddress(optarg); break;
            case kUploadOption:
                options.uploadFile = optarg;
                options.uploadSaved = true;
                break;
            case kNoRemeasureOption: options.remeasure = false; break;
            case kExportJsonOption: options.jsonFile = optarg; break;
            default: usage(helpAsked(argv) ? 0 : 2);
        }
    }
    return options;
}

// Shows a saved document and writes it again to "output.xml"; 1 when that file cannot be
// written. A file that cannot be read or parsed shows as an empty document. A document whose
// checksum does not verify is not signed afresh: it keeps the checksum it came with.
int runLoadMode(const std::string& loadFile) {
    const std::unique_ptr<DocZephyrant> document = std::make_unique<DocZephyrant>();
    std::string text;
    readSavedDocument(loadFile, &text);
    const bool parsed = document->parse_document(text);
    const bool altered = parsed && document->checksum() != document->checksumValue;
    if (altered) {
        std::cerr << getprogname() << ": warning: the checksum of \"" << loadFile
                  << "\" does not match its content; output.xml keeps the checksum it came with."
                  << std::endl;
    }
    displayDocument(document.get());
    const std::string xml = altered ? document->xmlAsRead() : document->xml();
    return writeResultFile("output.xml", xml) ? 0 : 1;
}

// The prompt is answered by one character; only "n" or "N" declines, end of input accepts.
bool askToUpload() {
    std::cout << "Submit results to the Zephyrant Result Browser? [Y/n] " << std::flush;
    const int answer = std::cin.get();
    return answer != 'n' && answer != 'N';
}

// False when the upload failed (the reason is printed).
bool upload(const std::string& xml, const std::string& server) {
    std::cout << "\nSubmitting results; this might take a minute or two." << std::endl;
    int resultId = 0;
    int resultKey = 0;
    std::string message;
    std::string claimUrl;
    if (!sendResultToServer(server, xml, &resultId, &resultKey, &message, &claimUrl)) {
        std::cout << "\nSubmission failed! " << message << std::endl;
        return false;
    }
    std::cout << "\nSubmission succeeded! Visit the following URL and view your results online:\n"
              << "\n"
              << "  " << resultViewUrl(server, resultId) << "\n"
              << "\n"
              << "Visit the following URL and add this result to your profile:\n"
              << "\n"
              << "  " << claimUrl << "\n"
              << "\n"
              << std::flush;
    return true;
}

// Uploads a saved document only when its checksum verifies, so that an edited result never
// leaves the machine; 1 for a file that is no such document and for a failed upload.
int runUploadMode(const std::string& file, const std::string& server) {
    std::string text;
    const std::unique_ptr<DocZephyrant> document = std::make_unique<DocZephyrant>();
    std::string refusal;
    if (!readSavedDocument(file, &text)) {
        refusal = "cannot be read as a saved result document";
    } else if (!document->parse_document(text)) {
        refusal = "is not a saved result document";
    } else if (document->checksum() != document->checksumValue) {
        refusal = "does not match its checksum (it was altered)";
    }
    if (!refusal.empty()) {
        std::cerr << getprogname() << ": \"" << file << "\" " << refusal << "; nothing uploaded."
                  << std::endl;
        return 1;
    }
    return upload(document->xml(), server) ? 0 : 1;
}

// A run with wrong outputs is never uploaded (not even with -s); the file is still written.
// 1 when the output file could not be written.
int runNormal(ZephyrantDriver& driver, const Options& options) {
    const std::unique_ptr<DocZephyrant> document = driver.runBenchmarks(Metrics::kAttached, Instances::kAll);
    std::cout << "\n";
    const std::string xml = document->xml();
    if (driver.wrongResults() > 0) {
        std::cerr << getprogname() << ": this run computed wrong results; they are not submitted."
                  << std::endl;
    } else {
        bool uploadWanted = options.submit;
        if (!options.submit && !options.noSubmit) uploadWanted = askToUpload();
        if (uploadWanted) upload(xml, options.server);
    }
    if (options.writeOutputFile && !writeResultFile(options.outputFile, xml)) return 1;
    return 0;
}

// The endless modes run until the first interrupt, which ends them with their final statistics.
// Should the handler not install, an interrupt ends the process as it would without it.
void runEndlessMode(ZephyrantDriver& driver, bool loop) {
    cancelOnInterrupt(&driver);
    if (loop) {
        driver.runLoopBenchmarks();
    } else {
        driver.runStressBenchmarks();
    }
    restoreDefaultInterrupt();
}

// The -b codes in the order given; a code that is not in the catalogue shows its empty block and
// the others still run. 1 when any code was unknown.
int runBenchmarkList(ZephyrantDriver& driver, const std::vector<int>& codes) {
    int status = 0;
    for (int code : codes) {
        driver.runSingleBenchmark(code);  // the report is all a single benchmark leaves
        if (Catalogue::benchmark_name(static_cast<BenchmarkType>(code)) == "Unknown Benchmark") {
            status = 1;
        }
    }
    return status;
}

// Every driver mode ends with kWrongResultsStatus when a check found a wrong output; otherwise
// 1 for a benchmark code that is not in the catalogue (after its empty block) and for an output
// file that could not be written.
int runDriverMode(OutputFilter* filter, const Options& options) {
    ZephyrantDriver driver(filter);
    driver.setRemeasure(options.remeasure);
    int status = 0;
    if (!options.benchmarks.empty()) {
        status = runBenchmarkList(driver, options.benchmarks);
        return driver.wrongResults() > 0 ? kWrongResultsStatus : status;
    }
    if (options.loop || options.stress) {
        runEndlessMode(driver, options.loop);
    } else {
        status = runNormal(driver, options);
    }
    return driver.wrongResults() > 0 ? kWrongResultsStatus : status;
}

// An output file that cannot be written is found before a run of many minutes, not after it.
bool outputFileWritable(const Options& options) {
    std::string reason;
    if (!options.writeOutputFile || canReplaceFile(options.outputFile, &reason)) return true;
    std::cerr << getprogname() << ": cannot write to file \"" << options.outputFile << "\"."
              << std::endl;
    return false;
}

bool jsonFileWritable(const Options& options) {
    std::string reason;
    if (options.jsonFile.empty() || canReplaceFile(options.jsonFile, &reason)) return true;
    std::cerr << getprogname() << ": cannot write to file \"" << options.jsonFile << "\"."
              << std::endl;
    return false;
}

int runMain(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    // The list is for scripts as much as for people: no header, whatever else was asked.
    if (options.list) {
        writeBenchmarkList(std::cout);
        return 0;
    }
    if (!options.quiet) standardHeader();
    if (options.uploadSaved) return runUploadMode(options.uploadFile, options.server);
    std::unique_ptr<OutputFilter> filter;
    if (options.quiet) {
        filter = std::make_unique<QuietOutput>();
    } else {
        filter =
            std::make_unique<InterferenceWarning>(std::make_unique<ConsoleOutput>(), std::cerr);
    }
    const JsonExport* json = nullptr;  // the outermost filter's, when there is one
    if (!options.jsonFile.empty()) {
        std::unique_ptr<JsonExport> exporter =
            std::make_unique<JsonExport>(std::move(filter), options.jsonFile, versionText());
        json = exporter.get();
        filter = std::move(exporter);
    }
    if (options.load) return runLoadMode(options.loadFile);
    const bool singleOrEndless = !options.benchmarks.empty() || options.loop || options.stress;
    if ((!singleOrEndless && !outputFileWritable(options)) || !jsonFileWritable(options)) return 1;
    int status = runDriverMode(filter.get(), options);
    if (status == 0 && json != nullptr && !json->written()) status = 1;
    return status;
}

}  // namespace
}  // namespace zephyrant

int main(int argc, char** argv) {
    zephyrant::installOutOfMemoryHandler("zephyrant");
    return zephyrant::runMain(argc, argv);
}
