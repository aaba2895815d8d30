// A throw-away web site for the journeys: brelvanto-build writes the mail handler script into a
// temporary folder and prints the form snippet, which is pasted into a small UTF-8 page the way a
// site owner would; PHP's built-in server serves the folder on 127.0.0.1 with sendmail replaced
// by capture-mail.sh; Debian's Chromium, driven by playwright-core, is the visitor's browser.
//
// Nothing here waits without a limit: every child process, server start, page load and click has
// a timeout, and close() stops the server and the browser and removes the folder.

import { execFile, spawn } from 'node:child_process';
import { accessSync, constants as fsConstants, statSync } from 'node:fs';
import { mkdir, mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const testsDir = path.resolve(here, '..');
export const repoRoot = path.resolve(testsDir, '../..');
const captureScript = path.join(testsDir, 'capture-mail.sh');

const companionTimeoutMs = 10_000;
const serverStartTimeoutMs = 10_000;
const serverStopTimeoutMs = 5_000;
const browserLaunchTimeoutMs = 30_000;
const actionTimeoutMs = 10_000;
const navigationTimeoutMs = 15_000;
const closeTimeoutMs = 15_000;

const chromiumArgs = [
  '--headless',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

function isExecutableFile(file) {
  try {
    accessSync(file, fsConstants.X_OK);
    return statSync(file).isFile();
  } catch {
    return false;
  }
}

function findOnPath(names) {
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    if (!dir) continue;
    for (const name of names) {
      const candidate = path.join(dir, name);
      if (isExecutableFile(candidate)) return candidate;
    }
  }
  return undefined;
}

// The browser is never downloaded: it is the system's Chromium, or the one BRELVANTO_CHROMIUM
// names. A missing browser is an error, so the journeys fail rather than pass unseen.
export function findChromium() {
  const chosen = process.env.BRELVANTO_CHROMIUM;
  if (chosen) {
    if (!isExecutableFile(chosen)) {
      throw new Error(`BRELVANTO_CHROMIUM is "${chosen}", which is not an executable file`);
    }
    return chosen;
  }
  const found = findOnPath(['chromium', 'chromium-browser']);
  if (!found) {
    throw new Error(
      'Chromium not found: install Debian\'s "chromium" package (scripts/setup.sh does) ' +
        'or set BRELVANTO_CHROMIUM to the browser');
  }
  return found;
}

export function findPhp() {
  const found = findOnPath(['php']);
  if (!found) {
    throw new Error('PHP not found: install Debian\'s "php-cli" package (scripts/setup.sh does)');
  }
  return found;
}

export function findCompanion() {
  const companion =
    process.env.BRELVANTO_BUILD ?? path.join(repoRoot, 'build', 'src', 'cli', 'brelvanto-build');
  if (!isExecutableFile(companion)) {
    throw new Error(
      `brelvanto-build not found at "${companion}": build it, or set BRELVANTO_BUILD to it`);
  }
  return companion;
}

function run(file, args, options) {
  return new Promise((resolve) => {
    execFile(file, args, { encoding: 'utf8', ...options }, (error, stdout, stderr) => {
      resolve({ error, stdout, stderr });
    });
  });
}

// Quoting for the shell that PHP runs sendmail_path through.
function shellQuote(text) {
  return `'${text.replaceAll("'", `'\\''`)}'`;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.unref();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function waitForExit(child, timeoutMs) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve(true);
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(false), timeoutMs);
    child.once('exit', () => {
      clearTimeout(timer);
      resolve(true);
    });
  });
}

// The page a site owner makes: a minimal UTF-8 document with the snippet pasted into its body.
export function contactPage(snippet) {
  return [
    '<!DOCTYPE html>',
    '<html lang="en">',
    '<head>',
    '<meta charset="utf-8">',
    '<title>Contact us</title>',
    '</head>',
    '<body>',
    '<h1>Contact us</h1>',
    snippet.trimEnd(),
    '</body>',
    '</html>',
    '',
  ].join('\n');
}

// Runs the companion as a site owner would and lays out the site: site/ is the web server's
// folder (the page and the script), mail/ receives the captured messages, php-errors.log gets
// every warning and error PHP raises while serving.
export async function buildSite({ companionArgs, scriptName = 'contact.php' }) {
  const companion = findCompanion();
  const root = await mkdtemp(path.join(tmpdir(), 'brelvanto-browser-'));
  const site = {
    root,
    siteDir: path.join(root, 'site'),
    mailDir: path.join(root, 'mail'),
    errorLog: path.join(root, 'php-errors.log'),
    scriptName,
  };
  site.scriptPath = path.join(site.siteDir, scriptName);
  site.pagePath = path.join(site.siteDir, 'index.html');
  try {
    await mkdir(site.siteDir);
    await mkdir(site.mailDir);
    const args = [...companionArgs, site.scriptPath];
    const result = await run(companion, args, { timeout: companionTimeoutMs });
    if (result.error || result.stderr !== '') {
      throw new Error(
        `brelvanto-build ${JSON.stringify(args)} failed (${result.error?.message ?? 'stderr'}):\n` +
          result.stderr);
    }
    site.snippet = result.stdout;
    await writeFile(site.pagePath, contactPage(site.snippet));
  } catch (error) {
    await rm(root, { recursive: true, force: true });
    throw error;
  }
  return site;
}

async function startPhpOnce(site, port, { failingSendmail }) {
  const sendmail = failingSendmail
    ? `${shellQuote(captureScript)} --fail`
    : `${shellQuote(captureScript)} ${shellQuote(site.mailDir)}`;
  const child = spawn(findPhp(), [
    '-S', `127.0.0.1:${port}`,
    '-t', site.siteDir,
    '-d', `sendmail_path=${sendmail}`,
    '-d', 'display_errors=0',
    '-d', 'log_errors=1',
    '-d', `error_log=${site.errorLog}`,
    '-d', 'error_reporting=-1',
  ], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const started = await new Promise((resolve) => {
    const timer = setTimeout(() => resolve(false), serverStartTimeoutMs);
    const onData = (chunk) => {
      output += chunk;
      if (/Development Server .* started/.test(output)) {
        clearTimeout(timer);
        resolve(true);
      }
    };
    child.stdout.setEncoding('utf8').on('data', onData);
    child.stderr.setEncoding('utf8').on('data', onData);
    child.once('error', (error) => {
      output += `\n${error.message}`;
      clearTimeout(timer);
      resolve(false);
    });
    child.once('exit', () => {
      clearTimeout(timer);
      resolve(false);
    });
  });
  if (!started) {
    child.kill('SIGKILL');
    await waitForExit(child, serverStopTimeoutMs);
  }
  return { child, started, output: () => output };
}

// PHP's built-in server on a free loopback port. Another program can take the port between
// asking for it and PHP binding it, so a start that fails is tried again on a new port.
export async function startServer(site, { failingSendmail = false } = {}) {
  let last;
  for (let attempt = 0; attempt < 5; ++attempt) {
    const port = await freePort();
    last = await startPhpOnce(site, port, { failingSendmail });
    if (!last.started) {
      if (/Failed to listen|Address already in use/.test(last.output())) continue;
      break;
    }
    const { child } = last;
    const stopAtExit = () => child.kill('SIGKILL');
    process.once('exit', stopAtExit);
    return {
      url: `http://127.0.0.1:${port}/`,
      output: last.output,
      async stop() {
        process.removeListener('exit', stopAtExit);
        child.kill('SIGTERM');
        if (!(await waitForExit(child, serverStopTimeoutMs))) {
          child.kill('SIGKILL');
          await waitForExit(child, serverStopTimeoutMs);
        }
      },
    };
  }
  throw new Error(`PHP's built-in server did not start:\n${last?.output() ?? ''}`);
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: findChromium(),
    args: chromiumArgs,
    timeout: browserLaunchTimeoutMs,
  });
}

function bounded(promise, timeoutMs, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took over ${timeoutMs} ms`)), timeoutMs);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// Builds the site, serves it and starts the browser; close() undoes all three, also after a
// start that failed half-way.
export async function openSite({ companionArgs, scriptName, failingSendmail = false }) {
  const closers = [];
  const close = async () => {
    const failures = [];
    for (const closer of closers.reverse()) {
      await bounded(closer(), closeTimeoutMs, 'closing the site').catch((e) => failures.push(e));
    }
    closers.length = 0;
    if (failures.length > 0) throw failures[0];
  };
  try {
    const site = await buildSite({ companionArgs, scriptName });
    closers.push(() => rm(site.root, { recursive: true, force: true }));
    const server = await startServer(site, { failingSendmail });
    closers.push(() => server.stop());
    const browser = await launchBrowser();
    closers.push(() => browser.close());
    return {
      ...site,
      server,
      browser,
      formUrl: new URL('index.html', server.url).href,
      close,
      // A fresh visitor: a new browser context, on the contact page.
      async openForm() {
        const context = await browser.newContext();
        const page = await context.newPage();
        page.setDefaultTimeout(actionTimeoutMs);
        page.setDefaultNavigationTimeout(navigationTimeoutMs);
        await page.goto(this.formUrl);
        return page;
      },
      mails: () => readMails(site.mailDir),
      clearMails: () => clearMails(site.mailDir),
      phpProblems: () => phpProblems(site.errorLog),
    };
  } catch (error) {
    await close().catch(() => {});
    throw error;
  }
}

// One captured message: the header fields (names in lower case) and the body, with the line
// ends made "\n" so the tests can compare text however PHP or the browser ended the lines.
export function parseMail(raw) {
  const text = raw.replaceAll('\r\n', '\n');
  const split = text.indexOf('\n\n');
  const head = split < 0 ? text : text.slice(0, split);
  const body = split < 0 ? '' : text.slice(split + 2);
  const headers = {};
  for (const line of head.split('\n')) {
    if (/^[ \t]/.test(line)) throw new Error(`folded header line in captured mail:\n${raw}`);
    const colon = line.indexOf(':');
    if (colon < 1) throw new Error(`malformed header line "${line}" in captured mail:\n${raw}`);
    const name = line.slice(0, colon).toLowerCase();
    if (name in headers) throw new Error(`header "${name}" given twice in captured mail:\n${raw}`);
    headers[name] = line.slice(colon + 1).trim();
  }
  return { raw, headers, body };
}

export async function readMails(mailDir) {
  const names = (await readdir(mailDir)).filter((name) => name.endsWith('.eml')).sort();
  return Promise.all(
    names.map(async (name) => parseMail(await readFile(path.join(mailDir, name), 'utf8'))));
}

export async function clearMails(mailDir) {
  for (const name of await readdir(mailDir)) await rm(path.join(mailDir, name), { force: true });
}

// Warnings, notices and errors PHP logged while serving, e.g. "Undefined array key" when the
// script reads a field the form does not post.
export async function phpProblems(errorLog) {
  let log;
  try {
    log = await readFile(errorLog, 'utf8');
  } catch (error) {
    if (error.code === 'ENOENT') return [];
    throw error;
  }
  return log.split('\n').filter((line) => /PHP [A-Z][a-z]+( error)?:/.test(line));
}
