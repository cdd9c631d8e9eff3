// The data check the program runs before its first frame, over the default
// pack: the archive's directory, every entry the show reads decoded and
// measured, the object loaded whole, and the module scanned and loaded.
#include <benchmark/benchmark.h>

#include <string>

#include "core/data_folder.h"
#include "platform/program_folder.h"
#include "show/data_check.h"

namespace {

void ShowDataCheck(benchmark::State& state)
{
    std::string pack = program_folder() + "/pack";
    set_data_folder(pack);
    std::string error;
    if (!check_show_data(true, &error)) {
        state.SkipWithError((error + " (build the pack first)").c_str());
        return;
    }
    for (auto _ : state) {
        bool ok = check_show_data(true, &error);
        benchmark::DoNotOptimize(ok);
    }
    set_data_folder("");
}
BENCHMARK(ShowDataCheck)->Unit(benchmark::kMillisecond);

}  // namespace
