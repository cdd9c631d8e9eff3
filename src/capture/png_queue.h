// Captured frames written as PNG files on worker threads, so that the
// compression, not the show, sets a folder capture's pace and uses every
// core. Frames are numbered from 0; each file is written whole or not at
// all. After a failure no later frame is written, so what stays on disk is
// frames 0 to n-1 without a gap.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A frame on its way to a file: indices into a palette (an indexed picture
// as the show drew it), or RGB triples (a frame of more colours, or one
// whose indices are not known), which are indexed when they hold at most
// 256 colours.
struct PngFrame {
    std::vector<uint8_t> pixels;  // width x height indices, or RGB triples
    int width = 0;
    int height = 0;
    int colours = 0;              // 1..256: pixels index palette; 0: RGB
    uint8_t palette[256 * 3]{};   // colour i at palette[3i .. 3i+2]
};

// Whether two frames make the same file.
bool same_png_frame(const PngFrame& a, const PngFrame& b);

// A frame to fill, with the memory of one written before where there is
// one (a fresh frame-sized allocation costs a page fault per page). It
// goes back when the last reference to it goes.
std::shared_ptr<PngFrame> png_queue_new_frame();

// Starts `workers` threads (at least 1) with room for `waiting` frames in
// the queue.
void png_queue_start(int workers, int waiting);

// Queues frame `number` (the next in order) for `file`. The frame must not
// change once queued; the same frame queued again (a picture that stays on
// screen) is compressed once. Waits while the queue is full. Does nothing
// once a write has failed.
void png_queue_push(uint64_t number, const std::string& file, std::shared_ptr<const PngFrame> frame);
// The same for RGB triples, copied; a picture equal to the one queued
// before is compressed once.
void png_queue_push(uint64_t number, const std::string& file, const std::vector<uint8_t>& rgb, int width,
                    int height);

// True once a write has failed; *reason says which file and why.
bool png_queue_failed(std::string* reason);

// Writes what is queued (nothing more after a failure), stops the threads
// and returns how many frames are on disk, from frame 0 on. A frame written
// after one that failed is removed again.
uint64_t png_queue_finish();
