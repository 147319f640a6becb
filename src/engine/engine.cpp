/*
 * Runs a game core's thinking on one lasting search thread and keeps its callers in step with it.
 * A go or an analysis waits for idleness, prepares the core on the caller's thread and posts a job
 * under the mutex; the search thread takes the job, chooses the move, waits while it is held,
 * delivers it and turns idle. One condition variable serves new jobs, released holds, idleness and
 * shutdown, so each waiter tests its own predicate. The side to move is mirrored in an atomic,
 * which can be read while the search thread works on the board.
 */
#include "engine/engine.h"

#include "book/bookfile.h"
#include "engine/chessboard.h"
#include "movegen/movegen.h"
#include "search/clock.h"

Engine::Engine() : core_(std::make_unique<ChessBoard>()) {}

Engine::~Engine() {
    // The order matters: the search must end and its move come out before leaving_ is set, and the
    // join lets a last idle callback return before the core is released.
    stop();
    waitUntilIdle();
    {
        std::lock_guard<HandoverMutex> lock(mutex_);
        leaving_ = true;
    }
    released_.notify_all();
    if (searchThread_.joinable()) searchThread_.join();
    core_->releaseEngine();
}

void Engine::onReport(SearchReporter reporter) {
    core_->setReporter(std::move(reporter));
}

void Engine::onMove(std::function<void(const MoveReport&)> reporter) {
    // The flag goes up before the callback runs, so whoever reacts to the move already finds
    // moveDelivered() true. An empty reporter is accepted.
    core_->setMoveReporter([this, reporter](const MoveReport& move) {
        delivered_.store(true, std::memory_order_release);
        if (reporter) reporter(move);
    });
}

void Engine::onIdle(std::function<void()> callback) {
    idle_ = std::move(callback);
}

void Engine::setPollHook(std::function<void()> hook) {
#ifdef TARVOK_NO_THREADS
    // Copied before the hook is moved into the core, because think() goes on pumping it after the
    // search has ended.
    pollHook_ = hook;
#endif
    core_->setPollHook(std::move(hook));
}

void Engine::start(uint32_t hashMegabytes) {
    core_->startEngine(hashMegabytes);
}

void Engine::newGame() {
    core_->newGame();
    sideToMove_.store(core_->board.sideToMove, std::memory_order_relaxed);
}

bool Engine::setupFromFen(const char* fen) {
    const bool set = core_->setupFromFen(fen) != 0;
    // Refreshed whether or not the set-up succeeded, so the mirror follows whatever the board now
    // holds.
    sideToMove_.store(core_->board.sideToMove, std::memory_order_relaxed);
    return set;
}

bool Engine::playCoordinateMove(const char* text) {
    const bool played = core_->playCoordinateMove(text);
    sideToMove_.store(core_->board.sideToMove, std::memory_order_relaxed);
    return played;
}

bool Engine::playSanMove(const char* text) {
    const bool played = core_->playSanMove(text);
    sideToMove_.store(core_->board.sideToMove, std::memory_order_relaxed);
    return played;
}

bool Engine::undoMove() {
    const bool undone = core_->undoMove();
    sideToMove_.store(core_->board.sideToMove, std::memory_order_relaxed);
    return undone;
}

Move Engine::legalMove(int from, int to, int promotion) {
    // Overwrites the core's root move list, hence idle only.
    core_->generateRootMoves();
    return core_->legalCoordinateMove(from, to, promotion);
}

void Engine::resizeTable(uint32_t hashMegabytes) {
    core_->resizeTable(hashMegabytes);
}

void Engine::clearTable() {
    core_->clearTable();
}

void Engine::setSearchSettings(const SearchSettings& settings) {
    core_->settings = settings;
}

void Engine::setThreads(uint32_t threads) {
    core_->setThreads(threads);
}

void Engine::setChess960(bool on) {
    core_->setChess960(on);
}

bool Engine::chess960() const {
    return core_->chess960 != 0;
}

const char* Engine::loadBook(bool enabled, const std::string& file) {
    // Both books are emptied first, so a book of the other format cannot survive beside the one
    // about to be read.
    core_->openingBook.clear();
    core_->polyglotBook.clear();
    if (!enabled) return nullptr;
    core_->useBook(true); // set whether or not the file can be read
    return loadBookFile(file, core_->openingBook, core_->polyglotBook);
}

void Engine::go(const SearchLimits& limits) {
    // Read before the wait, so the clock starts from the command's arrival and not from the end of
    // the previous think.
    const uint64_t arrived = highResolutionCounter();
    waitUntilIdle();
    core_->searcher.startClockAt(arrived);
    const SearchLimits searched = core_->prepareThinking(limits);
    // Any mode but Play holds the move: a ponder search that ends by itself still waits for stop()
    // or ponderHit().
    start(searched, limits.mode != SearchMode::Play, true);
}

void Engine::analyse() {
    waitUntilIdle();
    core_->searcher.startClockAt(0);
    start(core_->prepareThinking(analysisLimits()), false, false);
}

void Engine::start(const SearchLimits& searched, bool holdMove, bool playsMove) {
    {
        std::lock_guard<HandoverMutex> lock(mutex_);
        holdMove_ = holdMove;
        delivered_.store(false, std::memory_order_relaxed);
        // Set here and not on the search thread, so a stop() that comes right after go() finds a
        // think to end and waitUntilIdle() blocks at once.
        thinking_.store(true, std::memory_order_release);
        job_ = Job{searched, playsMove, true};
    }
#ifdef TARVOK_NO_THREADS
    job_.due = false;
    think(searched, playsMove);
#else
    // One search thread for the engine's life, asleep between thinks: a thread woken from a
    // wait gets a processor sooner, on a machine busy with other programs, than one created
    // for each move (which a scheduler queues behind the running ones).
    if (!searchThread_.joinable()) searchThread_ = std::thread([this] { serve(); });
    // A thread just created may not be waiting yet; nothing is lost, since it tests job_.due
    // before it sleeps.
    released_.notify_all();
#endif
}

void Engine::serve() {
    for (;;) {
        Job job;
        {
            std::unique_lock<HandoverMutex> lock(mutex_);
            released_.wait(lock, [this] { return job_.due || leaving_; });
            // A due job goes before leaving: the thread exits only when nothing is left to take
            // up.
            if (!job_.due) return;
            // Copied out so that the think runs without the mutex, which stop() and ponderHit()
            // need meanwhile.
            job = job_;
            job_.due = false;
        }
        think(job.limits, job.playsMove);
    }
}

void Engine::think(SearchLimits searched, bool playsMove) {
    const Move best = core_->chooseMove(searched);
#ifdef TARVOK_NO_THREADS
    // In pondering and analysis the move waits for the GUI, whose lines, with no thread of
    // their own, come in through the poll hook here as they did during the search.
    while (holdMove_ && pollHook_) pollHook_();
#else
    {
        // In pondering and analysis the move waits for the GUI.
        std::unique_lock<HandoverMutex> lock(mutex_);
        // Passes at once if nothing holds the move or the release came during the search.
        released_.wait(lock, [this] { return !holdMove_; });
    }
#endif
    if (playsMove) {
        core_->deliverMove(best);
    } else {
        core_->finishSearch();
        core_->thinking = 0;
    }
    // Stored before the engine turns idle, so a caller returning from waitUntilIdle() reads the
    // side to move after the move.
    sideToMove_.store(core_->board.sideToMove, std::memory_order_relaxed);
    becomeIdle();
}

void Engine::becomeIdle() {
    {
        // Changing the flag under the mutex keeps a waiter from testing it and then sleeping
        // through the notification. The callback runs after the lock is dropped, so it may call
        // stop().
        std::lock_guard<HandoverMutex> lock(mutex_);
        thinking_.store(false, std::memory_order_release);
    }
    released_.notify_all();
    if (idle_) idle_();
}

void Engine::stop() {
    {
        std::lock_guard<HandoverMutex> lock(mutex_);
        // A stop that comes while idle does nothing, so it cannot raise the signal between thinks.
        if (!thinking_.load(std::memory_order_relaxed)) return;
        holdMove_ = false;
        core_->stopThinking();
    }
    released_.notify_all();
}

void Engine::ponderHit() {
    {
        std::lock_guard<HandoverMutex> lock(mutex_);
        if (!thinking_.load(std::memory_order_relaxed) || !core_->pondering()) return;
        // If the search has already ended, this lets the waiting move out; if not, the move goes
        // out as soon as the search ends.
        holdMove_ = false;
        core_->ponderHit();
    }
    released_.notify_all();
}

bool Engine::pondering() const {
    return thinking() && core_->pondering();
}

void Engine::waitUntilIdle() {
    std::unique_lock<HandoverMutex> lock(mutex_);
    // Must not be called from the report or move callbacks: they run on the thread that has yet to
    // clear thinking_.
    released_.wait(lock, [this] { return !thinking_.load(std::memory_order_relaxed); });
}

SearchProgress Engine::progress() const {
    const SearchSnapshot& snapshot = core_->searcher.snapshot();
    const RootProgress root = snapshot.root();
    SearchProgress progress;
    progress.elapsedMicros = elapsedMicros(snapshot.started(), highResolutionCounter());
    progress.nodes = snapshot.nodes();
    progress.depth = root.depth;
    progress.move = root.move;
    progress.moveNumber = root.moveNumber;
    return progress;
}

const BoardState& Engine::position() const {
    return core_->board;
}

const CastlingRules& Engine::castling() const {
    return core_->board.castling;
}

int Engine::fullMoveNumber() const {
    // The board keeps no move number: it is counted from the moves played since the set-up
    // (whose own number is not kept either).
    const int plies = core_->game.gameRecordCursor;
    // An odd ply count with White to move, or an even one with Black, means Black moved first.
    // Three plies with White to move give 1 + (3 + 1) / 2 = 3; with Black to move, 1 + 3 / 2 = 2.
    const int startedWithBlack = (plies & 1) != (core_->board.sideToMove == BLACK ? 1 : 0);
    return 1 + (plies + startedWithBlack) / 2;
}

uint32_t Engine::legalMoveCount() {
    core_->generateRootMoves();
    MoveEntry legal[MAX_MOVES];
    return uint32_t(
        keepLegalMoves(core_->board, core_->rootMoves, int(core_->rootMoveCount), legal));
}

uint32_t Engine::tableMegabytes() const {
    return core_->hashTable.megabytes();
}

BookSummary Engine::book() const {
    BookSummary summary;
    summary.polyglot = !core_->polyglotBook.empty();
    // With no book loaded this branch reports Tarvok's own format.
    summary.positions = summary.polyglot ? core_->polyglotBook.positionCount()
                                         : core_->openingBook.positions().size();
    summary.memoryBytes = core_->openingBook.memoryBytes() + core_->polyglotBook.memoryBytes();
    return summary;
}
