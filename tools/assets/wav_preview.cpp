#include "assets/wav_preview.h"

#include <vector>

#include "platform/module_player.h"
#include "platform/wav_file.h"

bool write_music_preview(const S3mSong& song, const std::string& path, std::string* error)
{
    // The show hands the player its modules with the synchronisation
    // commands blanked (the player would read W as an effect of its own);
    // the preview does the same.
    S3mSong quiet = song;
    for (S3mPattern& pattern : quiet.patterns)
        for (auto& row : pattern.rows)
            for (S3mCell& cell : row)
                if (cell.effect == s3m_effect('W')) {
                    cell.effect = 0;
                    cell.info = 0;
                }
    std::vector<uint8_t> bytes;
    if (!encode_s3m(quiet, &bytes, error))
        return false;
    ModulePlayer* player = module_player_open(bytes.data(), bytes.size(), ModuleEnd::stop, nullptr, error);
    if (!player)
        return false;
    WavWriter wav;
    if (!wav.open(path, module_sample_rate, 2)) {
        module_player_close(player);
        *error = path + ": cannot create the file";
        return false;
    }
    std::vector<int16_t> buffer(2 * 4800);
    size_t frames;
    while ((frames = module_player_render(player, buffer.data(), 4800)) > 0)
        wav.write(buffer.data(), frames);
    module_player_close(player);
    return wav.finish(wav.frames_written());
}
