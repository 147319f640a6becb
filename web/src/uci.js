// Talks UCI to Tarvok's worker (tarvok-threads.js or tarvok-single.js), as any GUI does over a
// pipe: one message is one line each way. The page never touches the engine otherwise.

// The threaded engine needs shared memory, which only a cross-origin isolated page has.
export function canRunThreads() {
    return typeof SharedArrayBuffer !== 'undefined' && self.crossOriginIsolated === true;
}

// One `info ... pv ...` line taken apart: depth, multipv, score, nodes, nps, time, pv (moves in
// coordinate notation). Null for other info lines.
export function parseInfo(line) {
    if (!line.startsWith('info ') || !line.includes(' pv ')) return null;
    const words = line.split(' ');
    const info = { multipv: 1, pv: [] };
    for (let i = 1; i < words.length; ++i) {
        const word = words[i];
        if (word === 'pv') {
            info.pv = words.slice(i + 1).filter((move) => move.length > 0);
            break;
        }
        if (word === 'score') {
            info.scoreKind = words[++i]; // cp or mate
            info.score = Number(words[++i]);
            if (words[i + 1] === 'lowerbound' || words[i + 1] === 'upperbound') info.bound = words[++i];
        } else if (['depth', 'seldepth', 'multipv', 'nodes', 'nps', 'time', 'hashfull'].includes(word)) {
            info[word] = Number(words[++i]);
        }
    }
    return info;
}

export class UciEngine {
    // url: the worker script. onLine(line) hears every line; onFailure(text) once, when the
    // worker cannot start or stops.
    constructor(url, { onLine = () => {}, onFailure = () => {} } = {}) {
        this.url = url;
        this.onLine = onLine;
        this.onFailure = onFailure;
        this.options = {}; // name -> {type, default, min, max} from the handshake
        this.searches = []; // the resolvers of the searches that await their bestmove, oldest first
        this.waiters = [];
        this.failed = null;
        this.worker = null;
    }

    // Starts the worker and runs the handshake; resolves when the engine answered uciok. `files`
    // (name -> text) are given to the engine first: tarvok.ini's settings are its defaults.
    start({ files = {}, timeoutMs = 30000 } = {}) {
        try {
            this.worker = new Worker(this.url);
        } catch (error) {
            return Promise.reject(this.fail(`the engine's worker cannot start: ${error.message}`));
        }
        this.worker.onmessage = (event) => this.receive(String(event.data));
        this.worker.onerror = (event) => {
            event.preventDefault?.();
            this.fail(`the engine's worker cannot start: ${event.message || 'its script did not load'}`);
        };
        for (const [file, data] of Object.entries(files)) this.worker.postMessage({ file, data });
        // Sent at once: the worker keeps lines that come before the engine has started.
        this.send('uci');
        return this.waitFor((line) => line === 'uciok', timeoutMs, 'the engine did not answer uci');
    }

    send(line) {
        if (this.worker && !this.failed) this.worker.postMessage(line);
    }

    setOption(name, value) {
        this.send(`setoption name ${name} value ${value}`);
    }

    // Resolves on readyok: everything sent before has been carried out.
    ready(timeoutMs = 60000) {
        this.send('isready');
        return this.waitFor((line) => line === 'readyok', timeoutMs, 'the engine did not answer isready');
    }

    // Sends `go ...`; resolves with {move, ponder} when its bestmove comes. The tag names the
    // search while it runs (currentTag), so that its info lines can be told from an older one's.
    go(parameters, tag = null) {
        return new Promise((resolve, reject) => {
            this.searches.push({ resolve, reject, tag });
            this.send(`go ${parameters}`);
        });
    }

    stop() {
        this.send('stop');
    }

    // The tag of the search the engine's lines now come from.
    get currentTag() {
        return this.searches[0]?.tag ?? null;
    }

    get searching() {
        return this.searches.length > 0;
    }

    // Resolves with the first line that satisfies `test`, or rejects after timeoutMs.
    waitFor(test, timeoutMs, why) {
        return new Promise((resolve, reject) => {
            const waiter = { test, resolve, reject };
            waiter.timer = setTimeout(() => {
                this.waiters = this.waiters.filter((other) => other !== waiter);
                reject(new Error(why));
            }, timeoutMs);
            this.waiters.push(waiter);
        });
    }

    terminate() {
        this.worker?.terminate();
        this.worker = null;
        for (const search of this.searches) search.reject(new Error('the engine was stopped'));
        this.searches = [];
    }

    receive(line) {
        if (line.startsWith('error: ')) {
            this.fail(line.slice(7));
            return;
        }
        if (line.startsWith('option name ')) this.readOption(line);
        if (line.startsWith('bestmove ')) {
            const words = line.split(' ');
            const search = this.searches.shift();
            search?.resolve({ move: words[1], ponder: words[3] ?? null });
        }
        for (const waiter of this.waiters.slice())
            if (waiter.test(line)) {
                clearTimeout(waiter.timer);
                this.waiters = this.waiters.filter((other) => other !== waiter);
                waiter.resolve(line);
            }
        this.onLine(line);
    }

    readOption(line) {
        const match = /^option name (.+?) type (\w+)(.*)$/.exec(line);
        if (!match) return;
        const option = { type: match[2] };
        const rest = match[3].trim().split(' ');
        for (let i = 0; i + 1 < rest.length; i += 2) option[rest[i]] = rest[i + 1];
        this.options[match[1]] = option;
    }

    fail(text) {
        if (this.failed) return this.failed;
        this.failed = new Error(text);
        for (const search of this.searches) search.reject(this.failed);
        this.searches = [];
        for (const waiter of this.waiters) {
            clearTimeout(waiter.timer);
            waiter.reject(this.failed);
        }
        this.waiters = [];
        this.onFailure(text);
        return this.failed;
    }
}
