// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

// Answers --help, --version, a wrong command line and a missing display by
// itself, with an exit code, before any window or platform plugin exists;
// the help and the version need no display. Otherwise (nullopt) the program
// starts as usual.
std::optional<int> AnswerCommandLine(int &argc, char *argv[]);
