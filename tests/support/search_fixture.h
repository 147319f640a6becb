// A test engine for the search: it records every hook call instead of printing, can feed a
// simulated command to the search's input poll, and finds moves by their coordinate text.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "board/makemove.h"
#include "engine/chessboard.h"
#include "movegen/attackqueries.h"
#include "movegen/movegen.h"

class RecordingEngine : public ChessBoard {
  public:
    struct Report {
        int depth;
        SearchPv pv;
        uint64_t nodes;
    };
    std::vector<Report> reports;
    struct RootMove {
        Move move;
        int number;
    };
    std::vector<RootMove> namedRootMoves; // as the root named them, once past the first second
    // The lines of a search of several lines, as they were reported; line 1 also goes to
    // reports, as a front end that shows one line would see it.
    struct LineReport {
        int depth;
        int line;
        SearchPv pv;
    };
    std::vector<LineReport> lines;
    int bestMoves = 0;
    int inputPolls = 0;
    // Asked at every poll of the search; a true answer runs `command` there, as a command
    // arriving from the GUI at that moment would act.
    std::function<bool(RecordingEngine&)> inputWaiting;
    std::function<void(RecordingEngine&)> command;

    RecordingEngine() {
        setReporter([this](const SearchReport& report) { record(report); });
        setMoveReporter([this](const MoveReport&) { ++bestMoves; });
        setPollHook([this] {
            ++inputPolls;
            if (inputWaiting && inputWaiting(*this) && command) command(*this);
        });
    }

  private:
    void record(const SearchReport& report) {
        switch (report.kind) {
        case SearchReport::Kind::Iteration:
            if (report.line > 0) lines.push_back(LineReport{report.depth, report.line, report.pv});
            if (report.line <= 1) reports.push_back(Report{report.depth, report.pv, report.nodes});
            break;
        case SearchReport::Kind::RootMove:
            namedRootMoves.push_back(RootMove{report.move, report.moveNumber});
            break;
        case SearchReport::Kind::Progress:
            break;
        }
    }
};

// The coordinate text of a move, e7e8q for a promotion.
inline std::string coordinates(Move m) {
    std::string text;
    text += char('a' + fileOf(moveFrom(m)));
    text += char('1' + rankOf(moveFrom(m)));
    text += char('a' + fileOf(moveTo(m)));
    text += char('1' + rankOf(moveTo(m)));
    if (movePromotion(m)) text += " pnbrqk"[movePromotion(m)];
    return text;
}

// Undo room and a small table, then a new game without a book.
inline void startForSearch(ChessBoard& engine) {
    engine.board.ensureUndoRoom(SEARCH_UNDO_ROOM);
    ASSERT_TRUE(engine.hashTable.init(2));
    engine.newGame();
    engine.bookEnabled = 0;
}

// The limit of the next search, as the protocols set it.
inline void setLimit(ChessBoard& engine, SearchLimit mode, int32_t value) {
    engine.limits.limitMode = mode;
    if (mode == LimitDepth) engine.limits.depthLimit = uint32_t(value);
    if (mode == LimitNodes) engine.limits.nodeLimit = value;
    if (mode == LimitMoveTime) engine.limits.moveTimeLimit = uint32_t(value);
}

class SearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        startForSearch(engine);
        loadRoot();
    }
    // The searcher's root becomes the engine's position, as a think would hand it over.
    void loadRoot() { engine.searcher.setRoot(engine.searchRoot(engine.limits)); }
    // The position is the engine's and, for the tests that call the searcher's nodes
    // directly, the searcher's root as a think would hand it over.
    void setUp(const char* fen) {
        ASSERT_TRUE(engine.setupFromFen(fen)) << fen;
        loadRoot();
    }
    // The searcher's copy of the position, which its nodes search.
    BoardState& board() { return engine.searcher.root().position; }
    SearchRoot& root() { return engine.searcher.root(); }

    // The generated move with this coordinate text in the current position, or 0.
    Move findMove(const std::string& text) {
        MoveEntry list[MAX_MOVES];
        int count = generateMoves(engine.board, list);
        for (int i = 0; i < count; ++i)
            if (coordinates(list[i].move) == text) return list[i].move;
        return NO_MOVE;
    }
    // Makes a move on the searcher's position as the search would, writing the new
    // position's kind and check state.
    Move enter(const std::string& text, uint8_t kind) {
        MoveEntry list[MAX_MOVES];
        const int count = generateMoves(board(), list);
        Move m = NO_MOVE;
        for (int i = 0; i < count; ++i)
            if (coordinates(list[i].move) == text) m = list[i].move;
        EXPECT_NE(m, NO_MOVE) << text;
        EXPECT_EQ(makeMove(board(), m), 1) << text;
        UndoRecord& record = board().undoStack[board().undoCount - 1];
        record.checkFlag = isInCheck(board()) ? 1 : 0;
        record.nodeKind = kind;
        return m;
    }
    void think(SearchLimit mode, int32_t value) {
        setLimit(engine, mode, value);
        engine.startThinking();
    }

    RecordingEngine engine;
};
