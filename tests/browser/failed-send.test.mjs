// The server's sendmail refuses the message: the visitor is told the mail could not be sent,
// never that it was.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { openSite } from './lib/site.mjs';
import { assertIncludes, fillForm, pageText, send } from './lib/visitor.mjs';

let site;

before(async () => {
  site = await openSite({ companionArgs: ['--to', 'owner@example.com'], failingSendmail: true });
});

after(async () => {
  await site?.close();
});

test('a sendmail that fails gives the "could not be sent" page', async () => {
  const page = await site.openForm();
  await fillForm(page, {
    name: 'Visitor', email: 'visitor@example.org', subject: 'Lost?', message: 'Will this arrive?',
  });
  const response = await send(page);
  assert.equal(response.status(), 200);

  assert.equal(await page.title(), 'Email not sent');
  const text = await pageText(page);
  assertIncludes(text, 'The email could not be sent. Please try again later.', 'page');
  assert.ok(!/sucesfully sent/i.test(text), text);
});
