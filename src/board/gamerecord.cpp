#include "board/gamerecord.h"

namespace {
// What a game may grow to before its stores have to grow (they do, outside the search).
constexpr size_t INITIAL_GAME_MOVES = 512;

// A position reached by a capture cannot repeat any earlier one.
RepetitionEntry positionAfter(uint64_t key, Move move) {
    return RepetitionEntry{key, moveCaptured(move) != 0};
}

// Grows a store to at least `needed` entries, doubling so that a long game grows it rarely.
template <typename T>
void growTo(std::vector<T>& store, size_t needed, const T& empty) {
    if (store.size() < needed)
        store.resize(needed > 2 * store.size() ? needed : 2 * store.size(), empty);
}
} // namespace

GameRecord::GameRecord() {
    moves.resize(INITIAL_GAME_MOVES, NO_MOVE);
    repetitions.resize(INITIAL_GAME_MOVES + SEARCH_UNDO_ROOM, RepetitionEntry{0, 0});
}

void GameRecord::record(uint64_t key, Move move) {
    repetitions[repetitionCount++] = positionAfter(key, move);
    if (cursor < length) length = cursor;
    moves[size_t(length)] = move;
    ++length;
    ++cursor;
}

Move GameRecord::stepBack(bool keepForRedo) {
    cursor -= 1;
    if (!keepForRedo) length = cursor;
    --repetitionCount;
    return moves[size_t(cursor)];
}

void GameRecord::redo(uint64_t key) {
    repetitions[repetitionCount++] = positionAfter(key, moves[size_t(cursor)]);
    ++cursor;
}

void GameRecord::reserveRoom() {
    growTo(moves, size_t(length) + 1, Move(NO_MOVE));
    growTo(repetitions, size_t(repetitionCount) + SEARCH_UNDO_ROOM, RepetitionEntry{0, 0});
}
