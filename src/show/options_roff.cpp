#include "show/options_roff.h"

#include <cctype>

#include "show/options.h"

namespace {

bool word_character(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::string roff_text(const std::string& text)
{
    std::string out;
    if (!text.empty() && (text[0] == '.' || text[0] == '\''))
        out += "\\&";
    // An option (--name, -h) or a lone dash starts where no word goes on
    // before it; its later hyphens are minus signs too.
    bool in_option = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '-' && !in_option && (i == 0 || !word_character(text[i - 1])))
            in_option = true;
        else if (c != '-' && !word_character(c))
            in_option = false;
        if (c == '\\')
            out += "\\e";
        else if (c == '-' && in_option)
            out += "\\-";
        else
            out += c;
    }
    return out;
}

std::string options_roff()
{
    std::string roff;
    for (const OptionHelp& option : option_help()) {
        roff += ".TP\n";
        if (option.value)
            roff += ".BI " + roff_text(option.name) + " \" " + roff_text(option.value) + "\"\n";
        else
            roff += ".B " + roff_text(option.name) + "\n";
        roff += roff_text(option.help) + "\n";
    }
    return roff;
}
