#include "module_check.h"

#include "show/data_check.h"

bool check_module_for_the_show(const std::string& path, std::string* error)
{
    return check_module_file(path, error);
}
