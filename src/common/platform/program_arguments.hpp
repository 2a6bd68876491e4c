#pragma once
// The command-line arguments as UTF-8, the encoding every path of the program is in, and
// a console that shows the UTF-8 messages and help as such.
#include <string>
#include <vector>

namespace tolvane::platform {

// The arguments after the program name. On Windows they are taken from the wide command
// line, since argv holds them in the ANSI code page, which loses characters outside it.
std::vector<std::string> program_arguments(int argc, char** argv);

// Sets the console to UTF-8 output where it needs telling (Windows); elsewhere nothing.
void use_utf8_console();

}  // namespace tolvane::platform
