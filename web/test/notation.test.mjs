// The page's pure helpers: what a player reads (clocks, scores, lines) and types (time controls).
//   node --test web/test/notation.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { formatClock, formatScore, parseTimeControl, pvToSan, whiteShare } from '../src/notation.js';
import { parseInfo } from '../src/uci.js';

test('time controls', () => {
    for (const [text, expected] of [
        ['5+3', { base: 300000, increment: 3000 }],
        [' 0.5 + 0.2 ', { base: 30000, increment: 200 }],
        ['10', { base: 600000, increment: 0 }],
        ['0+1', null], // no time to start with
        ['5+', null],
        ['five', null],
        ['-1+2', null],
    ])
        assert.deepEqual(parseTimeControl(text), expected, text);
});

test('clocks', () => {
    for (const [ms, expected] of [
        [300000, '5:00'],
        [61999, '1:01'],
        [9450, '0:09.4'],
        [0, '0:00.0'],
        [-500, '0:00.0'], // a flag fallen shows no negative time
    ])
        assert.equal(formatClock(ms), expected, String(ms));
});

test('scores from either side', () => {
    for (const [info, turn, view, expected] of [
        [{ scoreKind: 'cp', score: 125 }, 'w', 'w', '+1.25'],
        [{ scoreKind: 'cp', score: 125 }, 'b', 'w', '-1.25'],
        [{ scoreKind: 'cp', score: 0 }, 'b', 'b', '0.00'],
        [{ scoreKind: 'mate', score: 3 }, 'w', 'w', '#3'],
        [{ scoreKind: 'mate', score: 3 }, 'b', 'w', '#-3'],
    ])
        assert.equal(formatScore(info, turn, view), expected);
    assert.equal(whiteShare({ scoreKind: 'cp', score: 0 }, 'b'), 0.5);
    assert.equal(whiteShare({ scoreKind: 'mate', score: 2 }, 'b'), 0);
    assert.ok(whiteShare({ scoreKind: 'cp', score: 300 }, 'w') > 0.7);
});

test('lines in standard notation stop at a move the position has not', () => {
    const start = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
    assert.deepEqual(pvToSan(start, ['e2e4', 'e7e5', 'g1f3']), ['e4', 'e5', 'Nf3']);
    assert.deepEqual(pvToSan(start, ['e2e4', 'e2e4', 'g1f3']), ['e4']);
    assert.deepEqual(pvToSan('4k3/P7/8/8/8/8/8/4K3 w - - 0 1', ['a7a8q']), ['a8=Q+']);
    assert.deepEqual(pvToSan('r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1', ['e1g1', 'e8c8']), ['O-O', 'O-O-O']);
});

test('info lines', () => {
    assert.deepEqual(parseInfo('info depth 12 seldepth 20 multipv 2 score cp -31 time 812 nodes 2001 nps 2464 pv e2e4 e7e5'), {
        depth: 12,
        seldepth: 20,
        multipv: 2,
        scoreKind: 'cp',
        score: -31,
        time: 812,
        nodes: 2001,
        nps: 2464,
        pv: ['e2e4', 'e7e5'],
    });
    const bound = parseInfo('info depth 9 score cp 40 lowerbound nodes 10 pv d2d4 ');
    assert.equal(bound.bound, 'lowerbound');
    assert.deepEqual(bound.pv, ['d2d4']);
    assert.equal(parseInfo('info depth 5 score mate -2 pv h7h8').score, -2);
    assert.equal(parseInfo('info currmove e2e4 currmovenumber 1'), null);
    assert.equal(parseInfo('info string hash 64 MB'), null);
});
