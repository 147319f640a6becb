// Writes the page into the site directory: the bundle of web/src (chess.js and cm-chessboard
// included, so that the page needs nothing from anywhere else), the HTML and CSS, the board's
// assets, and the engine's worker scripts of both builds beside them.
//   node web/build.mjs SITE THREADS_BUILD SINGLE_BUILD
import { build } from 'esbuild';
import { cpSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = dirname(fileURLToPath(import.meta.url));
const [site, threads, single] = process.argv.slice(2);
if (!site || !threads || !single) {
    console.error('usage: node web/build.mjs SITE THREADS_BUILD SINGLE_BUILD');
    process.exit(2);
}
rmSync(site, { recursive: true, force: true });
mkdirSync(site, { recursive: true });

await build({
    entryPoints: [join(web, 'src', 'app.js')],
    bundle: true,
    format: 'esm',
    minify: true,
    sourcemap: false,
    target: ['chrome100', 'firefox100', 'safari15'],
    outfile: join(site, 'app.js'),
    logLevel: 'warning',
});
for (const file of ['index.html', 'style.css']) cpSync(join(web, file), join(site, file));
const board = join(web, 'node_modules', 'cm-chessboard', 'assets');
const assets = join(site, 'assets');
cpSync(join(board, 'chessboard.css'), join(assets, 'chessboard.css'));
cpSync(join(board, 'pieces', 'standard.svg'), join(assets, 'pieces', 'standard.svg'));
for (const extension of ['markers', 'promotion-dialog']) {
    const from = join(board, 'extensions', extension);
    cpSync(join(from, `${extension}.css`), join(assets, 'extensions', extension, `${extension}.css`));
    if (extension === 'markers') cpSync(join(from, 'markers.svg'), join(assets, 'extensions', extension, 'markers.svg'));
}
for (const [dir, name] of [[threads, 'tarvok-threads'], [single, 'tarvok-single']])
    for (const suffix of ['.js', '.wasm', '.worker.js'])
        if (suffix !== '.worker.js' || name === 'tarvok-threads')
            cpSync(join(dir, name + suffix), join(site, name + suffix));
// The licences of what the bundle and the assets contain.
for (const pkg of ['chess.js', 'cm-chessboard'])
    cpSync(join(web, 'node_modules', pkg, 'LICENSE'), join(site, 'licenses', `${pkg}.txt`));

// The service worker, with every file of the page to keep.
function filesIn(dir) {
    return readdirSync(dir).flatMap((name) => {
        const path = join(dir, name);
        return statSync(path).isDirectory() ? filesIn(path) : [relative(site, path)];
    });
}
const files = ['./', ...filesIn(site).filter((file) => !file.startsWith('licenses')).sort()];
const worker = readFileSync(join(web, 'sw.js'), 'utf8').replace(
    'const FILES = []; // filled in by build.mjs',
    `const FILES = ${JSON.stringify(files)};`,
);
writeFileSync(join(site, 'sw.js'), worker);
