// Captured frames written as PNG files on worker threads, so that the
// compression, not the show, sets a folder capture's pace and uses every
// core. Frames are numbered from 0; each file is written whole or not at
// all. After a failure no later frame is written, so what stays on disk is
// frames 0 to n-1 without a gap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Starts `workers` threads (at least 1) with room for `waiting` frames in
// the queue.
void png_queue_start(int workers, int waiting);

// Queues frame `number` (the next in order) for `file`. Waits while the
// queue is full. Does nothing once a write has failed.
void png_queue_push(uint64_t number, const std::string& file, const std::vector<uint8_t>& rgb, int width,
                    int height);

// True once a write has failed; *reason says which file and why.
bool png_queue_failed(std::string* reason);

// Writes what is queued (nothing more after a failure), stops the threads
// and returns how many frames are on disk, from frame 0 on. A frame written
// after one that failed is removed again.
uint64_t png_queue_finish();
