// Figures of the engine in the tab (bench/web_bench.sh runs it): bench speed of both builds,
// the threaded build's speed at 1, 2 and 4 threads, and the browser's memory with the table at
// 16 MB, 64 MB and the tab's cap. Prints a table; asserts nothing (speed depends on the machine).
//   node web/test/measure.mjs SITE
import { readFileSync, readdirSync } from 'node:fs';
import { closeBrowser, launchBrowser, serve, sleep } from './browser-support.mjs';

const [site] = process.argv.slice(2);
const SEARCH_MS = Number(process.env.TARVOK_WEB_SEARCH_MS ?? 5000);

async function openEngine(browser, isolated, hash = 64) {
    const server = await serve(site, isolated);
    const page = await browser.newPage();
    await page.goto(`${server.url}?hash=${hash}`);
    await page.waitForSelector('body[data-engine=ready]', { timeout: 30000 });
    // The page's own searches (a new game) are over: the measurements have the engine alone.
    await page.evaluate(() => {
        tarvokPage.engine.send('setoption name UCI_LimitStrength value false');
        return tarvokPage.engine.ready();
    });
    return { page, server };
}

// Sends lines, waits for a line matching `pattern`; returns it.
function ask(page, lines, pattern, timeoutMs = 120000) {
    return page.evaluate(
        (lines, pattern, timeoutMs) => {
            const engine = tarvokPage.engine;
            const found = engine.waitFor((line) => new RegExp(pattern).test(line), timeoutMs, pattern);
            for (const line of lines) engine.send(line);
            return found;
        },
        lines,
        pattern,
        timeoutMs,
    );
}

// Resident memory of the browser's processes (kilobytes): all of them, and the largest.
function browserMemory(rootPid) {
    const children = new Map();
    for (const entry of readdirSync('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        try {
            const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
            const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
            if (!children.has(parent)) children.set(parent, []);
            children.get(parent).push(Number(entry));
        } catch {
            // gone meanwhile
        }
    }
    let total = 0;
    let largest = 0;
    const visit = (pid) => {
        try {
            const rss = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0);
            total += rss;
            largest = Math.max(largest, rss);
        } catch {
            return;
        }
        for (const child of children.get(pid) ?? []) visit(child);
    };
    visit(rootPid);
    return { total, largest };
}

const browser = await launchBrowser();
const rows = [];
try {
    for (const [variant, isolated] of [['threads', true], ['single', false]]) {
        const { page, server } = await openEngine(browser, isolated);
        await ask(page, ['bench'], '^\\d+ nodes$');
        const nps = await page.evaluate(() => tarvokPage.log.findLast((line) => / nps$/.test(line)));
        rows.push(`${variant.padEnd(8)} bench: ${nps}`);
        if (variant === 'threads')
            for (const threads of [1, 2, 4]) {
                const info = [];
                const last = await ask(
                    page,
                    ['ucinewgame', `setoption name Threads value ${threads}`, 'position startpos', 'isready'],
                    '^readyok$',
                );
                void last;
                await ask(page, [`go movetime ${SEARCH_MS}`], '^bestmove');
                const line = await page.evaluate(() => tarvokPage.log.findLast((l) => / nps \d+/.test(l) && l.includes(' pv ')));
                info.push(line);
                rows.push(`threads  Threads ${threads}, go movetime ${SEARCH_MS} from the start: ${/nps (\d+)/.exec(line)[1]} nps (${/depth (\d+)/.exec(line)[0]})`);
            }
        await page.close();
        server.close();
        // Each table size in a tab of its own, which starts with it (a tab's memory never shrinks).
        for (const hash of [16, 64, 1024]) {
            const tab = await openEngine(browser, isolated, hash);
            await ask(tab.page, ['position startpos', 'go depth 10'], '^bestmove');
            await sleep(500);
            const memory = browserMemory(browser.process().pid);
            const table = await tab.page.evaluate(() => tarvokPage.log.findLast((line) => /^info string hash/.test(line)));
            rows.push(
                `${variant.padEnd(8)} Hash ${String(hash).padStart(4)} (${table}): browser ${(memory.total / 1024).toFixed(0)} MB resident in all, ` +
                    `the tab's process ${(memory.largest / 1024).toFixed(0)} MB`,
            );
            await tab.page.close();
            tab.server.close();
        }
    }
} finally {
    await closeBrowser(browser);
}
console.log(rows.join('\n'));
