// A site with one fixed address: the visitor's message reaches it with every field intact, and
// the confirmation page tells the visitor what was sent.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { openSite } from './lib/site.mjs';
import { assertIncludes, fillForm, pageText, send } from './lib/visitor.mjs';

const owner = 'owner@example.com';
let site;

before(async () => {
  site = await openSite({ companionArgs: ['--to', owner, '--prefix', '[webform]'] });
});

after(async () => {
  await site?.close();
});

test('a visitor\'s message reaches the one address, and the page confirms it', async () => {
  const visitor = {
    name: 'Zoë Ångström',
    email: 'zoe@example.org',
    subject: 'Prices for 2 rooms – €?',
    message: 'Hello,\nhow much are two rooms in May?\n\nThanks, Zoë',
  };
  const page = await site.openForm();
  await fillForm(page, visitor);
  const response = await send(page);
  assert.equal(response.status(), 200);

  assert.equal(await page.title(), 'Email Sent');
  const text = await pageText(page);
  // The sentence ends there: the owner's address is never shown.
  assertIncludes(text, 'Email was sucesfully sent', 'page');
  assert.ok(!text.includes(owner), text);
  assertIncludes(text, `Subject: ${visitor.subject}`, 'page');
  assertIncludes(text, `From: ${visitor.email}`, 'page');
  assertIncludes(text, `Message:\n${visitor.message}`, 'page');

  const mails = await site.mails();
  assert.equal(mails.length, 1, 'exactly one mail goes out');
  const [mail] = mails;
  assert.equal(mail.headers.to, owner);
  assert.equal(mail.headers.subject, `[webform] ${visitor.subject}`);
  assert.equal(mail.headers['reply-to'], `${visitor.name} <${visitor.email}>`);
  assert.equal(mail.headers.from, undefined, 'the visitor\'s address is not put into From');
  assertIncludes(mail.body, `Message from: ${visitor.name}\n`, 'mail body');
  assertIncludes(mail.body, `Subject: ${visitor.subject}\n`, 'mail body');
  assertIncludes(mail.body, `E-mail: ${visitor.email}\n`, 'mail body');
  assertIncludes(mail.body, `Message: \n${visitor.message}\n`, 'mail body');
  assert.match(mail.body, /\nHost: 127\.0\.0\.1\.\S+\n/);
  // The server's local time on a 24-hour clock, with its zone.
  assert.match(mail.body, /\nTime: \d\d:\d\d:\d\d \S+ on \d{1,2}\/\d\d\/\d\d\n?$/);

  assert.deepEqual(await site.phpProblems(), []);
});
