// Renders the pack's music to a WAV file (brovanel-assets --wav), to
// listen to it and check its levels while composing.
#pragma once

#include <string>

#include "writers/s3m_writer.h"

bool write_music_preview(const S3mSong& song, const std::string& path, std::string* error);
