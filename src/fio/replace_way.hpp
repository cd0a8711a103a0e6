// How the file layer replaces a channel's file whole (replace_begin): the
// decision from what the path holds now, kept apart so that it can be
// checked without making devices or changing users.
#pragma once

#include <sys/types.h>

namespace fio {

enum class ReplaceWay {
    Rename,   // write a temporary file beside it and rename that over it
    InPlace,  // write into the existing file, as an overwrite would
    Refuse,   // an overwrite would fail: report it before anything is written
};

// `exists`: the path (its symbolic links followed) names something; `mode`
// its st_mode; `writable`: the process may write to it. A missing or
// writable regular file is renamed over; a folder, and a regular file the
// process may not write, are refused; anything else that exists (a device,
// a FIFO, a socket) is written in place and never replaced by a plain file.
ReplaceWay replace_way(bool exists, mode_t mode, bool writable);

// For tests: `false` makes the temporary files of replacements named from
// the start, as in a folder whose file system has no unnamed files. A
// reset of the layer (fio::reset) makes them unnamed again.
void set_unnamed_temporaries(bool on);

}  // namespace fio
