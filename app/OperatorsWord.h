// A station's word from the operator on a line without DSR: a line read on
// stdin (Enter on the terminal) says the modules waiting there were taken out.
#pragma once

namespace ostrel {

// True when what stdin holds now, read without waiting, ends a line. At the
// end of stdin `ended` is set, and no word can come any more.
bool ReadOperatorsWord(bool& ended);

}  // namespace ostrel
