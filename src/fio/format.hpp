// Formatted and list-directed (free-form) text records, laid out exactly as
// gfortran lays out the same format and values.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "fio/items.hpp"
#include "fio/textin.hpp"

namespace fio {

// Appends the records that one formatted write of `items` with the Fortran
// format `fmt` produces to `out`, each record ended by '\n'. `fmt` may be
// given with or without its outer parentheses.
void format_write(std::string& out, std::string_view fmt, std::span<const Out> items);

// Appends the record(s) of one list-directed write of `items` to `out`,
// each ended by '\n'.
void list_write(std::string& out, std::span<const Out> items);

// One formatted read statement: starts at the next record of `in` and
// fills `items` as the format says (A, Aw, Fw.d, Iw, nX, / and texts).
void format_read(TextIn& in, std::string_view fmt, std::span<const In> items);

}  // namespace fio
