/*
 * Both openers get the name through one shared prompt and differ in record form and in whether the
 * echo precedes the open.
 */
#include "state/askf.hpp"

#include "fio/fio.hpp"
#include "fio/fstring.hpp"

namespace ice {

namespace {

using FileName = fio::FString<99>;

// Prompts for the file and reads its name from the run script.
FileName ask(std::string_view what) {
    fio::write_list(fio::kStdout, {"enter name of ", what});
    FileName name;
    fio::read_list(fio::kStdin, {name});
    return name;
}

}  // namespace

void askofil(std::int32_t iu, std::string_view what) {
    const FileName name = ask(what);
    fio::write_list(fio::kStdout, {"about to open: ", name});
    fio::open_old(iu, name.trimmed(), fio::Form::Formatted);
}

void askofilunf(std::int32_t iu, std::string_view what) {
    const FileName name = ask(what);
    fio::open_old(iu, name.trimmed(), fio::Form::Unformatted);
    // Printed after the open, so a run that stops inside open_old has logged the prompt but not
    // the name.
    fio::write_list(fio::kStdout, {name, " is open as unformatted"});
}

}  // namespace ice
