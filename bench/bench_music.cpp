// The music's cost: one second of song rendered through the cue renderer
// (5 ms chunks, row tracking) against libopenmpt rendering the same second
// in one read, and the scan of a module's patterns.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "music/cue_renderer.h"
#include "platform/module_player.h"
#include "music/s3m_scan.h"
#include "writers/s3m_writer.h"

namespace {

// Eight busy channels: a note on every channel every two rows and a W
// command on every fourth row, over 8 patterns.
std::vector<uint8_t> busy_module()
{
    S3mSong song;
    song.title = "bench";
    song.channel_count = 8;
    for (int s = 0; s < 2; ++s) {
        S3mSample sample;
        sample.name = "saw";
        sample.sixteen_bit = s == 1;
        for (int i = 0; i < 256; ++i)
            sample.data.push_back(static_cast<int16_t>((i - 128) * (s == 1 ? 200 : 1) / (s == 1 ? 1 : 2)));
        sample.loop = true;
        sample.loop_end = 256;
        song.samples.push_back(sample);
    }
    song.patterns.resize(8);
    for (int p = 0; p < 8; ++p) {
        song.orders.push_back(static_cast<uint8_t>(p));
        for (int r = 0; r < 64; r += 2) {
            for (int c = 0; c < 8; ++c) {
                S3mCell& cell = song.patterns[p].rows[r][c];
                cell.note = static_cast<uint8_t>(0x30 + ((r + c) % 3) * 0x10 + (c * 5 + r) % 12);
                cell.instrument = static_cast<uint8_t>(1 + c % 2);
                cell.volume = 40;
            }
            if (r % 4 == 0) {
                song.patterns[p].rows[r][7].effect = 23;
                song.patterns[p].rows[r][7].info = static_cast<uint8_t>(r);
            }
        }
    }
    std::vector<uint8_t> bytes;
    std::string error;
    encode_s3m(song, &bytes, &error);
    return bytes;
}

// Argument 1: silent, as a headless run that only plays renders it.
void BM_cue_renderer_one_second(benchmark::State& state)
{
    std::vector<uint8_t> bytes = busy_module();
    std::string error;
    CueRenderer* renderer = cue_renderer_open(bytes.data(), bytes.size(), ModuleEnd::loop, &error);
    cue_renderer_set_silent(renderer, state.range(0) != 0);
    std::vector<int16_t> samples(2 * 512);
    for (auto _ : state) {
        // As the audio device pulls it: 512 frames at a time.
        for (int done = 0; done < 48000; done += 512)
            cue_renderer_render(renderer, samples.data(), 512);
        CueEvent event;
        while (cue_renderer_take(renderer, UINT64_MAX, &event))
            benchmark::DoNotOptimize(event);
    }
    state.SetItemsProcessed(state.iterations() * 48000);
    cue_renderer_close(renderer);
}
BENCHMARK(BM_cue_renderer_one_second)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_libopenmpt_one_second_peer(benchmark::State& state)
{
    std::vector<uint8_t> bytes = busy_module();
    std::string error;
    ModulePlayer* player = module_player_open(bytes.data(), bytes.size(), ModuleEnd::loop, nullptr, &error);
    std::vector<int16_t> samples(2 * 512);
    for (auto _ : state) {
        for (int done = 0; done < 48000; done += 512)
            module_player_render(player, samples.data(), 512);
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(state.iterations() * 48000);
    module_player_close(player);
}
BENCHMARK(BM_libopenmpt_one_second_peer)->Unit(benchmark::kMillisecond);

void BM_scan_s3m(benchmark::State& state)
{
    std::vector<uint8_t> bytes = busy_module();
    S3mScan scan;
    std::vector<uint8_t> blanked;
    std::string error;
    for (auto _ : state) {
        scan_s3m(bytes.data(), bytes.size(), &scan, &blanked, &error);
        benchmark::DoNotOptimize(scan.sync_count);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_scan_s3m);

}  // namespace
