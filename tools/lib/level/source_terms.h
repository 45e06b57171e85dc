// The engine loader's verdicts retold in a level source's own terms: the keys the designer wrote
// (`ticks`, `cell`, `scale`), values as written (16.0, not 1048576), the line of the record. Both
// are read from the verdict's record (part, index, field, value, limit), never from its words.
#pragma once
#include <string>

#include "levelsrc.h"

namespace torvalevel {

// The line of the source the rejection is about (the record, grid row or start).
int sourceLineOf(const LevelData& level, const LevelRejection& rejection);

// The loader's `message` as a designer reads it, for a level compiled from a source: "event 0:
// Wait param0 5000 is more than 3600" becomes "event 0: Wait ticks 5000 is more than 3600 (60 s)".
// A rejection of nothing the source writes differently keeps the message unchanged.
std::string inSourceTerms(const LevelData& level, const std::string& message, const LevelRejection& rejection);

}  // namespace torvalevel
