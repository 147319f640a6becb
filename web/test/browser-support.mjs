// What the browser tests and the browser benchmark share: Debian's headless Chromium started
// through puppeteer-core (never a downloaded browser), and web/serve.mjs serving the page.
import puppeteer from 'puppeteer-core';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The first of Debian's Chromium programs on the PATH.
export function findChromium() {
    for (const name of ['chromium-headless-shell', 'chromium', 'chromium-browser']) {
        try {
            return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
        } catch {
            // the next name
        }
    }
    return null;
}

export async function launchBrowser() {
    const executablePath = findChromium();
    if (!executablePath) throw new Error('no Chromium on the PATH');
    const profile = mkdtempSync(join(tmpdir(), 'tarvok-chromium-'));
    const args = [
        '--headless',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        `--user-data-dir=${profile}`,
    ];
    // Chromium's sandbox refuses to start as root.
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    const browser = await puppeteer.launch({ executablePath, args, headless: true });
    // The profile goes once the browser has ended (closeBrowser): it writes there until then.
    browser.tarvokProfile = profile;
    return browser;
}

export async function closeBrowser(browser) {
    await browser.close();
    try {
        rmSync(browser.tarvokProfile, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
    } catch (error) {
        console.error(`the browser's profile ${browser.tarvokProfile} stays: ${error.message}`);
    }
}

// web/serve.mjs on a free port; {url, close, pid}.
export async function serve(site, isolated) {
    const script = join(dirname(fileURLToPath(import.meta.url)), '..', 'serve.mjs');
    const server = spawn(process.execPath, [script, '--port', '0', ...(isolated ? [] : ['--no-isolation']), site], {
        stdio: ['ignore', 'pipe', 'ignore'],
    });
    const url = await new Promise((resolve, reject) => {
        server.stdout.once('data', (data) => resolve(String(data).split('\n')[0].trim()));
        server.once('exit', () => reject(new Error('web/serve.mjs did not start')));
    });
    return { url, close: () => server.exitCode === null && server.kill() };
}
