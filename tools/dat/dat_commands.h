// The tool's commands. Each takes the arguments after its own name and
// returns the process's exit status: 0 on success, 1 when something failed,
// 2 for a usage error.
#pragma once

#include <string>
#include <vector>

using Arguments = std::vector<std::string>;

int run_list(const Arguments& args);
int run_extract(const Arguments& args);
int run_create(const Arguments& args);
int run_check(const Arguments& args);
int run_export(const Arguments& args);
int run_sheet(const Arguments& args);
int run_replace(const Arguments& args);
int run_entries(const Arguments& args);

// The usage text, on stdout for --help or on stderr after a usage error.
void print_usage(bool to_stderr);

// Reports a usage error for `command` and returns 2.
int usage_error(const char* command, const char* what);

// True when the arguments ask for help.
bool wants_help(const Arguments& args);
