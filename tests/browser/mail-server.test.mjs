// A site that sends through its mail provider: the visitor's message goes from Chromium through
// PHP's built-in server and the script to the submission port of Debian's Exim (STARTTLS, a
// certificate from the test's own CA, AUTH with the password from the credentials file), and
// is read back from Exim's Maildir. Exim runs as a private daemon on loopback
// (tests/lib/smtp_servers.py), stopped when the test ends.

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtemp, readdir, readFile, rename, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { openSite, testsDir } from './lib/site.mjs';
import { assertIncludes, fillForm, pageText, send } from './lib/visitor.mjs';

const servers = path.join(testsDir, '..', 'lib', 'smtp_servers.py');
const mailReader = path.join(testsDir, '..', 'lib', 'read_mail.py');
const owner = 'owner@example.com';
const sender = 'forms@site.example.com';
const password = 'app pass "w0rd" $1';
let folder;
let exim;
let mailServer;
let site;

function startExim(passwordFile) {
  const child = spawn('python3', [servers, 'exim', folder, sender, passwordFile],
                      { stdio: ['pipe', 'pipe', 'pipe'] });
  let output = '';
  let errors = '';
  child.stderr.setEncoding('utf8').on('data', (chunk) => { errors += chunk; });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`Exim did not start:\n${errors}`)), 60_000);
    child.stdout.setEncoding('utf8').on('data', (chunk) => {
      output += chunk;
      if (output.includes('\n')) {
        clearTimeout(timer);
        resolve({ child, ...JSON.parse(output) });
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`Exim's helper ended with ${code}:\n${errors}`));
    });
  });
}

before(async () => {
  folder = await mkdtemp(path.join(tmpdir(), 'brelvanto-mail-server-'));
  const passwordFile = path.join(folder, 'password.txt');
  await writeFile(passwordFile, `${password}\n`);
  mailServer = await startExim(passwordFile);
  exim = mailServer.child;
  site = await openSite({
    companionArgs: ['--to', owner, '--from', sender, '--smtp', `localhost:${mailServer.starttls}`,
                    '--smtp-user', sender, '--smtp-password-file', passwordFile,
                    '--smtp-ca', mailServer.ca],
    // Uploaded as the advice says: the credentials one folder above the site.
    beforeServing: (built) => rename(path.join(built.siteDir, 'contact-smtp.php'),
                                     path.join(built.root, 'contact-smtp.php')),
  });
});

after(async () => {
  await site?.close();
  if (exim && exim.exitCode === null) {
    const ended = new Promise((resolve) => exim.once('exit', resolve));
    exim.stdin.end();
    await ended;
  }
  if (folder) await rm(folder, { recursive: true, force: true });
});

async function delivered() {
  for (let waited = 0; waited < 100; ++waited) {
    const names = await readdir(mailServer.maildir);
    if (names.length > 0) {
      const files = names.map((name) => path.join(mailServer.maildir, name));
      return JSON.parse(execFileSync('python3', [mailReader, ...files], { encoding: 'utf8' }));
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return [];
}

test('a visitor\'s message reaches the owner through the mail server', async () => {
  assert.ok(!(await readFile(site.scriptPath, 'utf8')).includes(password));
  const visitor = {
    name: 'Jürgen Groß',
    email: 'juergen@example.org',
    subject: 'Zimmer im Mai – 東京 🗼',
    message: 'Guten Tag,\n.ein Punkt am Anfang\nПривет!',
  };
  const page = await site.openForm();
  await fillForm(page, visitor);
  const response = await send(page);
  assert.equal(response.status(), 200);
  assert.equal(await page.title(), 'Email Sent');
  assertIncludes(await pageText(page), 'Email was sucesfully sent', 'page');

  const mails = await delivered();
  assert.equal(mails.length, 1, 'exactly one mail arrives');
  const [mail] = mails;
  assert.deepEqual(mail.defects, []);
  assert.equal(mail.headers.from, sender);
  assert.equal(mail.headers.to, owner);
  assert.equal(mail.headers['return-path'], `<${sender}>`);
  assert.equal(mail.headers.subject, `[webform] ${visitor.subject}`);
  assert.match(mail.headers['message-id'], /^<[0-9a-f]{32}@site\.example\.com>$/);
  assert.deepEqual(mail.replyTo, [{ name: visitor.name, address: visitor.email }]);
  assertIncludes(mail.body, `Message: \n${visitor.message}\n`, 'mail body');
  assert.deepEqual(await site.phpProblems(), []);
  assert.deepEqual(await site.mails(), [], 'nothing went through sendmail');
});
