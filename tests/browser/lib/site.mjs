// A throw-away web site for the journeys: brelvanto-build writes the mail handler script into a
// temporary folder and prints the form snippet, which is pasted into a small UTF-8 page the way a
// site owner would; PHP's built-in server serves the folder on 127.0.0.1 with sendmail replaced
// by tests/lib/capture_sendmail.sh; Debian's Chromium, driven by playwright-core, is the visitor's browser.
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
const captureScript = path.join(testsDir, '..', 'lib', 'capture_sendmail.sh');
const mailReader = path.join(testsDir, '..', 'lib', 'read_mail.py');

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

// The page a site owner makes: a minimal document with the snippet pasted into its body, in
// UTF-8 or, for a site that has kept an old charset, in windows-1252.
export function contactPage(snippet, charset = 'utf-8') {
  return [
    '<!DOCTYPE html>',
    '<html lang="en">',
    '<head>',
    `<meta charset="${charset}">`,
    '<title>Contact us</title>',
    '</head>',
    '<body>',
    '<h1>Contact us \u2013 Kontakt f\u00fcr Gr\u00fc\u00dfe</h1>',
    snippet.trimEnd(),
    '</body>',
    '</html>',
    '',
  ].join('\n');
}

// Runs the companion as a site owner would and lays out the site: site/ is the web server's
// folder (the page and the script), mail/ receives the captured messages, php-errors.log gets
// every warning and error PHP raises while serving. PHP's built-in server calls every .html
// file UTF-8, so a windows-1252 page is a small PHP page that says its charset in the header
// and holds the bytes of that charset.
export async function buildSite({ companionArgs, scriptName = 'contact.php', pageCharset }) {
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
  site.pageName = pageCharset === 'windows-1252' ? 'index.php' : 'index.html';
  site.pagePath = path.join(site.siteDir, site.pageName);
  try {
    await mkdir(site.siteDir);
    await mkdir(site.mailDir);
    const args = ['--quiet', ...companionArgs, site.scriptPath];
    const result = await run(companion, args, { timeout: companionTimeoutMs });
    if (result.error || result.stderr !== '') {
      throw new Error(
        `brelvanto-build ${JSON.stringify(args)} failed (${result.error?.message ?? 'stderr'}):\n` +
          result.stderr);
    }
    site.snippet = result.stdout;
    if (pageCharset === 'windows-1252') {
      // Every character of the page is in the range where windows-1252 and Latin-1 agree
      // (but the dash, which latin1 would not hold: it is written as its windows-1252 byte).
      const page = contactPage(site.snippet, 'windows-1252').replaceAll('\u2013', '\x96');
      const header = "<?php header('Content-Type: text/html; charset=windows-1252'); ?>";
      await writeFile(site.pagePath, Buffer.from(header + page, 'latin1'));
    } else {
      await writeFile(site.pagePath, contactPage(site.snippet));
    }
  } catch (error) {
    await rm(root, { recursive: true, force: true });
    throw error;
  }
  return site;
}

async function startPhpOnce(site, port, { failingSendmail }) {
  const sendmail = [captureScript, ...(failingSendmail ? ['--fail'] : []), site.mailDir]
    .map(shellQuote)
    .join(' ');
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
export async function openSite({
  companionArgs, scriptName, pageCharset, failingSendmail = false,
  // Runs once the site is built, before it is served: to lay it out as an upload would.
  beforeServing = async () => {},
}) {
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
    const site = await buildSite({ companionArgs, scriptName, pageCharset });
    closers.push(() => rm(site.root, { recursive: true, force: true }));
    await beforeServing(site);
    const server = await startServer(site, { failingSendmail });
    closers.push(() => server.stop());
    const browser = await launchBrowser();
    closers.push(() => browser.close());
    return {
      ...site,
      server,
      browser,
      formUrl: new URL(site.pageName, server.url).href,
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

// The captured messages as a mail client reads them, through Python's email package with
// policy=default (tests/lib/read_mail.py): header names in lower case and values decoded,
// replyTo as [{ name, address }], the body decoded with its line ends made "\n", and every
// defect the parser found, which must be none.
export async function readMails(mailDir) {
  const names = (await readdir(mailDir)).filter((name) => name.endsWith('.eml')).sort();
  if (names.length === 0) return [];
  const result = await run('python3', [mailReader, ...names.map((n) => path.join(mailDir, n))], {
    timeout: companionTimeoutMs,
    maxBuffer: 64 * 1024 * 1024,
  });
  if (result.error) throw new Error(`reading the mails failed: ${result.error.message}\n${result.stderr}`);
  const mails = JSON.parse(result.stdout);
  for (const mail of mails) {
    if (mail.defects.length > 0) {
      throw new Error(`defects in captured mail: ${mail.defects.join('; ')}\n${mail.raw}`);
    }
  }
  return mails;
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
