// The man page's OPTIONS entries, made from the option table, so that the
// man page and --help cannot disagree.
#pragma once

#include <string>

// Text for roff: a backslash as \e, every minus of an option or a lone dash
// as \-, a hyphen inside a word kept, and \& before a leading . or '.
std::string roff_text(const std::string& text);

// One .TP entry per option of the table, in the order of --help:
// ".B --flag" or ".BI --option \" VALUE\"", then its help.
std::string options_roff();
