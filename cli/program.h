// The program's name, header, usage text and the display of a whole document.
#pragma once

#include <ostream>
#include <string>

namespace zephyrant {

class DocZephyrant;

// "zephyrant": the first word of every message for the user.
const char* getprogname();

// "Zephyrant 2.1.13": the program's name and version, as the header and --version show it.
const char* versionText();

// "Zephyrant 2.1.13 : <web address>", a line break and an empty line, on standard output.
void standardHeader();
void writeStandardHeader(std::ostream& out);
// The usage rows, each ending with a line break.
void writeUsageText(std::ostream& out);
// Header, usage text and one more line break; ends the process with `status`.
[[noreturn]] void usage(int status);

// Shows a complete document as the full console report; the document stays the caller's.
void displayDocument(DocZephyrant* document);

// Writes `text` and a line break to the file, replacing it only once the new text is complete;
// on failure tells the user on standard error and the earlier file is left as it was.
bool writeResultFile(const std::string& fileName, const std::string& text);


}  // namespace zephyrant
