// Protocol stress: seeded random sessions against the real program, in both protocols. They mix
// valid and invalid commands, very long lines, positions with games of thousands of moves, go
// with every parameter (negative and huge values too), and storms of stop, isready and ping
// while the engine thinks. Every isready gets its readyok, every go exactly one bestmove,
// every ping its pong in order, every xboard think exactly one move or result line; every line
// the engine writes is one of its own forms; it ends with status 1 on quit and on the end of
// its input.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "shell/commandloop.h"
#include "support/enginepipe.h"
#include "support/longgame.h"
#include "support/protocol_lines.h"

namespace {
// Drives the real program with random commands from one thread while another reads and judges its
// output. The writing side notes for each line what answer it must bring; the reading side checks
// the form of each line and counts the answers by kind. When the program has ended and the writer
// is joined, the two sets of figures must be equal, so a missing answer and a surplus one both
// fail. The same StressSession serves a fixed set of parameterised cases and a soak whose length
// comes from the environment. A separate test holds the line checker itself to account.
constexpr int SESSION_LIMIT_MS = 120000; // a sanitizer build on a busy machine is slow

const char* const FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/8/3q4/8/8/3Q4/8/8 w - - 0 1",        // no kings
    "QQQQQQQQ/Q7/8/8/8/8/7q/k6K w - - 0 1", // nine queens
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",       // stalemate
    "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", // mate in one
    "R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", // mated
    "P3k2p/8/8/8/8/8/8/p3K2P w - - 0 1",    // pawns on the last ranks
    "4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1",      // the side not to move in check
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
};
// The values sit at and beyond the edges of integer types: 4294967295 is the largest unsigned
// 32-bit number, the next is one more, and the twenty nines do not fit in 64 bits. The last row
// holds text that is not a plain number.
const char* const NUMBERS[] = {"0",   "-1",         "-99999999999", "1",
                               "7",   "4294967295", "4294967296",   "99999999999999999999",
                               "abc", "+5",         "1e9"};
// A mix of moves legal at the start, moves that need another position, and text that is no move.
// noteXboard looks at the first four characters only, so e7e8Q counts as a move there, while zz99
// and E2E4 do not.
const char* const MOVES[] = {"e2e4", "d2d4",  "g1f3", "e7e5", "d7d5", "g8f6", "b1c3",
                             "e1g1", "a7a8q", "e2e5", "zz99", "E2E4", "e7e8Q"};

// One output line of the session, counted and checked as it arrives.
struct Counts {
    // The reading thread raises these while finish polls some of them from the writing thread,
    // hence the atomics, and the mutex for the two vectors. answers counts the replies to xboard
    // thinks.
    std::atomic<int> readyok{0}, bestmove{0}, uciok{0}, answers{0}, lines{0};
    std::mutex mutex;
    std::vector<int> pongs;
    std::vector<std::string> malformed;
};

// One object stands for one session: call run once, then expectAllAnswered or figures. Those two
// read plain fields that the writer thread fills, which is only sound after run has joined it.
class StressSession {
  public:
    // The seed fixes the random choices, not the timing, so a repeated seed sends the same kinds
    // of commands but may catch the search at another moment.
    StressSession(Protocol protocol, uint32_t seed, bool endWithQuit, bool abrupt)
        : protocol_(protocol), random_(seed), endWithQuit_(endWithQuit), abrupt_(abrupt) {}

    void run() {
        dir_.write("tarvok.ini", "[Engine]\nHash=4\n");
        // This is the last check that may leave the function early. Once the writer thread exists,
        // a return without the join would destroy a joinable thread and terminate the test
        // program, so the later checks only record failures.
        ASSERT_TRUE(engine_.start({tarvokBinary()}, dir_.path()));
        auto started = std::chrono::steady_clock::now();
        // Writing needs its own thread: if one thread did both, a full pipe in each direction
        // could leave the program and the test waiting for each other.
        std::thread writer([&] { writeSession(); });
        std::optional<std::string> banner = engine_.readLine(SESSION_LIMIT_MS);
        EXPECT_EQ(banner.value_or(""), protocol_lines::BANNER);
        // Read everything until the program has ended and its output is drained.
        for (;;) {
            if (millisecondsSince(started) > SESSION_LIMIT_MS) {
                ADD_FAILURE() << "session did not end in time";
                stuck_ = true;
                break;
            }
            // The short wait lets the loop come back to the time limit and the exit check even
            // when the program is silent.
            if (std::optional<std::string> line = engine_.readLine(100)) {
                take(*line);
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The writer must be done and the program gone before reading stops. Lines printed
            // just before the exit may still be unread, so they are drained here; otherwise the
            // last answers would be missing from the counts.
            if (writerDone_ && engine_.waitExit(0) != EnginePipe::NOT_EXITED) {
                for (const std::string& line : engine_.readAll(500)) take(line);
                break;
            }
        }
        writer.join();
        status_ = engine_.waitExit(60000);
    }

    void expectAllAnswered() {
        // The counts are compared for equality in both protocols. thinksSent_ is raised by
        // noteXboard alone, so in a UCI session it stays 0 and no xboard answer may appear either.
        // The pongs are compared as a list, which checks their values and their order.
        EXPECT_FALSE(stuck_);
        EXPECT_EQ(status_, 1) << engine_.errorText();
        EXPECT_EQ(counts_.readyok.load(), isreadySent_);
        EXPECT_EQ(counts_.uciok.load(), uciSent_);
        EXPECT_EQ(counts_.bestmove.load(), goSent_);
        EXPECT_EQ(counts_.answers.load(), thinksSent_);
        EXPECT_EQ(counts_.pongs, pingsSent_);
        // The streamed message is evaluated only when the check fails, so malformed[0] is never
        // read from an empty vector.
        EXPECT_TRUE(counts_.malformed.empty())
            << counts_.malformed.size() << " malformed lines, the first: [" << counts_.malformed[0]
            << "]";
    }

    // What the session sent and got, for the test's record.
    std::string figures() const {
        // lines includes malformed lines but not the banner, which run reads by itself.
        // commandsSent_ leaves out the stops, quit or closing of the input that finish sends
        // straight through engine_.
        return std::to_string(commandsSent_) + " commands, " +
               std::to_string(counts_.lines.load()) + " lines; isready " +
               std::to_string(isreadySent_.load()) + ", go " + std::to_string(goSent_.load()) +
               ", xboard thinks " + std::to_string(thinksSent_.load()) + ", pings " +
               std::to_string(pingsSent_.size());
    }

  private:
    // ---- Reading ----------------------------------------------------------------------
    void take(const std::string& line) {
        ++counts_.lines;
        const bool uci = protocol_ == ProtocolUci;
        // A line of the wrong form is kept for the report and counts as no answer, so it can also
        // show up as a missing one.
        if (!(uci ? protocol_lines::isUciLine(line) : protocol_lines::isXboardLine(line))) {
            std::lock_guard<std::mutex> lock(counts_.mutex);
            counts_.malformed.push_back(line);
            return;
        }
        if (line == "readyok") ++counts_.readyok;
        if (line == "uciok") ++counts_.uciok;
        if (protocol_lines::isBestMove(line)) ++counts_.bestmove;
        // A move by the engine, a game result and the refusal of an illegal move each settle one
        // think, because noteXboard cannot tell beforehand which of them a move will bring.
        if (protocol_lines::isXboardMove(line) || protocol_lines::isXboardResult(line) ||
            line.rfind("Illegal move: ", 0) == 0)
            ++counts_.answers;
        if (line.rfind("pong ", 0) == 0) {
            std::lock_guard<std::mutex> lock(counts_.mutex);
            counts_.pongs.push_back(std::stoi(line.substr(5)));
        }
    }

    // ---- Writing ----------------------------------------------------------------------
    uint32_t pick(uint32_t n) { return random_() % n; }
    // N is deduced from the array, so a word added to a table is drawn without any other change.
    template <size_t N>
    const char* any(const char* const (&words)[N]) {
        return words[pick(N)];
    }
    std::string number() { return any(NUMBERS); }
    // Sleeps from 0 to upToMs - 1 milliseconds. upToMs must be above 0, as pick divides by it.
    void pause(int upToMs) { std::this_thread::sleep_for(std::chrono::milliseconds(pick(upToMs))); }

    // Sends one line and notes what it must bring, classified as the engine will read it.
    void send(const std::string& line) {
        // An overlong line is judged by its first piece: "go " followed by thousands of x still
        // starts with "go ", so it counts as a go and must bring a bestmove.
        const std::string first = line.substr(0, INPUT_LINE_SIZE - 1); // what a long line starts as
        if (protocol_ == ProtocolUci)
            noteUci(first);
        else
            noteXboard(first);
        ++commandsSent_;
        engine_.send(line);
    }
    void noteUci(const std::string& line) {
        if (line == "isready") ++isreadySent_;
        if (line == "uci") ++uciSent_;
        if (line == "go" || line.rfind("go ", 0) == 0) ++goSent_;
    }
    // force_ mirrors the mode the engine should be in, following the order of the lines sent. In
    // force mode a move is only played; outside it, a move makes the engine answer. go leaves
    // force mode and starts a think itself, and new or xboard leave it without one.
    void noteXboard(const std::string& line) {
        const char* l = line.c_str();
        if (line == "force") force_ = true;
        if (line == "new" || line == "xboard") force_ = false;
        if (line == "go") {
            force_ = false;
            ++thinksSent_;
        } else if (line.size() >= 4 && l[0] >= 'a' && l[0] <= 'h' && l[1] >= '1' && l[1] <= '8' &&
                   l[2] >= 'a' && l[2] <= 'h' && l[3] >= '1' && l[3] <= '8' && !force_) {
            ++thinksSent_; // a move, or Illegal move
        }
        // The expected pong is what readNumber makes of the text, cut to int, rather than the text
        // itself. That gives "ping abc" and "ping 1e9" a definite value to compare.
        if (line.rfind("ping ", 0) == 0) pingsSent_.push_back(int(readNumber(l + 5)));
    }

    const std::vector<std::string>& longGameMoves() {
        // Built on first use and then shared by every session in the process, with a game seed of
        // its own, so the session's seed does not change the game.
        static const std::vector<std::string> moves = [] {
            auto engine = startedBoardEngine();
            return longGame(*engine, 6000, 77);
        }();
        return moves;
    }
    std::string gamePrefix(size_t plies) {
        const auto& moves = longGameMoves();
        // A request beyond the end of the game gives the whole game, and 0 gives an empty text.
        std::vector<std::string> part(moves.begin(), moves.begin() + std::min(plies, moves.size()));
        return joined(part);
    }
    std::string junk() {
        // There is no i, n or o here, so junk cannot spell go, isready or ping by chance. It can
        // begin with two squares such as a1b2, and noteXboard then counts it as a move.
        static const char alphabet[] = "abcdefghxyzQRK0123456789 -/:;.=\t\r";
        std::string text;
        for (uint32_t n = 1 + pick(40); n > 0; --n) text += alphabet[pick(sizeof alphabet - 1)];
        return text == "quit" ? "quiet" : text;
    }
    // Longer than the input line; what follows the first piece is no command.
    std::string longLine(const std::string& start) {
        return start + std::string(4096 + pick(8000), 'x');
    }

    // The first line selects the protocol, then 150 to 199 random steps follow. writerDone_ is set
    // last, so run cannot stop reading before the end of the session has been sent.
    void writeSession() {
        send(protocol_ == ProtocolUci ? "uci" : "xboard");
        const int steps = 150 + int(pick(50));
        for (int step = 0; step < steps; ++step) {
            if (protocol_ == ProtocolUci)
                uciStep();
            else
                xboardStep();
        }
        finish();
        writerDone_ = true;
    }

    std::string uciGo() {
        static const char* const words[] = {"depth", "nodes", "movetime", "movestogo",
                                            "wtime", "btime", "winc",     "binc"};
        std::string line = "go";
        // Up to six parameters in random order, so the same one may come twice or contradict
        // another. Two of the five choices lead to a name with a number from NUMBERS, which may be
        // negative, huge or no number.
        for (uint32_t n = pick(7); n > 0; --n) {
            switch (pick(5)) {
            case 0:
                line += " infinite";
                break;
            case 1:
                line += " ponder";
                break;
            case 2:
                line += " searchmoves e2e4 d2d4 mate 3";
                break;
            default:
                line += std::string(" ") + any(words) + " " + number();
            }
        }
        // Most searches end by themselves; the others need one of the stops that follow.
        switch (pick(4)) {
        case 0:
            line += " nodes " + std::to_string(1 + pick(20000));
            break;
        case 1:
            line += " depth " + std::to_string(1 + pick(3));
            break;
        case 2:
            line += " movetime " + std::to_string(pick(30));
            break;
        default:
            break;
        }
        return line;
    }
    std::string uciPosition() {
        switch (pick(7)) {
        case 0:
            return "position startpos";
        case 1:
            return "position startpos moves " + gamePrefix(pick(200));
        case 2:
            // From 1000 to 6000 half-moves. At four letters and a separator each, even the
            // shortest of these lines is about 5000 characters long.
            return "position startpos moves " + gamePrefix(1000 + pick(5001));
        case 3:
            // The second e2e4 is illegal because the pawn has already moved, and zz9 names no
            // square.
            return "position startpos moves e2e4 e2e4 zz9 " + std::string(any(MOVES));
        case 4:
            return std::string("position fen ") + any(FENS) + " moves " + any(MOVES) + " " +
                   any(MOVES);
        case 5:
            return std::string("position fen ") + any(FENS);
        default:
            return pick(2) ? "position fen rnbqkbnr/8 w" : "position nonsense";
        }
    }
    void uciStep() {
        switch (pick(12)) {
        case 0:
        case 1:
            send(uciPosition());
            break;
        case 2:
        case 3: {
            send(uciGo());
            // The wait of up to 14 ms varies how far the search has come when the storm arrives.
            pause(15);
            // A storm while it thinks.
            for (uint32_t n = pick(25); n > 0; --n) {
                const uint32_t k = pick(4);
                // ping has no place in UCI: noteUci expects nothing for it, and a pong would be
                // reported as a malformed line.
                send(k == 0 ? "stop" : k == 1 ? "isready" : k == 2 ? junk() : "ping 3");
            }
            break;
        }
        case 4:
            send("isready");
            break;
        case 5:
            // stop is sent whether or not a search is running. With none running it must bring
            // nothing, since an extra bestmove would break the count.
            send(pick(3) ? "stop" : "ucinewgame");
            break;
        case 6:
            send(junk());
            break;
        case 7:
            send(longLine(pick(2) ? "go " : pick(2) ? "position startpos moves e2e4 " : ""));
            break;
        case 8:
            // A repeated uci is counted again and must bring another uciok.
            send(pick(4) ? "debug on" : "uci");
            break;
        case 9:
            send(pick(2) ? "perft 2" : "divide 1");
            break;
        case 10:
            send("setoption name Hash value " + number());
            break;
        default:
            pause(20);
        }
    }

    // xboard has no stop: every think gets a limit that ends it soon, sent right before it.
    void boundXboardThink() {
        switch (pick(3)) {
        case 0:
            send("sd " + std::to_string(1 + pick(3)));
            break;
        case 1:
            send("st 0");
            break;
        default:
            // xboard gives time in hundredths of a second, so 30 leaves 0.3 seconds and -5 is a
            // clock that has already run out.
            send("level 40 0:01 0");
            send("time " + std::string(pick(2) ? "-5" : "30"));
            send("otim " + number());
        }
    }
    void xboardStep() {
        switch (pick(14)) {
        case 0:
            send("new");
            break;
        case 1:
            send("force");
            break;
        case 2:
        case 3: {
            const std::string move = any(MOVES);
            // In force mode the move is not answered, so no limit is needed. Outside it the limit
            // must come before the move, because the move itself starts the think.
            if (!force_) boundXboardThink();
            send(move);
            // Up to 19 pings arrive while the engine may still be thinking. Their random values
            // make a lost or swapped pong visible in the final comparison.
            for (uint32_t n = pick(20); n > 0; --n) send("ping " + std::to_string(pick(1000)));
            break;
        }
        case 4:
            boundXboardThink();
            send("go");
            for (uint32_t n = pick(20); n > 0; --n) send("ping " + std::to_string(pick(1000)));
            break;
        case 5:
            send(std::string("setboard ") + any(FENS));
            break;
        case 6: {
            // A game of thousands of moves in force mode, then the engine moves in it.
            send("new");
            // new comes first because the moves start from the initial position. Without force,
            // each of the 500 to 2999 moves would start a think of its own and be counted as one.
            send("force");
            const auto& moves = longGameMoves();
            for (size_t i = 0, n = 500 + pick(2500); i < n; ++i) send(moves[i]);
            boundXboardThink();
            send("go");
            break;
        }
        case 7: {
            static const char* const words[] = {"level ", "st ", "sd ", "time ", "otim "};
            const std::string word = any(words);
            send(word == "level "
                     ? "level " + number() + " " + number() + ":" + number() + " " + number()
                     : word + number());
            break;
        }
        case 8:
            send(pick(2) ? "undo" : "remove");
            break;
        case 9:
            send(junk());
            break;
        case 10:
            send(longLine(pick(2) ? "setboard " : ""));
            break;
        case 11: {
            // noteXboard expects no answer to any of these. perft and divide do print, but their
            // table lines are accepted in both protocols.
            static const char* const quiet[] = {
                "post",    "nopost",  "hard",     "easy",       "white",
                "black",   "random",  "computer", "protover 2", "accepted setboard",
                "perft 1", "divide 1"};
            send(any(quiet));
            break;
        }
        case 12:
            send("ping " + number());
            break;
        default:
            pause(20);
        }
    }

    // Either every search ends first (UCI: stops until every go has its bestmove) and a last
    // isready or ping is answered, or the session ends at once in the middle of a search.
    // Then quit or the end of the input; whatever was sent before it is still answered.
    void finish() {
        if (abrupt_) {
            if (protocol_ == ProtocolUci) {
                // An infinite search does not end by itself, so the first bestmove depends on the
                // quit or end of input that follows. The second go arrives while the first is
                // thinking and must be answered as well: both are in goSent_.
                send("go infinite");
                send("isready");
                send("go infinite");
            } else {
                boundXboardThink();
                send("go");
                send("ping 7");
            }
        } else {
            auto started = std::chrono::steady_clock::now();
            // One stop may end only the search now running while further go commands wait behind
            // it, so stop is repeated until the bestmoves have caught up. This loop and the one
            // below share the same 60 seconds, half the session limit, so a lost answer leaves
            // time to end the session and shows up as a wrong count.
            while (protocol_ == ProtocolUci && counts_.bestmove.load() < goSent_ &&
                   millisecondsSince(started) < SESSION_LIMIT_MS / 2) {
                engine_.send("stop");
                pause(30);
            }
            // With the searches over, this last request shows that everything before it has been
            // read, and the loop below waits for its answer.
            send(protocol_ == ProtocolUci ? "isready" : "ping 424242");
            while (millisecondsSince(started) < SESSION_LIMIT_MS / 2 &&
                   (protocol_ == ProtocolUci ? counts_.readyok.load() < isreadySent_
                                             : int(pongCount()) < int(pingsSent_.size())))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (endWithQuit_)
            engine_.send("quit");
        else
            engine_.closeInput();
    }
    size_t pongCount() {
        // The reading thread may be adding a pong at this moment, and growing the vector can move
        // its contents.
        std::lock_guard<std::mutex> lock(counts_.mutex);
        return counts_.pongs.size();
    }

    const Protocol protocol_;
    std::mt19937 random_;
    const bool endWithQuit_;
    const bool abrupt_;
    // Declared before engine_ and so destroyed after it: the directory the program was started in
    // outlives the pipe object.
    ScratchDir dir_;
    EnginePipe engine_;
    Counts counts_;
    std::atomic<bool> writerDone_{false};
    bool stuck_ = false;
    // Keeps this value if the program could not be started, so expectAllAnswered fails then too.
    int status_ = EnginePipe::NOT_EXITED;

    // Written by the writer only; read after it has ended (or as atomics above).
    bool force_ = false;
    std::atomic<int> isreadySent_{0}, uciSent_{0}, goSent_{0}, thinksSent_{0};
    std::vector<int> pingsSent_;
    int commandsSent_ = 0;
};

// The checker must refuse near misses, or the sessions below would prove nothing.
TEST(ProtocolLines, AcceptTheEngineFormsAndNothingNearThem) {
    struct Case {
        const char* line;
        bool uci, xboard;
    };
    // Most refused lines differ from a good one in a single detail: a missing or extra space at
    // the end, a leading zero as in "cp 05", depth 0, a missing field or a capital promotion
    // letter. The two flags say which protocol may print the line; table and divide lines belong
    // to both.
    const Case cases[] = {
        {"info depth 5 seldepth 8 score cp -12 time 3 nodes 5088 nps 1696000 pv g1f3 g8f6 ", true,
         false},
        {"info depth 2 seldepth 5 score mate -1 time 0 nodes 10 nps 0 pv e7e8q a1a2 ", true, false},
        {"info depth 1 seldepth 4 score mate -0 time 0 nodes 0 nps 0 pv ", true, false},
        {"info depth 1 seldepth 4 score cp 05 time 0 nodes 1 nps 0 pv ", false, false},
        {"info depth 1 seldepth 4 score cp 5 time 0 nodes 1 nps 0 pv e2e4", false, false},
        {"info depth 0 seldepth 3 score cp 5 time 0 nodes 1 nps 0 pv ", false, false},
        {"info depth 4 score cp 5 time 0 nodes 1 nps 0 pv ", false, false},
        {"info time 1000 nodes 2400000 nps 2400000 hashfull 12", true, false},
        {"info time 1000 nodes 2400000 nps 2400000", false, false},
        {"info currmove e2e4 currmovenumber 3", true, false},
        {"bestmove e2e4 ponder e7e5", true, false},
        {"bestmove e2e4 ponder", false, false},
        {"bestmove e2e4", true, false},
        {"bestmove 0000", true, false},
        {"bestmove e2e4 ", false, false},
        {"bestmove e7e8Q", false, false},
        {"move e1g1", false, true},
        {"move e1g1 ", false, false},
        {"7 -31999 12 40512 a1a8 ", false, true},
        {"7 -31999 12 40512 a1a8", false, false},
        {"pong -3", false, true},
        {"pong 3x", false, false},
        {"Illegal move: e2e5", false, true},
        {"Error (option needs NAME=VALUE): option rotover 2", false, true},
        {"Error (no such option): option Foo=1", false, true},
        {"Error (): option Foo=1", false, false},
        {"Error (no such option): ", false, false},
        {"1/2-1/2 {Stalemate}", false, true},
        {"depth |        nodes |     captures |          e.p |        check |         mate |    "
         "promotion |       castle ",
         true, true},
        {" 2.          400            0            0            0            0            0      "
         "      0",
         true, true},
        {" 2.          400            0            0            0            0            0      "
         "     0",
         false, false},
        {"      Nb1-a3 :           20", true, true},
        {"       e5xd6 e.p :            1", false, false},
        {"   e5xd6 e.p :            1", true, true},
        {"     e7xd8=Q :            1", true, true},
        // perft -24294967296 reads as a depth that wraps to a large positive number.
        {"Depth 1474836480 is too deep (at most 63)", true, true},
        {"Depth 64 is too deep", false, false},
        {"readyok ", false, false},
        {"uciok", true, false},
    };
    // Both checkers see every line, so a form of one protocol is also shown to be refused by the
    // other where its flag is false.
    for (const Case& c : cases) {
        EXPECT_EQ(protocol_lines::isUciLine(c.line), c.uci) << c.line;
        EXPECT_EQ(protocol_lines::isXboardLine(c.line), c.xboard) << c.line;
    }
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores, as GoogleTest requires.
struct SessionCase {
    const char* name;
    Protocol protocol;
    uint32_t seed;
    bool endWithQuit;
    bool abrupt; // ends in the middle of a search
};

// GoogleTest finds this function by its name and argument type and uses it to show the parameter;
// without it, a failure would print the raw bytes of the struct.
void PrintTo(const SessionCase& c, std::ostream* out) {
    *out << c.name;
}

class ProtocolStress : public ::testing::TestWithParam<SessionCase> {};

TEST_P(ProtocolStress, EveryCommandAnsweredAndEveryLineWellFormed) {
    const SessionCase& c = GetParam();
    StressSession session(c.protocol, c.seed, c.endWithQuit, c.abrupt);
    session.run();
    session.expectAllAnswered();
    // The figures go into the XML report as well as to the console, and they are recorded even
    // when the checks above have failed.
    RecordProperty("figures", session.figures());
    std::printf("%s: %s\n", c.name, session.figures().c_str());
}

// The eight cases cover each protocol with each way of ending, both at rest and in the middle of a
// search, and each has its own seed.
INSTANTIATE_TEST_SUITE_P(
    Sessions, ProtocolStress,
    ::testing::Values(SessionCase{"uci_quit", ProtocolUci, 1, true, false},
                      SessionCase{"uci_eof", ProtocolUci, 2, false, false},
                      SessionCase{"uci_quit_thinking", ProtocolUci, 5, true, true},
                      SessionCase{"uci_eof_thinking", ProtocolUci, 7, false, true},
                      SessionCase{"xboard_quit", ProtocolXboard, 3, true, false},
                      SessionCase{"xboard_eof", ProtocolXboard, 4, false, false},
                      SessionCase{"xboard_quit_thinking", ProtocolXboard, 6, true, true},
                      SessionCase{"xboard_eof_thinking", ProtocolXboard, 8, false, true}),
    [](const auto& test) { return std::string(test.param.name); });
// A longer soak, run by hand: TARVOK_STRESS_SEEDS=N runs N more sessions of each kind, seeds
// from TARVOK_STRESS_FIRST_SEED (default 1000) on.
TEST(ProtocolStressSoak, ManySeeds) {
    const char* count = std::getenv("TARVOK_STRESS_SEEDS");
    if (!count) GTEST_SKIP() << "set TARVOK_STRESS_SEEDS to run";
    const char* first = std::getenv("TARVOK_STRESS_FIRST_SEED");
    const uint32_t seed0 = first ? uint32_t(std::atoll(first)) : 1000;
    // A count that atoi reads as 0, such as text, runs no session and the test passes.
    for (uint32_t i = 0; i < uint32_t(std::atoi(count)); ++i) {
        for (int kind = 0; kind < 8; ++kind) {
            // Each round uses eight consecutive seeds, one per kind. With the default start, round
            // 2 and kind 3 give 1000 + 16 + 3 = 1019. To repeat that session, start from 1016 with
            // one round, since starting from 1019 would pair the seed with kind 0.
            const uint32_t seed = seed0 + 8 * i + uint32_t(kind);
            // kind holds three choices: below 4 is UCI, even ends with quit, and a remainder of 2
            // or 3 by 4 ends during a search. Kind 3 is thus UCI, ended by closing the input in
            // the middle of a search.
            StressSession session(kind < 4 ? ProtocolUci : ProtocolXboard, seed, kind % 2 == 0,
                                  kind % 4 >= 2);
            session.run();
            SCOPED_TRACE("seed " + std::to_string(seed));
            session.expectAllAnswered();
            // A failed check inside a session returns at most from that session's own method, so
            // the soak has to ask for failures here to stop at the first bad seed.
            if (::testing::Test::HasFailure()) return;
        }
    }
}
} // namespace
