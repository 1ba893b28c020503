// The journal as `--journal` prints it: a table for people, JSON Lines or
// CSV for scripts. JSON and CSV use the table's column names.
#pragma once

#include <ostream>
#include <vector>

#include "journal/JournalRow.h"

namespace ostrel {

enum class JournalFormat { Table, Json, Csv };

void PrintJournal(std::ostream& out, const std::vector<JournalRow>& rows, JournalFormat format);

}  // namespace ostrel
