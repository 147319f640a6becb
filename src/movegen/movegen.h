// Pseudo-legal move generation. Lists may hold moves that leave the own king attacked (castling
// excepted); makeMove tells. Pieces and their targets are visited in increasing square order,
// so every list comes out in one fixed order that the search's move ordering builds on.
#pragma once

#include "board/boardstate.h"
#include "board/gamerecord.h"

// Captures, all promotions and en-passant captures.
int generateCaptures(const BoardState& board, MoveEntry* list);
// Non-capturing, non-promoting moves, castling included (only when legal).
int generateQuietMoves(const BoardState& board, MoveEntry* list);
// Answers to a check: king moves, captures of a single checker, blocks of a distant slider.
int generateEvasions(const BoardState& board, MoveEntry* list);
// A node's list: evasions in check (inCheck = 1), otherwise captures then quiet moves
// (inCheck = 0).
int generateMoves(BoardState& board, MoveEntry* list);
// The same for a node whose check state is already known (the search records it when it makes
// the move that leads there).
int generateNodeMoves(BoardState& board, MoveEntry* list, bool inCheck);

// The parts of the full list that are about special rules, in list order: castling (generated
// only when legal) and en-passant captures.
int generateCastling(const BoardState& board, MoveEntry* list);
int generateEnPassant(const BoardState& board, MoveEntry* list);

// The legal moves of `list` (each made and unmade to find out) copied to `out`, in list order;
// returns how many. Standard SAN is disambiguated against such a list.
int keepLegalMoves(BoardState& board, const MoveEntry* list, int count, MoveEntry* out);

// How many moves of the line, from its first, make sense as a continuation of the game: the
// line ends before the first move that is not a legal move of the position it reaches, and
// after a move that reaches a position the rules have drawn already: fifty moves without a
// capture or pawn move, or a position met before in the game or earlier on the line (the
// search scores such a repetition as a draw, and a third occurrence ends the game). The
// position, its check flag included, is as before afterwards.
uint32_t playableLineLength(BoardState& board, const GameRecord& game, const Move* line,
                            uint32_t count);
