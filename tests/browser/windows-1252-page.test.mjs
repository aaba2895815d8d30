// The snippet pasted into an old page declared windows-1252: a visitor types German,
// Cyrillic, Japanese and emoji, and the mail reads exactly as typed. Without the form's
// accept-charset, Chromium would post the page's own bytes, and "&#1055;" for each character
// the page's charset lacks.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { openSite } from './lib/site.mjs';
import { assertIncludes, fillForm, pageText, send } from './lib/visitor.mjs';

let site;

before(async () => {
  site = await openSite({
    companionArgs: ['--to', 'owner@example.com', '--prefix', '[Kontakt]'],
    pageCharset: 'windows-1252',
  });
});

after(async () => {
  await site?.close();
});

test('text typed on a windows-1252 page arrives as typed', async () => {
  const visitor = {
    name: 'Jürgen Groß Ёжик',
    email: 'juergen@example.org',
    subject: 'Grüße, Привет, 東京 👋🏽',
    message: 'Größe: 3 €\nПривет из Москвы\n東京都の山田です 🇩🇪',
  };
  const page = await site.openForm();
  assert.equal(await page.evaluate(() => document.characterSet), 'windows-1252');
  assertIncludes(await pageText(page), 'Kontakt für Grüße', 'the page as the browser shows it');
  await fillForm(page, visitor);
  await send(page);

  assert.equal(await page.title(), 'Email Sent');
  const text = await pageText(page);
  assertIncludes(text, `Subject: ${visitor.subject}`, 'page');
  assertIncludes(text, visitor.message, 'page');

  const mails = await site.mails();
  assert.equal(mails.length, 1, 'exactly one mail goes out');
  const [mail] = mails;
  assert.equal(mail.headers.subject, `[Kontakt] ${visitor.subject}`);
  assert.deepEqual(mail.replyTo, [{ name: visitor.name, address: visitor.email }]);
  assertIncludes(mail.body, `Message from: ${visitor.name}\n`, 'mail body');
  assertIncludes(mail.body, `Subject: ${visitor.subject}\n`, 'mail body');
  assertIncludes(mail.body, `Message: \n${visitor.message}\n`, 'mail body');
  assert.deepEqual(await site.phpProblems(), []);
});
