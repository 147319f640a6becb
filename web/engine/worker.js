// Prepended to tarvok-threads.js and tarvok-single.js: the worker's side of the page protocol.
// Every message to the worker is one UCI command line (a string; a message with several lines is
// taken as that many lines), every message from it one line of the engine's output. Lines that
// arrive before the engine has started wait and are handed over in order. A message
// {file: NAME, data: TEXT or bytes} gives the engine a file instead: tarvok.ini (sent before
// `uci`, its settings are the engine's defaults, the Hash among them) or an opening book. The
// engine has no other files. A failure (no WebAssembly, no memory) comes back as one line
// "error: ..."; the engine answers nothing after it.
//
// The pthread workers of the threaded build load this script too; only the worker the page
// started speaks to the page.
if (!Module['ENVIRONMENT_IS_PTHREAD']) {
    Module['arguments'] = [];
    Module['print'] = function (line) {
        postMessage(line);
    };
    Module['printErr'] = function (line) {
        console.warn('tarvok: ' + line);
    };
    Module['onAbort'] = function (what) {
        postMessage('error: the engine stopped: ' + what);
    };

    // Lines from the page, kept as bytes with their line feeds, in arrival order.
    const encoder = new TextEncoder();
    const lines = [];
    let fileSystemReady = false; // files can be written
    let engineStarted = false; // lines can be handed to the engine's own queue
    let lineArrived = null; // the paused engine's continuation, waiting for a line
    let messagesTaken = null; // the paused engine's continuation, letting messages in

    // The program's memory as it is now (it may have grown, from another thread too).
    const memory = function () {
        return new Uint8Array(wasmMemory.buffer);
    };

    const handOver = function () {
        // With threads the engine thread has a queue of its own: each line goes there at once.
        if (!engineStarted || !Module['_tarvok_page_line']) return;
        while (lines.length > 0) {
            const line = lines.shift();
            const pointer = Module['_malloc'](line.length);
            const heap = memory();
            heap.set(line.subarray(0, line.length - 1), pointer);
            heap[pointer + line.length - 1] = 0; // the line feed's place
            Module['_tarvok_page_line'](pointer);
            Module['_free'](pointer);
        }
    };

    // Files that came before the file system was there.
    const files = [];
    const writeFile = function (file) {
        try {
            FS.writeFile(file.file, typeof file.data === 'string' ? file.data : new Uint8Array(file.data));
        } catch (error) {
            postMessage('info string the page\'s file ' + file.file + ' cannot be written: ' + error);
        }
    };
    Module['preRun'] = [function () {
        files.forEach(writeFile);
        files.length = 0;
        fileSystemReady = true;
    }];

    self.onmessage = function (event) {
        if (event.data && typeof event.data.file === 'string') {
            if (fileSystemReady) writeFile(event.data);
            else files.push(event.data);
            return;
        }
        if (typeof event.data !== 'string') return;
        for (const line of event.data.split(/\r?\n/)) lines.push(encoder.encode(line + '\n'));
        if (event.data.endsWith('\n')) lines.pop(); // "uci\n" is one line, not two
        handOver();
        if (lineArrived && lines.length > 0) {
            const resume = lineArrived;
            lineArrived = null;
            resume();
        }
    };

    Module['onRuntimeInitialized'] = function () {
        engineStarted = true;
        handOver();
    };

    // The threadless build's view of the queue (web/engine/lines.js calls these).
    Module['tarvokLines'] = {
        waits: function () {
            return lines.length > 0;
        },
        // At most size - 1 bytes of the front line into the program's memory at `out`, with a
        // terminating zero; the rest of a longer line stays at the front.
        take: function (out, size) {
            if (lines.length === 0) return 0;
            const front = lines[0];
            const count = Math.min(front.length, size - 1);
            const heap = memory();
            heap.set(front.subarray(0, count), out);
            heap[out + count] = 0;
            if (count === front.length)
                lines.shift();
            else
                lines[0] = front.subarray(count);
            return count;
        },
        whenLine: function (resume) {
            if (lines.length > 0)
                resume();
            else
                lineArrived = resume;
        },
        // A message posted to itself comes back after every message already waiting for the
        // worker (and without the delay a timer has).
        letMessagesIn: function (resume) {
            if (!messagesTaken) {
                const channel = new MessageChannel();
                channel.port1.onmessage = function () {
                    const continuation = messagesTaken.pending;
                    messagesTaken.pending = null;
                    continuation();
                };
                messagesTaken = {port: channel.port2, pending: null};
            }
            messagesTaken.pending = resume;
            messagesTaken.port.postMessage(0);
        },
    };
}
