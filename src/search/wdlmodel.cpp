#include "search/wdlmodel.h"

#include <cmath>

#include "board/attacks.h"
#include "search/tablebase.h"

namespace {
// The model: a score x wins with probability 1 / (1 + exp((a - x) / b)) and loses with
// 1 / (1 + exp((a + x) / b)); a (the score of an even chance to win) and b (how fast the chance
// grows) are cubic in the material m, taken between 17 and 78 and divided by 58.
// Fitted by tools/wdl/fit_wdl.py to 4007 self-play games at 1+0.01 (404500 positions), 450
// more held out; the README has the fit's figures.
constexpr double WDL_A[4] = {-582.822, 1619.855, -1455.619, 508.092};
constexpr double WDL_B[4] = {-376.132, 975.287, -736.160, 271.341};
constexpr int WDL_MATERIAL_LOW = 17;
constexpr int WDL_MATERIAL_HIGH = 78;
constexpr double WDL_MATERIAL_SCALE = 58.0;

double cubic(const double (&c)[4], double m) {
    return ((c[0] * m + c[1]) * m + c[2]) * m + c[3];
}
} // namespace

int wdlMaterial(const BoardState& board) {
    auto both = [&board](int type) {
        return popCount(board.bbPiece[WHITE][type] | board.bbPiece[BLACK][type]);
    };
    return both(PAWN) + 3 * (both(KNIGHT) + both(BISHOP)) + 5 * both(ROOK) + 9 * both(QUEEN);
}

WdlChances wdlChances(int score, int material) {
    if (score >= TB_WIN_BOUND) return {1000, 0, 0};
    if (score <= -TB_WIN_BOUND) return {0, 0, 1000};
    const int clamped = material < WDL_MATERIAL_LOW    ? WDL_MATERIAL_LOW
                        : material > WDL_MATERIAL_HIGH ? WDL_MATERIAL_HIGH
                                                       : material;
    const double m = clamped / WDL_MATERIAL_SCALE;
    const double a = cubic(WDL_A, m);
    const double b = cubic(WDL_B, m);
    const double x = score;
    const int win = int(std::lround(1000.0 / (1.0 + std::exp((a - x) / b))));
    const int loss = int(std::lround(1000.0 / (1.0 + std::exp((a + x) / b))));
    // Rounding may leave the two more than the whole when a draw is all but impossible.
    const int drawn = 1000 - win - loss;
    return drawn >= 0 ? WdlChances{win, drawn, loss} : WdlChances{win + drawn, 0, loss};
}
