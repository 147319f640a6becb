// Pure helpers of the page: time controls, clocks, scores and lines in the notation players read.
import { Chess } from 'chess.js';

// "5+3" (minutes + seconds of increment), "0.5+0.2", "10": {base, increment} in milliseconds,
// or null when the text is none of these.
export function parseTimeControl(text) {
    const match = /^\s*(\d+(?:\.\d+)?)\s*(?:\+\s*(\d+(?:\.\d+)?))?\s*$/.exec(text);
    if (!match) return null;
    const base = Number(match[1]) * 60000;
    const increment = Number(match[2] ?? 0) * 1000;
    return base > 0 ? { base, increment } : null;
}

// 5:03, 0:09.4 under ten seconds.
export function formatClock(ms) {
    const left = Math.max(0, ms);
    const minutes = Math.floor(left / 60000);
    const seconds = (left % 60000) / 1000;
    if (left < 10000) return `${minutes}:${seconds.toFixed(1).padStart(4, '0')}`;
    return `${minutes}:${String(Math.floor(seconds)).padStart(2, '0')}`;
}

// The engine's score (for the side to move, `turn`) as seen from `view`'s side ('w' or the side
// to move): +1.25, -0.40, #3, #-2.
export function formatScore(info, turn, view = turn) {
    const sign = view === turn ? 1 : -1;
    if (info.scoreKind === 'mate') return `#${sign * info.score}`;
    const pawns = (sign * info.score) / 100;
    return `${pawns > 0 ? '+' : ''}${pawns.toFixed(2)}`;
}

// White's share of the score bar, 0..1: even is a half, a mate is all of it.
export function whiteShare(info, turn) {
    const sign = turn === 'w' ? 1 : -1;
    if (info.scoreKind === 'mate') return sign * info.score > 0 ? 1 : 0;
    const centipawns = sign * info.score;
    return 1 / (1 + Math.exp(-centipawns / 250));
}

// The moves of a line (coordinate notation) in standard notation, from the position `fen`; the
// line ends at its first move that is not legal there (which an engine should never send).
export function pvToSan(fen, pv) {
    const position = new Chess(fen);
    const san = [];
    for (const move of pv) {
        try {
            san.push(position.move(move).san);
        } catch {
            break;
        }
    }
    return san;
}
