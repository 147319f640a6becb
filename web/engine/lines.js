// The threadless build's input (src/shell/webinput.cpp): the queue of lines lives in the
// worker's script (worker.js), and the two waiting calls pause the program so that the worker
// can take its messages meanwhile.
mergeInto(LibraryManager.library, {
    tarvok_line_waits: function () {
        return Module['tarvokLines'].waits() ? 1 : 0;
    },
    tarvok_take_line: function (out, size) {
        return Module['tarvokLines'].take(out, size);
    },
    tarvok_wait_for_line__deps: ['$Asyncify'],
    tarvok_wait_for_line: function () {
        return Asyncify.handleSleep(function (wakeUp) {
            Module['tarvokLines'].whenLine(function () {
                wakeUp(0);
            });
        });
    },
    tarvok_take_messages__deps: ['$Asyncify'],
    tarvok_take_messages: function () {
        return Asyncify.handleSleep(function (wakeUp) {
            Module['tarvokLines'].letMessagesIn(function () {
                wakeUp(0);
            });
        });
    },
});
