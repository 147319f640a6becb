// A protocol session: what the shell does with the command lines of one protocol, and how the
// engine's reports read in it. Each protocol keeps its own state and its command table; the
// shell hands the engine's reports and moves to the session of the protocol in use (on the
// search thread: a session's report functions read only what no command changes during a
// search).
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/types.h"
#include "engine/output.h"

class Shell;
struct MoveReport;
struct SearchReport;

// One line of a protocol's command table: the command word and how a line is matched to it,
// whether the command waits while the engine thinks, whether it needs an engine, and what
// carries it out (nothing, for a command that is accepted and ignored). A line takes the first
// rule that matches it; a line no rule matches is ignored.
enum class CommandMatch : uint8_t {
    Exact,           // the whole line is the word
    Prefix,          // the line starts with the word (which may end in a blank)
    WordOrArguments, // the word alone or followed by a blank
    CoordinateMove,  // the line starts with a from and a to square; no word
};

bool commandMatches(CommandMatch match, const char* word, const char* line);

template <typename Session>
struct CommandRule {
    const char* word;
    CommandMatch match;
    bool heldWhileThinking;
    bool needsEngine;
    void (Session::*handler)(const char* line);
};

class ProtocolSession {
  public:
    explicit ProtocolSession(Shell& shell) : shell_(shell) {}
    virtual ~ProtocolSession() = default;
    ProtocolSession(const ProtocolSession&) = delete;
    ProtocolSession& operator=(const ProtocolSession&) = delete;

    // One command line, without its line feed. False only for quit.
    virtual bool handleCommand(const char* line) = 0;
    // After a think: the engine's move line, or the protocol's answer when it found none.
    virtual void reportBestMove(const MoveReport& move) = 0;
    // A report of the running search: after each completed iteration, line 0 of a search of
    // the best move alone or line K (from 1, best first) of a search of several lines; about
    // once a second its progress; after the first second the root moves. A protocol shows
    // what it has lines for.
    virtual void report(const SearchReport& report) = 0;

    // A search the session runs on its own once every command has been carried out (xboard's
    // analysis): whether one is due, and running it. The command loop asks after each line.
    virtual bool idleSearchDue() const { return false; }
    virtual void runIdleSearch() {}

  protected:
    // Carries out the line by the first rule of the table that matches it (or keeps it for
    // after the search) and returns that rule; null when no rule matches.
    template <typename Session, size_t N>
    static const CommandRule<Session>*
    runCommand(Session& session, const CommandRule<Session> (&rules)[N], const char* line) {
        for (const CommandRule<Session>& rule : rules) {
            if (!commandMatches(rule.match, rule.word, line)) continue;
            if (session.mustWait(rule.heldWhileThinking, rule.needsEngine, line)) return &rule;
            if (rule.handler) (session.*rule.handler)(line);
            return &rule;
        }
        return nullptr;
    }
    // Whether the command is kept for after the search (when it waits while thinking), or
    // dropped for want of an engine.
    bool mustWait(bool heldWhileThinking, bool needsEngine, const char* line);

    // Commands both protocols share.
    void stopSearch(const char* line);
    void perftCommand(const char* line);
    void divideCommand(const char* line);

    // A line to the GUI, printf-style, as the free sendCommand writes it, and copied to the
    // debug log when one is open. Being a member, it is what the sessions' own calls of
    // sendCommand reach, so that every line they send is logged.
    void sendCommand(const char* format, ...) const TARVOK_PRINTF_FORMAT(2, 3);

    Shell& shell_;
};
