// The page: play Tarvok or analyse with it. Rules, notation and PGN are chess.js's, the board is
// cm-chessboard's, and the engine is the worker of uci.js: the page is a GUI like any other.
import { Chess } from 'chess.js';
import { Chessboard, COLOR, FEN, INPUT_EVENT_TYPE } from 'cm-chessboard/src/Chessboard.js';
import { Markers, MARKER_TYPE } from 'cm-chessboard/src/extensions/markers/Markers.js';
import {
    PromotionDialog,
    PROMOTION_DIALOG_RESULT_TYPE,
} from 'cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js';
import { canRunThreads, parseInfo, UciEngine } from './uci.js';
import { parseTimeControl, formatClock, formatScore, whiteShare, pvToSan } from './notation.js';

clearTimeout(window.tarvokStartTimer);
const $ = (id) => document.getElementById(id);
const params = new URLSearchParams(location.search);
const variant = params.get('engine') ?? (canRunThreads() ? 'threads' : 'single');

// ---- What went wrong, said on the page ----------------------------------------------------

function showProblem(text) {
    const box = $('problem');
    box.textContent = text;
    box.hidden = false;
}
window.addEventListener('error', (event) => showProblem(`The page hit an error: ${event.message}`));
window.addEventListener('unhandledrejection', (event) =>
    showProblem(`The page hit an error: ${event.reason?.message ?? event.reason}`),
);

// ---- The engine -------------------------------------------------------------------------

const log = []; // the engine's last lines, for the curious and for the tests
const engine = new UciEngine(`tarvok-${variant}.js`, {
    onLine: (line) => {
        log.push(line);
        if (log.length > 4000) log.splice(0, 1000);
        heardLine(line);
    },
    onFailure: (text) => {
        const memory = /memory|alloc|OOM/i.test(text);
        showProblem(
            memory
                ? `Tarvok ran out of memory in this tab (${text}). Choose a smaller Hash or fewer threads and reload the page.`
                : `Tarvok's engine stopped: ${text}. Reload the page to start it again.`,
        );
        $('engine-status').textContent = 'engine stopped';
    },
});
const settings = { threads: 1, hash: 64, limit: true, elo: 1800, multipv: 3 };
// The table size the engine has: a new one is asked for only when the size changes, as a new
// table clears the old one's work and the tab's memory, once grown, stays.
let engineHash = null;

function heardLine(line) {
    if (line.startsWith('info string ')) {
        const text = line.slice(12);
        const hash = /^hash (\d+) MB$/.exec(text);
        if (hash && Number(hash[1]) < settings.hash)
            showProblem(`The tab had memory for a ${hash[1]} MB table only, not ${settings.hash} MB.`);
        else if (!hash) showProblem(`Tarvok: ${text}`);
        return;
    }
    if (mode === 'analyse') analysisHeard(line);
    else if (play.thinking !== null && play.replyStarted === null && line.startsWith('info '))
        play.replyStarted = performance.now();
}

function describeEngine() {
    const strength = mode === 'play' && settings.limit ? `Elo ${settings.elo}` : 'full strength';
    $('engine-status').textContent =
        `Tarvok (${variant === 'threads' ? 'threads' : 'one thread'}) · ${settings.threads} ` +
        `thread${settings.threads > 1 ? 's' : ''} · ${settings.hash} MB · ${strength}`;
}

function sendSettings() {
    engine.setOption('Threads', settings.threads);
    if (settings.hash !== engineHash) engine.setOption('Hash', settings.hash);
    engineHash = settings.hash;
    engine.setOption('UCI_LimitStrength', mode === 'play' && settings.limit);
    engine.setOption('UCI_Elo', settings.elo);
    engine.setOption('MultiPV', mode === 'analyse' ? settings.multipv : 1);
    describeEngine();
}

// ---- The board ----------------------------------------------------------------------------

const board = new Chessboard($('board'), {
    position: FEN.start,
    assetsUrl: './assets/',
    style: { pieces: { file: 'pieces/standard.svg' }, animationDuration: 150 },
    extensions: [{ class: Markers, props: { autoMarkers: MARKER_TYPE.square } }, { class: PromotionDialog }],
});

let mode = 'play';
let game = new Chess();

function moverMayMove() {
    if (mode === 'analyse') return true;
    return !play.over && game.turn() === play.human;
}

function boardInput(event) {
    switch (event.type) {
    case INPUT_EVENT_TYPE.moveInputStarted: {
        if (!moverMayMove()) return false;
        const moves = game.moves({ square: event.squareFrom, verbose: true });
        board.removeMarkers(MARKER_TYPE.dot);
        for (const move of moves) board.addMarker(MARKER_TYPE.dot, move.to);
        return moves.length > 0;
    }
    case INPUT_EVENT_TYPE.validateMoveInput: {
        board.removeMarkers(MARKER_TYPE.dot);
        const moves = game
            .moves({ square: event.squareFrom, verbose: true })
            .filter((move) => move.to === event.squareTo);
        if (moves.length === 0) return false;
        if (moves[0].promotion) {
            board.showPromotionDialog(event.squareTo, game.turn(), (result) => {
                if (result.type === PROMOTION_DIALOG_RESULT_TYPE.pieceSelected)
                    playerMoved({ from: event.squareFrom, to: event.squareTo, promotion: result.piece.charAt(1) });
                else board.setPosition(game.fen(), true);
            });
            return true;
        }
        // After the board's own move: castling and en passant move a second piece.
        setTimeout(() => playerMoved({ from: event.squareFrom, to: event.squareTo }), 0);
        return true;
    }
    default:
        board.removeMarkers(MARKER_TYPE.dot);
        return true;
    }
}
board.enableMoveInput(boardInput);

function playerMoved(move) {
    if (mode === 'play') playMove(move);
    else analysisMove(move);
}

function showMoves(moves, current, onPick) {
    const list = $('moves');
    list.replaceChildren();
    for (let i = 0; i < moves.length; i += 2) {
        const item = document.createElement('li');
        for (let j = i; j < Math.min(i + 2, moves.length); ++j) {
            const span = document.createElement('span');
            span.textContent = moves[j];
            if (j + 1 === current) span.className = 'current';
            if (onPick) span.onclick = () => onPick(j + 1);
            item.append(span);
        }
        list.append(item);
    }
    list.scrollTop = list.scrollHeight;
}

// ---- Playing a game -------------------------------------------------------------------

const play = {
    id: 0,
    human: 'w',
    clock: { w: 0, b: 0 },
    increment: 0,
    runningSince: null, // when the clock of the side to move was started
    over: null, // the result text once the game has ended
    thinking: null, // the id of the game whose engine move is awaited
    replyStarted: null,
};

function remaining(side) {
    let left = play.clock[side];
    if (play.runningSince !== null && game.turn() === side) left -= performance.now() - play.runningSince;
    return left;
}

function showClocks() {
    const top = play.human === 'w' ? 'b' : 'w';
    for (const [id, side] of [['clock-top', top], ['clock-bottom', top === 'w' ? 'b' : 'w']]) {
        const element = $(id);
        if (mode !== 'play') {
            element.hidden = true;
            continue;
        }
        element.hidden = false;
        const left = remaining(side);
        const who = side === play.human ? 'You' : 'Tarvok';
        element.textContent = `${who} ${formatClock(left)}`;
        element.classList.toggle('running', !play.over && play.runningSince !== null && game.turn() === side);
        element.classList.toggle('low', left < 10000);
    }
}

function stopClock() {
    if (play.runningSince === null) return;
    const side = game.turn();
    play.clock[side] -= performance.now() - play.runningSince;
    play.runningSince = null;
}

function startClock() {
    play.runningSince = performance.now();
}

setInterval(() => {
    if (mode !== 'play' || play.over || play.runningSince === null) return;
    const side = game.turn();
    if (remaining(side) <= 0) {
        stopClock();
        play.clock[side] = 0;
        endGame(side === play.human ? 'You lost on time' : 'Tarvok lost on time');
    }
    showClocks();
}, 100);

function endGame(text) {
    play.over = text;
    stopClock();
    if (play.thinking !== null) engine.stop();
    play.thinking = null;
    showPlay();
}

function ruleEnding() {
    if (game.isCheckmate()) return game.turn() === play.human ? 'Checkmate: Tarvok wins' : 'Checkmate: you win';
    if (game.isStalemate()) return 'Stalemate: a draw';
    if (game.isInsufficientMaterial()) return 'Draw: neither side can mate';
    if (game.isThreefoldRepetition()) return 'Draw by threefold repetition';
    if (game.isDraw()) return 'Draw by the fifty-move rule';
    return null;
}

function showPlay() {
    board.setOrientation(play.human === 'w' ? COLOR.white : COLOR.black);
    board.setPosition(game.fen(), true);
    showMoves(game.history(), game.history().length, null);
    showClocks();
    $('game-status').textContent =
        play.over ?? (game.turn() === play.human ? 'Your move' : 'Tarvok is thinking…');
}

async function newGame() {
    if (play.thinking !== null) engine.stop();
    play.thinking = null;
    play.id += 1;
    game = new Chess();
    const chosen = $('play-colour').value;
    play.human = chosen === 'random' ? (Math.random() < 0.5 ? 'w' : 'b') : chosen;
    const control = parseTimeControl($('time-control').value);
    if (!control) {
        showProblem('Time is minutes+increment, for example 5+3 or 0.5+0.2.');
        return;
    }
    play.clock = { w: control.base, b: control.base };
    play.increment = control.increment;
    play.runningSince = null;
    play.over = null;
    $('problem').hidden = true;
    engine.send('ucinewgame');
    sendSettings();
    showPlay();
    await engine.ready();
    if (mode !== 'play') return;
    startClock();
    if (game.turn() !== play.human) engineTurn();
}

function moveMade(side) {
    // The side that moved: its clock stops and gains the increment, the other one starts.
    stopClock();
    play.clock[side] += play.increment;
    play.over = ruleEnding();
    if (!play.over) startClock();
    showPlay();
}

function playMove(move) {
    if (mode !== 'play' || play.over || game.turn() !== play.human) return;
    let made;
    try {
        made = game.move(move);
    } catch {
        board.setPosition(game.fen(), true);
        return;
    }
    moveMade(made.color);
    play.replyStarted = null;
    play.moveClicked = performance.now();
    if (!play.over) engineTurn();
}

async function engineTurn() {
    const id = play.id;
    const plies = game.history().length;
    play.thinking = id;
    const moves = game.history({ verbose: true }).map((move) => move.lan);
    engine.send(`position startpos${moves.length ? ' moves ' + moves.join(' ') : ''}`);
    const clock = (side) => Math.max(1, Math.round(remaining(side)));
    const increment = Math.round(play.increment);
    let answer;
    try {
        answer = await engine.go(`wtime ${clock('w')} btime ${clock('b')} winc ${increment} binc ${increment}`);
    } catch {
        return; // the failure is on the page already
    }
    if (id !== play.id || play.thinking !== id || plies !== game.history().length || play.over) return;
    play.thinking = null;
    let made;
    try {
        made = game.move(answer.move);
    } catch {
        endGame(`Tarvok sent a move this position has not: ${answer.move}`);
        return;
    }
    moveMade(made.color);
}

function takeBack() {
    if (mode !== 'play' || game.history().length === 0) return;
    if (play.over && /time|resigned/.test(play.over)) return;
    if (play.thinking !== null) engine.stop();
    play.thinking = null;
    stopClock();
    // Back to the player's last turn: the player's move, and the reply if it came.
    game.undo();
    if (game.turn() !== play.human && game.history().length > 0) game.undo();
    play.over = null;
    if (game.turn() !== play.human) {
        startClock();
        showPlay();
        engineTurn(); // the engine moves first, as Black's opponent
        return;
    }
    startClock();
    showPlay();
}

function resign() {
    if (mode !== 'play' || play.over) return;
    endGame('You resigned: Tarvok wins');
}

// ---- Analysis ------------------------------------------------------------------------------

const analysis = {
    start: new Chess().fen(),
    moves: [], // verbose chess.js moves from the start
    ply: 0,
    running: true,
    search: null, // the tag of the search whose lines are shown
    lines: [],
    summary: null,
};

function analysedPosition() {
    const position = new Chess(analysis.start);
    for (const move of analysis.moves.slice(0, analysis.ply)) position.move(move.san);
    return position;
}

function showAnalysis() {
    game = analysedPosition();
    board.setOrientation(COLOR.white);
    board.setPosition(game.fen(), true);
    $('fen').value = game.fen();
    showMoves(
        analysis.moves.map((move) => move.san),
        analysis.ply,
        (ply) => {
            analysis.ply = ply;
            showAnalysis();
        },
    );
    const ending = ruleEnding();
    $('game-status').textContent = ending ?? `${game.turn() === 'w' ? 'White' : 'Black'} to move`;
    $('run-engine').textContent = analysis.running ? 'Stop' : 'Start';
    analyse();
}

function analyse() {
    analysis.lines = [];
    showLines();
    if (engine.searching) engine.stop();
    analysis.search = null;
    if (!analysis.running || game.isGameOver()) return;
    const tag = {};
    analysis.search = tag;
    engine.setOption('MultiPV', settings.multipv);
    engine.send(`position fen ${game.fen()}`);
    engine.go('infinite', tag).catch(() => {});
}

function analysisHeard(line) {
    if (!analysis.search || engine.currentTag !== analysis.search) return;
    const info = parseInfo(line);
    if (!info || info.bound) return;
    const san = pvToSan(game.fen(), info.pv);
    analysis.lines[info.multipv - 1] = { ...info, san };
    analysis.summary = info;
    showLines();
}

function showLines() {
    const list = $('analysis-lines');
    list.replaceChildren();
    const turn = game.turn();
    for (const line of analysis.lines) {
        if (!line) continue;
        const item = document.createElement('li');
        const score = document.createElement('span');
        score.className = 'score';
        score.textContent = formatScore(line, turn);
        item.append(score, line.san.join(' '));
        list.append(item);
    }
    const best = analysis.lines[0];
    const summary = analysis.summary;
    $('analysis-summary').textContent =
        summary && analysis.lines.length
            ? `depth ${summary.depth}/${summary.seldepth ?? summary.depth} · ${(summary.nodes / 1e6).toFixed(2)} M nodes · ` +
              `${((summary.nps ?? 0) / 1e3).toFixed(0)} k nodes/s`
            : analysis.running
              ? 'thinking…'
              : 'engine stopped';
    const share = best ? whiteShare(best, turn) : 0.5;
    $('score-fill').style.height = `${(share * 100).toFixed(1)}%`;
    $('score-text').textContent = best ? formatScore(best, turn, 'w') : '';
}

function analysisMove(move) {
    const position = analysedPosition();
    let made;
    try {
        made = position.move(move);
    } catch {
        board.setPosition(game.fen(), true);
        return;
    }
    analysis.moves = analysis.moves.slice(0, analysis.ply).concat([made]);
    analysis.ply += 1;
    showAnalysis();
}

function loadFen(text) {
    try {
        new Chess(text.trim());
    } catch (error) {
        showProblem(`That FEN cannot be set up: ${error.message}`);
        return false;
    }
    $('problem').hidden = true;
    analysis.start = new Chess(text.trim()).fen();
    analysis.moves = [];
    analysis.ply = 0;
    showAnalysis();
    return true;
}

function loadPgn(text) {
    const loaded = new Chess();
    try {
        loaded.loadPgn(text);
    } catch (error) {
        showProblem(`That PGN cannot be read: ${error.message}`);
        return false;
    }
    $('problem').hidden = true;
    const header = loaded.header();
    analysis.start = header.FEN && header.SetUp === '1' ? header.FEN : new Chess().fen();
    analysis.moves = loaded.history({ verbose: true });
    analysis.ply = analysis.moves.length;
    showAnalysis();
    return true;
}

function step(to) {
    analysis.ply = Math.max(0, Math.min(analysis.moves.length, to));
    showAnalysis();
}

// ---- Switching, controls ---------------------------------------------------------------

function setMode(next) {
    if (next === mode) return;
    if (engine.searching) engine.stop();
    play.thinking = null;
    if (next === 'analyse') {
        // The game on the board is the one to analyse.
        analysis.start = new Chess().fen();
        analysis.moves = game.history({ verbose: true });
        analysis.ply = analysis.moves.length;
        stopClock();
    }
    mode = next;
    $('tab-play').classList.toggle('active', mode === 'play');
    $('tab-analyse').classList.toggle('active', mode === 'analyse');
    $('play-panel').hidden = mode !== 'play';
    $('analyse-panel').hidden = mode !== 'analyse';
    $('score-bar').style.visibility = mode === 'analyse' ? 'visible' : 'hidden';
    sendSettings();
    showClocks();
    if (mode === 'analyse') showAnalysis();
    else newGame();
}

function readSettings() {
    const threadsMax = Number(engine.options.Threads?.max ?? 1);
    const hashMax = Number(engine.options.Hash?.max ?? 1024);
    settings.threads = Math.max(1, Math.min(threadsMax, Math.round(Number($('threads').value) || 1)));
    settings.hash = Math.max(2, Math.round(Number($('hash').value) || 16));
    if (settings.hash > hashMax) showProblem(`This tab's engine takes a Hash of at most ${hashMax} MB.`);
    settings.limit = $('limit-strength').checked;
    settings.elo = Math.round(Number($('elo').value) || 1800);
    settings.multipv = Number($('multipv').value);
    $('threads').value = settings.threads;
}

function settingsChanged() {
    readSettings();
    sendSettings();
    if (mode === 'analyse') analyse();
}

$('tab-play').onclick = () => setMode('play');
$('tab-analyse').onclick = () => setMode('analyse');
$('new-game').onclick = () => newGame();
$('takeback').onclick = () => takeBack();
$('resign').onclick = () => resign();
$('load-fen').onclick = () => loadFen($('fen').value);
$('load-pgn').onclick = () => loadPgn($('pgn').value);
$('analyse-start').onclick = () => loadFen(new Chess().fen());
$('first').onclick = () => step(0);
$('back').onclick = () => step(analysis.ply - 1);
$('forward').onclick = () => step(analysis.ply + 1);
$('last').onclick = () => step(analysis.moves.length);
$('run-engine').onclick = () => {
    analysis.running = !analysis.running;
    showAnalysis();
};
for (const id of ['threads', 'hash', 'limit-strength', 'elo', 'multipv']) $(id).onchange = settingsChanged;
document.addEventListener('keydown', (event) => {
    if (mode !== 'analyse' || event.target.closest('input, textarea, select')) return;
    if (event.key === 'ArrowLeft') step(analysis.ply - 1);
    if (event.key === 'ArrowRight') step(analysis.ply + 1);
});

// What the tests (and a curious user's console) look at.
window.tarvokPage = {
    variant,
    log,
    get mode() {
        return mode;
    },
    game: () => ({
        fen: game.fen(),
        moves: game.history({ verbose: true }).map((move) => move.lan),
        turn: game.turn(),
        human: play.human,
        over: play.over,
        thinking: play.thinking !== null,
        replyStarted: play.replyStarted,
        moveClicked: play.moveClicked,
    }),
    board,
    boardShowsGame: () => board.getPosition() === game.fen().split(' ')[0],
    legalMoves: () => game.moves({ verbose: true }).map((move) => ({ from: move.from, to: move.to, promotion: move.promotion ?? null })),
    analysis: () => ({ fen: game.fen(), lines: analysis.lines.map((line) => line && { pv: line.pv, san: line.san, depth: line.depth }), summary: $('analysis-summary').textContent }),
    engine,
};

// ---- Start --------------------------------------------------------------------------------

async function start() {
    $('score-bar').style.visibility = 'hidden';
    // The table is made once at the size the page starts with: a tab's memory, once grown, stays.
    const hash = Math.min(1024, Math.max(2, Number(params.get('hash')) || settings.hash));
    $('hash').value = hash;
    engineHash = hash;
    try {
        await engine.start({ files: { 'tarvok.ini': `[Engine]\nHash=${hash}\n` } });
    } catch (error) {
        if (!engine.failed) engine.fail(error.message);
        return;
    }
    const threadsMax = Math.min(Number(engine.options.Threads?.max ?? 1), navigator.hardwareConcurrency || 1);
    $('threads').max = threadsMax;
    $('hash').max = engine.options.Hash?.max ?? 1024;
    $('threads').value = Math.max(1, Math.min(threadsMax, Number(params.get('threads')) || Math.floor(threadsMax / 2) || 1));
    readSettings();
    document.body.dataset.engine = 'ready';
    await newGame();
}
start();

// Once loaded, the page works without the network: a service worker keeps its files.
if ('serviceWorker' in navigator && location.protocol !== 'file:')
    navigator.serviceWorker.register('sw.js').catch(() => {
        // a page without the copy still works while it is online
    });
