// File prompts: the name of every input data file comes from the run script
// on standard input. Each prompt asks for the file, reads its name (at most
// 99 characters, list-directed, so an unquoted name ends at the first blank,
// comma or slash) and opens that existing file on the given channel, where it
// stays connected until the caller closes it. The prompts and their echoes
// are always printed, so the console log shows which files a run read.
#pragma once

#include <cstdint>
#include <string_view>

namespace ice {

// Opens the file as text; echoes "about to open: " and the name first, so a
// missing file shows its name in the log before the file layer's report.
void askofil(std::int32_t iu, std::string_view what);

// Opens the file for unformatted records, then echoes the name followed by
// " is open as unformatted".
void askofilunf(std::int32_t iu, std::string_view what);

}  // namespace ice
