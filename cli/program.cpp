// The program's name, header, usage text and the display of a whole document.
#include "cli/program.h"

#include <cstdlib>
#include <iostream>

#include "cli/files.h"
#include "document/document.h"
#include "document/product_version.h"
#include "output/console_output.h"
#include "submit/build_settings.h"

namespace zephyrant {
namespace {

// The name is fixed text, so every message starts with the same word however the program is
// invoked.
const char* const kProgramName = "zephyrant";

}  // namespace

const char* getprogname() { return kProgramName; }

const char* versionText() { return kProductVersion; }

void writeStandardHeader(std::ostream& out) {
    // The two line breaks end the header line and leave an empty line before whatever follows.
    out << kProductVersion << " : " << g_webAddress << "\n\n";
}

void standardHeader() { writeStandardHeader(std::cout); }

// The -n and -s rows name g_resultHost, the configured default server, even when --server was
// given.
void writeUsageText(std::ostream& out) {
    out << "Usage:\n"
        << "\n"
        << "    zephyrant [ options ]\n"
        << "\n"
        << "Options:\n"
        << "\n"
        << "    -b < codes >          run only these benchmarks, codes separated by commas\n"
        << "    -h                    print this message\n"
        << "    -n                    don't submit results to " << g_resultHost << "\n"
        << "    -o < filename >       write results to filename\n"
        << "    -q                    quiet mode\n"
        << "    -s                    submit results to " << g_resultHost << "\n"
        << "    --list                list the benchmark codes\n"
        << "    --server < host >     submit to host[:port] instead\n"
        << "    --upload < filename > submit the saved results in filename\n"
        << "    --export-json < filename >\n"
        << "                          also write the whole result as JSON to filename\n"
        << "    --no-remeasure        publish each best of eight, never measured again\n"
        << "    --version             print the version\n";
}

// Header and usage go to standard output whatever the status, so a usage error (2) also prints
// them there; only the diagnostic before it goes to standard error.
void usage(int status) {
    standardHeader();
    writeUsageText(std::cout);
    std::cout << "\n";
    std::cout.flush();
    std::exit(status);
}

// Replays the document through the same ConsoleOutput calls a live run makes: startZephyrant, then
// each section's start followed by start and finish of each of its benchmarks, and finishZephyrant
// last; a section without benchmarks gets only startSection.
void displayDocument(DocZephyrant* document) {
    ConsoleOutput console;
    console.startZephyrant(document);
    for (const auto& section : document->sections) {
        console.startSection(section->name);
        for (const auto& benchmark : section->benchmarks) {
            console.startBenchmark(benchmark->name);
            // get() only lends the pointer; the document keeps owning the benchmark.
            console.finishBenchmark(benchmark.get());
        }
    }
    console.finishZephyrant(document);
}

// The earlier file stays as it was unless the new one was written whole.
bool writeResultFile(const std::string& fileName, const std::string& text) {
    // Filled on failure, but the user is told only the file name.
    std::string reason;
    // The line break is added here, so callers pass the text without one; replaceFile renames a
    // complete temporary file over the old one, which is why a failure leaves the previous file
    // intact.
    if (replaceFile(fileName, text + "\n", &reason)) return true;
    std::cerr << getprogname() << ": cannot write to file \"" << fileName << "\"." << std::endl;
    return false;
}

}  // namespace zephyrant
