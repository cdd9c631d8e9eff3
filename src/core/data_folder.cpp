#include "core/data_folder.h"

namespace {
std::string folder;
}

void set_data_folder(const std::string& new_folder)
{
    folder = new_folder;
}

const std::string& data_folder()
{
    return folder;
}

std::string data_file_path(const char* name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}
