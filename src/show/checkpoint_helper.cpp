/*
 * Gets the show's checkpoints ahead of time from a second, headless run of the same program. The
 * show's end starts that process and reads its records from a pipe on a background task, passing
 * them to the checkpoint store; the helper's end plays the whole show fast-forwarded and writes a
 * record for each checkpoint and scene start, then one for the end. The two tasks of the show's
 * end share the helper pointer and two atomics, so the reader is joined before the helper is
 * closed.
 */
#include "show/checkpoint_helper.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/checkpoint.h"
#include "core/data_folder.h"
#include "core/scene_log.h"
#include "core/state.h"
#include "platform/background_task.h"
#include "platform/clock.h"
#include "platform/digest_hash.h"
#include "platform/display.h"
#include "platform/file_bytes.h"
#include "platform/headless_display.h"
#include "platform/helper_process.h"
#include "platform/messages.h"
#include "show/checkpoint_store.h"
#include "show/sequence.h"

namespace {

constexpr const char* helper_flag = "--checkpoint-helper";
constexpr uint32_t record_magic = 0x4B435242;  // "BRCK"

enum class RecordKind : uint32_t { checkpoint = 1, scene_start = 2, show_end = 3 };

// What goes down the pipe, in this machine's byte order (both ends are the
// same program on the same machine), then `size` bytes of state.
struct Record {
    // Two 32-bit fields followed by four 64-bit ones make 40 bytes without padding, so the struct
    // is written and read raw. A new field must keep that true.
    uint32_t magic = record_magic;
    RecordKind kind = RecordKind::checkpoint;
    uint64_t scene = 0;
    uint64_t samples = 0;
    uint64_t scene_frames = 0;
    uint64_t size = 0;
};

// The files both ends play, as one hash: a helper that reads other bytes
// sends nothing.
std::string pack_fingerprint()
{
    // An empty result means failure: the show's end then starts no helper, and the helper's end
    // finds no match with its argument.
    Hash64Stream* hash = hash64_stream_new();
    if (!hash)
        return "";
    for (const char* name : {archive_file_name, module_file_name}) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!read_file_bytes(data_file_path(name), UINT64_C(1) << 33, &bytes, &error)) {
            hash64_stream_free(hash);
            return "";
        }
        // The length goes in before the bytes, so moving a boundary changes the hash: "ab" then
        // "c" differs from "a" then "bc".
        uint64_t size = bytes.size();
        hash64_stream_add(hash, &size, sizeof size);
        hash64_stream_add(hash, bytes.data(), bytes.size());
    }
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash64_stream_value(hash));
    hash64_stream_free(hash);
    return text;
}

// --- the show's end ------------------------------------------------------------

void read_until_the_end();

HelperProcess* helper = nullptr;
BackgroundTask* reader = nullptr;
// True from just before the reader starts until its loop returns, for whatever reason.
std::atomic<bool> sending{false};
std::atomic<uint64_t> reached{0};

// Takes what the helper sends until its end (or a record that makes no
// sense, which ends it too).
void read_until_the_end()
{
    for (;;) {
        Record record;
        if (!helper_process_read(helper, &record, sizeof record) || record.magic != record_magic)
            return;
        switch (record.kind) {
        case RecordKind::checkpoint: {
            // Checked before the resize, so a senseless size cannot ask for more than 256 MiB. A
            // negative scene, sent as a huge unsigned number, fails here too.
            if (record.scene >= show_scene_count || record.size > (UINT64_C(1) << 28))
                return;
            Checkpoint checkpoint;
            checkpoint.scene = static_cast<int>(record.scene);
            checkpoint.samples = record.samples;
            checkpoint.scene_frames = record.scene_frames;
            checkpoint.state.resize(static_cast<size_t>(record.size));
            if (!helper_process_read(helper, checkpoint.state.data(), checkpoint.state.size()))
                return;
            uint64_t samples = checkpoint.samples;
            keep_checkpoint(std::move(checkpoint));
            // Stored only after the checkpoint is kept, so whoever sees this position can already
            // find the checkpoint. The position was copied first because the move gives the
            // checkpoint away.
            reached = samples;
            break;
        }
        case RecordKind::scene_start:
            if (record.scene < show_scene_count)
                note_scene_start(static_cast<int>(record.scene), record.samples);
            // Moves on even when the scene number is out of range and the start was not noted;
            // only a bad checkpoint record ends the reading.
            reached = record.samples;
            break;
        case RecordKind::show_end:
            note_show_end(record.samples);
            return;
        default:
            return;
        }
    }
}

void read_records(void*)
{
    read_until_the_end();
    sending = false;
}

// --- the helper's end ----------------------------------------------------------

void send_checkpoint(const Checkpoint& checkpoint)
{
    Record record;
    record.kind = RecordKind::checkpoint;
    record.scene = static_cast<uint64_t>(checkpoint.scene);
    record.samples = checkpoint.samples;
    record.scene_frames = checkpoint.scene_frames;
    record.size = checkpoint.state.size();
    // The header goes first because the reader learns from its size how many state bytes follow.
    if (!helper_output_write(&record, sizeof record) ||
        !helper_output_write(checkpoint.state.data(), checkpoint.state.size()))
        stop_requested = 1;  // the show is gone
}

void send_scene_start(int scene, uint64_t samples)
{
    Record record;
    record.kind = RecordKind::scene_start;
    record.scene = static_cast<uint64_t>(scene);
    record.samples = samples;
    if (!helper_output_write(&record, sizeof record))
        stop_requested = 1;
}

void say_nothing(MessageKind, const char*) {}

}  // namespace

void start_checkpoint_helper()
{
    stop_checkpoint_helper();
    std::string fingerprint = pack_fingerprint();
    if (fingerprint.empty())
        return;
    // With the program's name in front these become argv[1] to argv[5], the six arguments
    // run_checkpoint_helper counts; both places must change together.
    std::vector<std::string> args = {helper_flag,
                                     data_folder(),
                                     std::to_string(screen_width),
                                     std::to_string(clock_refresh_rate()),
                                     fingerprint};
    std::string error;
    helper = helper_process_start(args, &error);
    if (!helper) {
        verbose_log("no checkpoints ahead of the show (%s): seeks forward play the way there", error.c_str());
        return;
    }
    // Set before the task starts: a reader that finished at once would otherwise have its false
    // overwritten.
    sending = true;
    reached = 0;
    reader = background_task_start(read_records, nullptr);
    if (!reader) {
        sending = false;
        helper_process_stop(helper);
        helper_process_close(helper);
        helper = nullptr;
    }
}

bool checkpoint_helper_sending()
{
    return helper && sending.load();
}

uint64_t checkpoint_helper_reached()
{
    return reached;
}

void stop_checkpoint_helper()
{
    if (!helper)
        return;
    // The process is stopped first because the reader may be waiting for its output; the handle is
    // closed only after the join, as the reader uses it until then.
    helper_process_stop(helper);
    background_task_join(reader);
    reader = nullptr;
    helper_process_close(helper);
    helper = nullptr;
}

bool is_checkpoint_helper_run(int argc, char** argv)
{
    return argc >= 2 && std::strcmp(argv[1], helper_flag) == 0;
}

int run_checkpoint_helper(int argc, char** argv)
{
    if (argc != 6)
        return 2;
    set_message_sink(say_nothing);
    // Must precede the fingerprint, which finds its files through the data folder.
    set_data_folder(argv[2]);
    if (pack_fingerprint() != argv[5])
        return 1;
    int refresh = std::atoi(argv[4]);
    clock_use_virtual(refresh);
    platform_use_display_backend(headless_display_backend());
    headless_skip_unseen_frames(true);
    ShowSettings settings;
    settings.size = std::atoi(argv[3]) == 320 ? 320 : 640;
    settings.headless = true;
    settings.fast_forward_all = true;
    settings.record_checkpoints = true;
    set_checkpoint_sink(send_checkpoint);
    set_scene_start_sink(send_scene_start);
    int status = run_show(settings);
    Record end;
    end.kind = RecordKind::show_end;
    end.samples = show_end_samples();
    helper_output_write(&end, sizeof end);
    platform_display_close();
    return status;
}
