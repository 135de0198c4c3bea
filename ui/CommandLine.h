#pragma once

// The options both programs take, as users of command-line tools expect: --help and
// --version print to standard output and end the program before any window or display is
// needed; any other word beginning with "-" is refused on standard error; "--" ends the
// options, so that what follows it is never one.

#include <QByteArrayList>

struct CommandLineHelp
{
    const char *program; // the name messages begin with, "zarimbo"
    const char *text;    // what --help prints, ending in a line break
};

// Reads the options of argv. Returns -1 when the program is to go on, with the arguments
// that are no options in operands (when given); otherwise the status to exit with, having
// printed the help, the version or the fault.
int readCommandLine(int argc, char *argv[], const CommandLineHelp &help,
                    QByteArrayList *operands = nullptr);
