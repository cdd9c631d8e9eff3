#include "core/data_folder.h"

#include "platform/file_bytes.h"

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

FILE* open_data_file(const std::string& path, uint64_t max_bytes, std::string* error)
{
    return open_regular_file(path, max_bytes, error);
}
