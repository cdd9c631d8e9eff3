#include "module_check.h"

#include "show/data_check.h"

bool check_module_for_the_show(const std::string& module_path, const std::string& archive_path,
                               const std::string& module_name, std::string* error)
{
    if (check_module_file(module_path, archive_path, error))
        return true;
    // The file checked is a temporary beside the pack: name what was given.
    if (error->rfind(module_path, 0) == 0)
        *error = module_name + error->substr(module_path.size());
    return false;
}
