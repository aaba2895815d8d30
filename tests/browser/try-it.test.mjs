// Trying the form before it is uploaded: brelvanto-build --try serves the page and the script
// on 127.0.0.1, a visitor goes through it in Chromium, and the companion prints each mail it
// caught. A complete post, a post with a field missing and a post the bot trap catches each
// show the visitor what a real visitor would see; Ctrl-C then leaves nothing behind.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { findCompanion, launchBrowser } from './lib/site.mjs';
import { assertIncludes, fillForm, pageText, send } from './lib/visitor.mjs';

const owner = 'owner@example.com';
const waitMs = 10_000;
const visitor = {
  name: 'Jürgen Иванов 山田 🎉',
  email: 'juergen@example.org',
  subject: 'Grüße – Привет – 東京から 🙂',
  message: 'Straße\nЁлка\n東京タワー 🚀',
};

// The companion, serving until it is sent SIGINT; its standard output gathered as it comes.
function startTrial(args, env) {
  const child = spawn(findCompanion(), args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const trial = { child, out: '', err: '' };
  child.stdout.setEncoding('utf8').on('data', (chunk) => { trial.out += chunk; });
  child.stderr.setEncoding('utf8').on('data', (chunk) => { trial.err += chunk; });
  trial.exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  trial.waitFor = async (pattern) => {
    const deadline = Date.now() + waitMs;
    while (Date.now() < deadline) {
      const found = trial.out.match(pattern);
      if (found) return found;
      if (child.exitCode !== null) break;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    throw new Error(`not printed: ${pattern}\nstdout:\n${trial.out}\nstderr:\n${trial.err}`);
  };
  trial.mailsCaught = () => trial.out.split('--- Mail caught\n').length - 1;
  return trial;
}

let temp;
let trial;
let page;
let browser;
let folder;

before(async () => {
  temp = await mkdtemp(path.join(tmpdir(), 'brelvanto-try-journey-'));
  trial = startTrial(['--to', owner, '--trap', '--try', 'contact.php'],
    { ...process.env, TMPDIR: temp });
  const [, address, trialFolder] =
    await trial.waitFor(/^Serving the form at (\S+) \(trial folder (\S+)\); Ctrl-C stops\.$/m);
  folder = trialFolder;
  browser = await launchBrowser();
  page = await (await browser.newContext()).newPage();
  page.setDefaultTimeout(waitMs);
  page.address = address;
});

after(async () => {
  await browser?.close();
  if (trial && trial.child.exitCode === null) trial.child.kill('SIGKILL');
  if (temp) await rm(temp, { recursive: true, force: true });
});

test('the page is served from 127.0.0.1 and holds the form', async () => {
  assert.match(page.address, /^http:\/\/127\.0\.0\.1:\d+\/$/);
  await page.goto(page.address);
  assert.equal(await page.locator('form').getAttribute('action'), 'contact.php');
});

test('a complete post shows the confirmation, and the mail is printed as it was typed', async () => {
  await page.goto(page.address);
  await fillForm(page, visitor);
  const response = await send(page);
  assert.equal(response.status(), 200);
  assert.equal(await page.title(), 'Email Sent');
  const [mail] = await trial.waitFor(/--- Mail caught\n[^]*?--- End of mail\n/);
  assertIncludes(mail, `To: ${owner}\n`, 'printed mail');
  assertIncludes(mail, `Reply-To: ${visitor.name} <${visitor.email}>\n`, 'printed mail');
  assertIncludes(mail, `Subject: [webform] ${visitor.subject}\n`, 'printed mail');
  assertIncludes(mail, `\n${visitor.message}\n`, 'printed mail');
});

test('a post with a field missing shows the error page, and no mail is caught', async () => {
  const before = trial.mailsCaught();
  await page.goto(page.address);
  await fillForm(page, { ...visitor, subject: undefined });
  await send(page);
  assert.equal(await page.title(), 'Contact email error');
  assertIncludes(await pageText(page), 'Subject feild is empty', 'page');
  await new Promise((resolve) => setTimeout(resolve, 800));
  assert.equal(trial.mailsCaught(), before);
});

test('a post the bot trap catches gets the confirmation, and no mail is caught', async () => {
  const before = trial.mailsCaught();
  await page.goto(page.address);
  await fillForm(page, visitor);
  await page.locator('[name="extra_notes"]').evaluate((trap) => { trap.value = 'bot was here'; });
  await send(page);
  assert.equal(await page.title(), 'Email Sent');
  await new Promise((resolve) => setTimeout(resolve, 800));
  assert.equal(trial.mailsCaught(), before);
});

test('Ctrl-C stops the server and removes the trial folder', async () => {
  assert.ok(existsSync(folder));
  trial.child.kill('SIGINT');
  const { code } = await trial.exited;
  assert.equal(code, 0, trial.err);
  assert.ok(!existsSync(folder), `${folder} is left`);
  assert.deepEqual(await readdir(temp), []);
  await assert.rejects(fetch(page.address, { signal: AbortSignal.timeout(3000) }));
});
