// The evaluation of a position term by term, as text: what `tarvok-tools eval` and the UCI
// console command `eval` print.
#pragma once

#include <string>

#include "board/boardstate.h"

// "score N", then "draw" when the draw recognition decided, or one line per term with White's
// and Black's share ("material 3900 3900"); every line ends with a line feed.
std::string evalReport(const BoardState& board);
