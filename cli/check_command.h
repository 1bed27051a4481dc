#pragma once
#include <iosfwd>
#include <span>
#include <string>

#include "cli/command_table.h"

namespace korvane::cli {

// check [--map FILE]: lints the route database the session names, reading it again as the
// program does and never writing it. One JSON line per finding, in record order:
//
//   {"record":I,"number":N,"problem":"too-few-points","pointCount":1}
//   {"record":I,"number":N,"problem":"repeated-point","point":k,"x":X,"y":Y}   P[k] = P[k + 1]
//   {"record":I,"number":N,"problem":"unknown-kind","kind":K}                  not 0 or 1
//   {"record":I,"number":N,"problem":"unrepairable-reverse","followingNumber":N}
//   {"record":I,"number":N,"problem":"number-used-more-than-twice","records":[...]}  at the third
//   {"record":I,"number":N,"problem":"point-outside-map","point":k,"x":X,"y":Y,"width":W,"height":H}
//   {"record":I,"number":N,"problem":"number-out-of-range"}   the number that ended the table
//   {"record":I,"number":N,"problem":"cut-short","wordsRead":W,"fileBytes":B}
//   {"record":I,"number":N,"problem":"padded","wordsRead":W,"fileBytes":B,"bytesLeft":L}
//   {"map":FILE,"problem":"map-refused","reason":"..."}                         first, if any
//
// For the last three I is the record where the reader stopped (the route count). Then one
// summary line {"routeCount":C,"fileBytes":B,"wordsRead":W,"findings":F}. Exit code 0 without
// findings, 1 with any, or when the route database cannot be read (a message, no output).
int runCheckCommand(CliSession& session, std::span<const std::string> args, std::ostream& out,
                    std::ostream& err);

}  // namespace korvane::cli
