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
    gameRecord.resize(INITIAL_GAME_MOVES, NO_MOVE);
    repetitionStack.resize(INITIAL_GAME_MOVES + SEARCH_UNDO_ROOM, RepetitionEntry{0, 0});
}

void GameRecord::record(uint64_t key, Move move) {
    repetitionStack[repetitionCount++] = positionAfter(key, move);
    if (gameRecordCursor < gameRecordLength) gameRecordLength = gameRecordCursor;
    gameRecord[size_t(gameRecordLength)] = move;
    ++gameRecordLength;
    ++gameRecordCursor;
}

Move GameRecord::stepBack(bool keepForRedo) {
    gameRecordCursor -= 1;
    if (!keepForRedo) gameRecordLength = gameRecordCursor;
    --repetitionCount;
    return gameRecord[size_t(gameRecordCursor)];
}

void GameRecord::redo(uint64_t key) {
    repetitionStack[repetitionCount++] = positionAfter(key, gameRecord[size_t(gameRecordCursor)]);
    ++gameRecordCursor;
}

void GameRecord::reserveRoom() {
    growTo(gameRecord, size_t(gameRecordLength) + 1, Move(NO_MOVE));
    growTo(repetitionStack, size_t(repetitionCount) + SEARCH_UNDO_ROOM, RepetitionEntry{0, 0});
}
