// List-directed (free-form) input of one read statement.
#pragma once

#include <span>

#include "fio/items.hpp"
#include "fio/textin.hpp"

namespace fio {

// Reads one list-directed record from `in` into `items`: starts at the next
// line, continues over as many lines as the items need and ignores the rest
// of its last line. A slash ends the record and leaves the remaining items
// unchanged, a null value leaves its item unchanged. A read with no items
// consumes exactly one line. Errors end the run through in.error().
void list_read(TextIn& in, std::span<const In> items);

}  // namespace fio
