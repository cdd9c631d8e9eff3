#include "core/data_folder.h"

#include "platform/file_bytes.h"
#include <filesystem>
#include <system_error>

#include "platform/program_folder.h"

#ifndef BROVANEL_INSTALLED_DATA_DIR
#define BROVANEL_INSTALLED_DATA_DIR ""
#endif
#ifndef BROVANEL_RELATIVE_DATA_DIR
#define BROVANEL_RELATIVE_DATA_DIR "../share/brovanel"
#endif

namespace {

std::string folder;
std::vector<std::string> searched;
bool from_option = false;

std::string normal(const std::filesystem::path& path)
{
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// Anything named BROVANEL.DAT counts, whatever it is: one that is no
// regular file (a FIFO, a folder, a link that loops) is then reported by
// the data check instead of being passed over for another folder's pack.
bool holds_archive(const std::string& candidate)
{
    std::error_code error;
    auto status = std::filesystem::symlink_status(std::filesystem::path(candidate) / "BROVANEL.DAT", error);
    return std::filesystem::exists(status);
}

}  // namespace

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

std::vector<std::string> default_data_folders()
{
    std::vector<std::string> folders;
    auto add = [&folders](const std::string& candidate) {
        if (candidate.empty())
            return;
        for (const std::string& f : folders) {
            if (f == candidate)
                return;
        }
        folders.push_back(candidate);
    };
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    add(error ? std::string(".") : normal(current));
    std::string program = program_folder();
    if (!program.empty()) {
        // The build writes the default pack to pack/ beside the program.
        add(normal(std::filesystem::path(program) / "pack"));
        // An installed program: bin/brovanel and share/brovanel/ under one
        // prefix, wherever that prefix was moved.
        add(normal(std::filesystem::path(program) / BROVANEL_RELATIVE_DATA_DIR));
    }
    add(BROVANEL_INSTALLED_DATA_DIR[0] ? normal(BROVANEL_INSTALLED_DATA_DIR) : std::string());
    return folders;
}

void choose_data_folder(const std::string& requested)
{
    searched.clear();
    from_option = !requested.empty();
    if (from_option) {
        folder = requested;
        return;
    }
    searched = default_data_folders();
    for (const std::string& candidate : searched) {
        if (holds_archive(candidate)) {
            folder = candidate;
            return;
        }
    }
    folder = searched.empty() ? std::string() : searched.front();
}

const std::vector<std::string>& searched_data_folders()
{
    return searched;
}

bool data_folder_from_option()
{
    return from_option;
}

std::string searched_data_folders_text()
{
    std::string text;
    for (size_t i = 0; i < searched.size(); ++i) {
        if (i > 0)
            text += i + 1 == searched.size() ? " and " : ", ";
        text += searched[i];
    }
    return text;
}
