// Program entry. For now only the move-generation tools: tarvok -perft N [-fen F] and
// tarvok -divide N [-fen F].
#include <cstdlib>
#include <cstring>

#include "board/chessboard.h"
#include "tools/perft.h"

namespace {
class ToolEngine : public ChessBoard {
  public:
    void onThinkStart() override {}
    void onBestMove() override {}
    void onPositionChanged() override {}
    void onSearchInfo(int, const SearchPv&, uint64_t, double) override {}
    void onSearchStart() override {}
    void onPositionSet() override {}
    void processInput() override {}
};
} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 1;
    const bool perft = std::strcmp(argv[1], "-perft") == 0;
    const bool divide = std::strcmp(argv[1], "-divide") == 0;
    const bool withFen = argc == 5 && std::strcmp(argv[3], "-fen") == 0;
    if ((!perft && !divide) || (argc != 3 && !withFen)) return 1;
    ToolEngine* engine = new ToolEngine;
    engine->board.zobrist.generateKeys();
    engine->board.ensureUndoRoom(576);
    const int depth = std::atoi(argv[2]);
    const char* fen = withFen ? argv[4] : nullptr;
    return perft ? perftTool(*engine, depth, fen) : divideTool(*engine, depth, fen);
}
