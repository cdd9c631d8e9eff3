// Files the program makes (captured frames and sound, a video's parts, the
// settings, a digest, frame times). Each is made under a private name
// beside its target, NAME.XXXXXX.part: created exclusively, so never
// through a link someone planted and never one that is there already,
// readable by the user alone while it is written. Once whole it gets a new
// file's permissions and is renamed over NAME: a link at NAME is replaced,
// never written through, and NAME holds a whole file or what it held.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

struct PrivateFile {
    int fd = -1;       // open for reading and writing, closed on exec
    std::string name;  // its private name; "" once published or removed
};

// Makes a new private file beside `target`. False with the system's
// reason when it cannot.
bool make_private_file(const std::string& target, PrivateFile* file, std::string* reason);

// Gives the file the permissions a new file has (0666 less the umask) and
// renames it to `target`; it stays open. False with the system's reason
// (the file then keeps its private name).
bool publish_private_file(PrivateFile* file, const std::string& target, std::string* reason);

// Closes the file if it is open and removes its private name if it still
// has one. Harmless when called again.
void discard_private_file(PrivateFile* file);

// Writes `size` bytes as the whole of `target`, through a private file.
// False with the system's reason (nothing is then left behind).
bool write_whole_file(const std::string& target, const void* data, size_t size, std::string* reason);

// A file written as the program goes and put in place when it is done: a
// private file renamed over `target` at the end. A character device or a
// FIFO at `target` (/dev/null, a pipe) is written in place instead; a
// folder there is refused at once.
struct OutputFile {
    FILE* stream = nullptr;
    std::string target;
    PrivateFile file;  // unused for a device or a FIFO
};

bool open_output_file(const std::string& target, OutputFile* out, std::string* reason);

// Flushes and closes the stream and puts the file in place. False with
// the system's reason, or "write error"; the private file is then removed.
bool finish_output_file(OutputFile* out, std::string* reason);

// Closes the stream and removes the private file (nothing is put in place).
void abandon_output_file(OutputFile* out);

// `path` made absolute, with its links, "." and ".." resolved as far as it
// exists (the rest as written); `path` itself when that fails.
std::string resolved_path(const std::string& path);

// Whether `a` and `b` name one file: the same device and inode when both
// exist, else the same resolved path.
bool same_file(const std::string& a, const std::string& b);
