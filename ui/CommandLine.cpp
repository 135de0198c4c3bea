#include "ui/CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Prints text to standard output; a help that could not be written (a full disk, a closed
// pipe) is a failure, as it is for every command-line tool.
int printed(const CommandLineHelp &help, const char *text)
{
    if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0)
        return 0;
    std::fprintf(stderr, "%s: write error: %s\n", help.program, std::strerror(errno));
    return 1;
}

} // namespace

int readCommandLine(int argc, char *argv[], const CommandLineHelp &help, QByteArrayList *operands)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        // "-" alone names a file or folder, as it does for every tool that takes paths.
        if (optionsEnded || !argument.startsWith('-') || argument == "-") {
            if (operands)
                *operands << argument;
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help") {
            return printed(help, help.text);
        } else if (argument == "--version") {
            return printed(help, (QByteArray(help.program) + " " ZARIMBO_VERSION "\n").constData());
        } else {
            std::fprintf(stderr, "%s: unknown option '%s'\nTry '%s --help'.\n", help.program,
                         argv[i], help.program);
            return 2;
        }
    }
    return -1;
}
