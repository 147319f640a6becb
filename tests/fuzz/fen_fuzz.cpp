// Fuzz target: the FEN reader. A rejected text must leave the position exactly as it was; an
// accepted one, however far from real chess (no kings, nine queens, pawns on the last rank,
// the side not to move in check), must give a consistent board that move generation, make and
// unmake, the evaluation and a short search all handle.
#include "board/makemove.h"
#include "eval/evaluate.h"
#include "fuzzsupport.h"
#include "movegen/movegen.h"
#include "tools/perft.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietEngine& e = quietEngine();
    e.newGame();
    const uint64_t keyBefore = e.board.hashKey;
    const uint32_t movesBefore = e.rootMoveCount;

    const std::string text = textOf(data, size);
    if (!e.setupFromFen(text.c_str())) {
        FUZZ_CHECK(e.board.hashKey == keyBefore && e.rootMoveCount == movesBefore,
                   "a rejected FEN changed the position");
        return 0;
    }
    const char* why = "";
    FUZZ_CHECK(checkBoard(e.board, &why), "board after set-up: %s", why);
    FUZZ_CHECK(e.board.hashKey == computeKey(e.board), "key after set-up");

    // Every generated move made and unmade, one ply deeper with the leaf statistics.
    perftStatistics(e, 2);
    FUZZ_CHECK(divide(e, 1).size() <= e.rootMoveCount, "more legal moves than root moves");

    evaluate(e.board, -32001, 32001, 0);
    evaluate(e.board, -50, 50, 1);

    // A short search plays its move on the board: the board must still be sound after it.
    e.limits.set(LimitNodes, 600);
    e.startThinking();
    FUZZ_CHECK(checkBoard(e.board, &why), "board after a search: %s", why);
    FUZZ_CHECK(e.board.hashKey == computeKey(e.board), "key after a search");
    return 0;
}
