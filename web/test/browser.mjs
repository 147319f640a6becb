// The page in a real browser (Debian's headless Chromium through puppeteer-core): for each engine
// build, served as it needs (threads: cross-origin isolated; single: an ordinary host), the page
// loads and picks that build, the engine in the tab gives the bench's node count and refuses a
// setting above the tab's cap, plays from a book the page gives it, a game is played by clicking
// squares against it to the game's end with only legal moves, analysis of a FEN and of a PGN
// shows MultiPV lines that are legal in the position shown, and the page opens again with its
// server gone. A page whose engine cannot start says so. Screenshots of play and analysis are
// kept in the artefact directory.
//
//   node web/test/browser.mjs SITE ARTEFACTS BENCH_NODES
//
// Every failure is printed; the exit status is 1 when there was one.
import { Chess } from 'chess.js';
import { mkdirSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { closeBrowser, launchBrowser, serve, sleep } from './browser-support.mjs';

const [site, artefacts, benchNodes] = process.argv.slice(2);
if (!site || !artefacts || !benchNodes) {
    console.error('usage: node web/test/browser.mjs SITE ARTEFACTS BENCH_NODES');
    process.exit(2);
}
// The screenshots of this run alone: a failure's from an earlier run would mislead.
mkdirSync(artefacts, { recursive: true });
for (const file of readdirSync(artefacts)) if (file.endsWith('.png')) rmSync(join(artefacts, file));
const failures = [];
function check(condition, what) {
    if (!condition) {
        failures.push(what);
        console.log(`FAILED: ${what}`);
    }
}

// Waits until fn (run in the page) returns something true, and returns it.
async function until(page, fn, arg, timeoutMs, what) {
    const started = Date.now();
    for (;;) {
        const value = await page.evaluate(fn, arg);
        if (value) return value;
        if (Date.now() - started > timeoutMs) throw new Error(`timed out: ${what}`);
        await sleep(100);
    }
}

// The engine's answer in the tab to a command: the log lines from the first that `test` accepts.
async function engineAnswer(page, command, pattern, timeoutMs) {
    return page.evaluate(
        (command, pattern, timeoutMs) => {
            const engine = tarvokPage.engine;
            const answer = engine.waitFor((line) => new RegExp(pattern).test(line), timeoutMs, `no answer to ${command}`);
            engine.send(command);
            return answer;
        },
        command,
        pattern,
        timeoutMs,
    );
}

async function clickSquare(page, square) {
    // Looked up and measured in one step: the board redraws its squares after every move.
    const centre = await page.evaluate((square) => {
        const box = document.querySelector(`#board rect[data-square="${square}"]`).getBoundingClientRect();
        return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    }, square);
    await page.mouse.click(centre.x, centre.y);
}

// Every move of `moves` (coordinate notation) legal from the start position.
function legalGame(moves) {
    const game = new Chess();
    for (const move of moves) {
        try {
            game.move(move);
        } catch {
            return false;
        }
    }
    return true;
}

// One game against the engine at a fast time control: the player's moves are random legal
// ones, made by clicking the squares (and the queen in the promotion dialog).
async function playGame(page, variant, colour) {
    await page.click('#tab-play');
    await page.select('#play-colour', colour);
    await page.$eval('#time-control', (input) => (input.value = '0.2+0.1'));
    await page.$eval('#limit-strength', (box) => (box.checked = false));
    await page.$eval('#limit-strength', (box) => box.dispatchEvent(new Event('change')));
    await page.click('#new-game');
    const latencies = [];
    let clicks = 0;
    let retries = 0;
    for (let turn = 0; turn < 400; ++turn) {
        const state = await until(
            page,
            () => {
                const game = tarvokPage.game();
                return game.over || (game.turn === game.human && !game.thinking) ? game : null;
            },
            null,
            30000,
            `${variant}: the engine's move`,
        );
        if (state.replyStarted && state.moveClicked) latencies.push(state.replyStarted - state.moveClicked);
        if (state.over) break;
        const moves = await page.evaluate(() => tarvokPage.legalMoves());
        const move = moves[Math.floor(Math.random() * moves.length)];
        // As a player does: once the engine's move stands on the board. A click the board did
        // not take (on a loaded machine, during its animation) is made again, as a player would.
        await until(page, () => tarvokPage.boardShowsGame(), null, 5000, `${variant}: the board shows the game`);
        let made = false;
        for (let attempt = 0; attempt < 3 && !made; ++attempt) {
            if (attempt > 0) await page.evaluate(() => tarvokPage.board.cancelMoveInput());
            await sleep(200);
            await clickSquare(page, move.from);
            await clickSquare(page, move.to);
            if (move.promotion) {
                const queen = await page.waitForSelector(`.promotion-dialog [data-piece="${colour}q"]`, { timeout: 5000 });
                await queen.click();
            }
            made = await until(
                page,
                (count) => tarvokPage.game().moves.length > count || tarvokPage.game().over,
                state.moves.length,
                3000,
                '',
            ).catch(() => false);
            if (!made) ++retries;
        }
        check(made, `${variant}: the clicked move ${move.from}${move.to} was made`);
        if (!made) break;
        ++clicks;
    }
    const game = await page.evaluate(() => tarvokPage.game());
    await page.screenshot({ path: `${artefacts}/play-${variant}.png` });
    check(game.over, `${variant}: the game ended`);
    check(!/sent a move/.test(game.over ?? ''), `${variant}: the engine's moves were legal (${game.over})`);
    check(legalGame(game.moves), `${variant}: every move of the game is legal: ${game.moves.join(' ')}`);
    latencies.sort((a, b) => a - b);
    const median = latencies.length ? latencies[Math.floor(latencies.length / 2)].toFixed(0) : '-';
    console.log(
        `${variant}: game as ${colour === 'w' ? 'White' : 'Black'}, ${game.moves.length} half-moves (${clicks} clicked, ${retries} clicked again), ` +
            `all legal: ${game.over}; clicked move to the engine's search under way: median ${median} ms, ` +
            `most ${latencies.length ? latencies.at(-1).toFixed(0) : '-'} ms`,
    );
}

// A book the page gives the engine as a file: its move is played. The book has one game in which
// 1. e4 a6 2. e5 is answered by d5, the en passant move's double push.
async function bookGivenByThePage(page, variant) {
    const book = [...readFileSync(new URL('../../tests/data/polyglot-small.bin', import.meta.url))];
    const move = await page.evaluate(async (book) => {
        const engine = tarvokPage.engine;
        engine.worker.postMessage({ file: 'small.bin', data: new Uint8Array(book) });
        for (const line of ['setoption name BookFile value small.bin', 'setoption name OwnBook value true', 'position startpos moves e2e4 a7a6 e4e5'])
            engine.send(line);
        const answer = (await engine.go('movetime 5000')).move;
        engine.send('setoption name OwnBook value false');
        return answer;
    }, book);
    check(move === 'd7d5', `${variant}: the page's book gives d7d5, not ${move}`);
    console.log(`${variant}: a book given by the page: its move ${move} played`);
}

// The lines shown for the position on the board: each one legal there, as many as asked for.
async function checkLines(page, variant, what, count) {
    const shown = await until(
        page,
        (count) => {
            const analysis = tarvokPage.analysis();
            const lines = analysis.lines.filter((line) => line && line.depth >= 6);
            return lines.length >= count ? analysis : null;
        },
        count,
        30000,
        `${variant}: ${count} lines for ${what}`,
    );
    for (const [i, line] of shown.lines.entries()) {
        const position = new Chess(shown.fen);
        let legal = line.pv.length > 0;
        for (const move of line.pv) {
            try {
                position.move(move);
            } catch {
                legal = false;
                break;
            }
        }
        check(legal && line.san.length === line.pv.length, `${variant}: line ${i + 1} of ${what} is legal: ${line.pv.join(' ')}`);
    }
    return shown;
}

const PGN = `[Event "Casual game"]
[White "A"]
[Black "B"]
[Result "*"]

1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O *`;
const FEN = 'r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R2QK2R w KQ - 0 9';

async function analyse(page, variant) {
    await page.click('#tab-analyse');
    await page.select('#multipv', '3');
    await page.$eval('#multipv', (select) => select.dispatchEvent(new Event('change')));
    await page.$eval('#fen', (input, fen) => (input.value = fen), FEN);
    await page.click('#load-fen');
    const fenShown = await checkLines(page, variant, 'the FEN', 3);
    check(fenShown.fen === FEN, `${variant}: the FEN set up (${fenShown.fen})`);

    await page.$eval('#pgn', (area, pgn) => (area.value = pgn), PGN);
    await page.click('#load-pgn');
    const expected = new Chess();
    expected.loadPgn(PGN);
    const pgnShown = await checkLines(page, variant, 'the PGN', 3);
    check(pgnShown.fen === expected.fen(), `${variant}: the PGN's last position shown (${pgnShown.fen})`);
    await page.click('#back');
    expected.undo();
    const backShown = await checkLines(page, variant, 'the PGN one move back', 3);
    check(backShown.fen === expected.fen(), `${variant}: one move back (${backShown.fen})`);
    await page.screenshot({ path: `${artefacts}/analyse-${variant}.png` });

    // The time from stop to bestmove, as the page sees it.
    const stopMs = await page.evaluate(async () => {
        const engine = tarvokPage.engine;
        const bestmove = engine.waitFor((line) => line.startsWith('bestmove'), 10000, 'no bestmove after stop');
        const sent = performance.now();
        document.getElementById('run-engine').click();
        await bestmove;
        return performance.now() - sent;
    });
    console.log(`${variant}: analysis of a FEN and a PGN (and one move back): 3 legal lines each; stop to bestmove ${stopMs.toFixed(0)} ms`);
}

async function runVariant(browser, variant, isolated) {
    const server = await serve(site, isolated);
    const page = await browser.newPage();
    await page.setViewport({ width: 1200, height: 820 });
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    page.on('requestfailed', (request) => errors.push(`request failed: ${request.url()}`));
    page.on('request', (request) => {
        if (!request.url().startsWith(server.url) && !request.url().startsWith('data:'))
            errors.push(`a request outside the page's own host: ${request.url()}`);
    });
    try {
        await page.goto(server.url);
        await page.waitForSelector('body[data-engine=ready]', { timeout: 30000 });
        const chosen = await page.evaluate(() => [tarvokPage.variant, self.crossOriginIsolated]);
        check(chosen[0] === variant && chosen[1] === isolated, `${variant}: the page chose ${chosen[0]} (isolated: ${chosen[1]})`);

        const bench = await engineAnswer(page, 'bench', '^\\d+ nodes$', 120000);
        check(bench === `${benchNodes} nodes`, `${variant}: bench in the tab gives ${benchNodes} nodes, not ${bench}`);
        const nps = await until(page, () => tarvokPage.log.findLast((line) => / nps$/.test(line)), null, 5000, 'bench nps');
        console.log(`${variant}: bench in the tab: ${bench}, ${nps}`);
        const cap = variant === 'threads' ? 32 : 1;
        for (const [command, refusal] of [
            ['setoption name Hash value 4096', 'info string Hash 4096 is outside 2..1024: nothing changed'],
            [`setoption name Threads value ${cap + 1}`, `info string Threads ${cap + 1} is outside 1..${cap}: nothing changed`],
        ]) {
            const answer = await engineAnswer(page, command, '^info string', 5000);
            check(answer === refusal, `${variant}: ${command} answered "${answer}"`);
        }

        await bookGivenByThePage(page, variant);
        await playGame(page, variant, variant === 'threads' ? 'w' : 'b');
        await analyse(page, variant);
        check(errors.length === 0, `${variant}: the page had no errors: ${errors.join('; ')}`);
        errors.length = 0;
        await offline(page, variant, server);
        errors.splice(0, errors.length, ...errors.filter((error) => !/request failed/.test(error)));
        check(errors.length === 0, `${variant}: the page had no errors: ${errors.join('; ')}`);
    } catch (error) {
        check(false, `${variant}: ${error.message}`);
        await page.screenshot({ path: `${artefacts}/failure-${variant}.png` }).catch(() => {});
    } finally {
        await page.close();
        server.close();
    }
}

// Once loaded, the page opens again with its server gone and the browser offline, the engine
// included.
async function offline(page, variant, server) {
    await page.evaluate(async () => {
        await navigator.serviceWorker.ready;
        // The copy is complete once the worker is installed: every file is kept.
        const cache = await caches.open('tarvok-page');
        for (;;) {
            if ((await cache.keys()).length > 0 && navigator.serviceWorker.controller) return;
            await new Promise((resolve) => setTimeout(resolve, 100));
        }
    });
    server.close();
    await sleep(300);
    await page.setOfflineMode(true);
    try {
        await page.reload();
        await page.waitForSelector('body[data-engine=ready]', { timeout: 30000 });
        const move = await page.evaluate(async () => {
            const engine = tarvokPage.engine;
            engine.send('position startpos moves e2e4');
            return (await engine.go('depth 6')).move;
        });
        check(/^[a-h][1-8][a-h][1-8]/.test(move), `${variant}: offline, the engine answered ${move}`);
        console.log(`${variant}: offline reload: the page and its engine start (bestmove ${move})`);
    } finally {
        await page.setOfflineMode(false);
    }
}

// A page whose engine script is missing says so on the page.
async function missingEngine(browser) {
    const server = await serve(site, false);
    const page = await browser.newPage();
    try {
        await page.goto(`${server.url}?engine=missing`);
        const text = await page
            .waitForSelector('#problem:not([hidden])', { timeout: 30000 })
            .then((box) => box.evaluate((element) => element.textContent));
        check(/cannot start|stopped/.test(text), `a missing engine is reported: "${text}"`);
        console.log(`missing engine: the page says "${text}"`);
    } catch (error) {
        check(false, `a missing engine is reported: ${error.message}`);
    } finally {
        await page.close();
        server.close();
    }
}

const browser = await launchBrowser();
try {
    await runVariant(browser, 'threads', true);
    await runVariant(browser, 'single', false);
    await missingEngine(browser);
} finally {
    await closeBrowser(browser);
}
if (failures.length > 0) {
    console.log(`${failures.length} failed`);
    process.exit(1);
}
console.log(`every check passed; screenshots in ${artefacts}`);
