#!/usr/bin/env node
// Serves the built page (build-web/site by default) on localhost, for development and for the
// browser tests. The page is served cross-origin isolated (the COOP and COEP headers), which the
// threaded engine needs; --no-isolation leaves the headers out, as an ordinary static host does,
// and the page then runs the single-threaded engine. Needs nothing but node.
//
//   node web/serve.mjs [--port N] [--no-isolation] [DIR]
//
// --port 0 takes any free port. The first line on stdout is the address.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.svg': 'image/svg+xml',
    '.png': 'image/png',
    '.json': 'application/json',
    '.txt': 'text/plain; charset=utf-8',
};

function options(argv) {
    const chosen = { port: 8030, isolated: true, dir: null };
    for (let i = 0; i < argv.length; ++i) {
        if (argv[i] === '--port') chosen.port = Number(argv[++i]);
        else if (argv[i] === '--no-isolation') chosen.isolated = false;
        else if (argv[i].startsWith('-')) {
            console.error('usage: node web/serve.mjs [--port N] [--no-isolation] [DIR]');
            process.exit(2);
        } else chosen.dir = argv[i];
    }
    const here = fileURLToPath(new URL('.', import.meta.url));
    chosen.dir = resolve(chosen.dir ?? join(here, '..', 'build-web', 'site'));
    return chosen;
}

const { port, isolated, dir } = options(process.argv.slice(2));

const server = createServer(async (request, response) => {
    const headers = { 'Cache-Control': 'no-cache' };
    if (isolated) {
        headers['Cross-Origin-Opener-Policy'] = 'same-origin';
        headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
        headers['Cross-Origin-Resource-Policy'] = 'same-origin';
    }
    let path;
    try {
        path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
        response.writeHead(400, headers).end('bad address');
        return;
    }
    // Nothing outside the served directory, whatever the address says.
    let file = normalize(join(dir, path));
    if (file !== dir && !file.startsWith(dir + sep)) {
        response.writeHead(403, headers).end('forbidden');
        return;
    }
    try {
        if ((await stat(file)).isDirectory()) file = join(file, 'index.html');
        const body = await readFile(file);
        headers['Content-Type'] = TYPES[extname(file)] ?? 'application/octet-stream';
        response.writeHead(200, headers).end(request.method === 'HEAD' ? undefined : body);
    } catch {
        response.writeHead(404, headers).end('not found');
    }
});

server.listen(port, '127.0.0.1', () => {
    const address = `http://127.0.0.1:${server.address().port}/`;
    console.log(address);
    console.error(`serving ${dir} ${isolated ? 'cross-origin isolated (threads)' : 'without isolation (single thread)'}`);
});
