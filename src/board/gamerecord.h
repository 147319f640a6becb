// The game record: the moves played since the position was set up, the gameRecordCursor of takeback
// and redo, and the repetition stack of the positions reached. The search pushes the positions of
// its path onto the same stack, on room reserved for it, so that a repetition of a game
// position counts as well as one on the path.
#pragma once

#include <cstdint>
#include <vector>

#include "board/boardstate.h"
#include "board/types.h"

// One position of the game or of the current search path. `irreversible` marks a position
// after which no earlier one can recur; it ends the backward search for repetitionStack.
struct RepetitionEntry {
    uint64_t key;
    uint8_t irreversible;
};

struct GameRecord {
    // Both grow outside the search (when a game move is recorded), so a game of any length
    // fits; the search only pushes onto room reserved for it.
    std::vector<Move> gameRecord;
    int32_t gameRecordLength = 0; // moves recorded, the ones a takeback stepped over included
    int32_t gameRecordCursor = 0; // moves on the board
    std::vector<RepetitionEntry> repetitionStack;
    uint32_t repetitionCount = 0;

    GameRecord();

    // No moves: a new game or a position set up.
    void clear() {
        gameRecordLength = 0;
        gameRecordCursor = 0;
        repetitionCount = 0;
    }
    // A move just made on the board, whose position now has this key. A new move after a
    // takeback drops the moves that could have been replayed.
    void record(uint64_t key, Move move);
    // Moves the cursor back and returns the move to unmake; the record keeps it for redo
    // only when asked to (takeback, not undo).
    Move stepBack(bool keepForRedo);
    // The move at the cursor has just been made again; its position has this key.
    void redo(uint64_t key);

    bool canUndo() const { return gameRecordLength >= 1 && gameRecordCursor >= 1; }
    bool canTakeBack() const { return gameRecordCursor >= 1; }
    bool canRedo() const { return gameRecordCursor < gameRecordLength; }
    Move moveAtCursor() const { return gameRecord[size_t(gameRecordCursor)]; }
    Move lastMove() const {
        return gameRecordCursor > 0 ? gameRecord[size_t(gameRecordCursor - 1)] : NO_MOVE;
    }

    // Room for one more game move and for the deepest search path on top of the game.
    void reserveRoom();
};
