// A visitor who types markup sees it back as text on the confirmation page: nothing of it is
// parsed into elements, and no script of theirs runs there.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { openSite } from './lib/site.mjs';
import { assertIncludes, fillForm, pageText, send } from './lib/visitor.mjs';

let site;

before(async () => {
  // The email is not required: one with markup in it is no address, and is still shown.
  site = await openSite({
    companionArgs: ['--to', 'owner@example.com', '--require', 'name,subject,message'],
  });
});

after(async () => {
  await site?.close();
});

test('markup in the message, subject and address is shown as text', async () => {
  const visitor = {
    name: 'Visitor',
    email: '<u>visitor</u>@example.org',
    subject: '<i>Urgent</i> & "important"',
    message:
      '<script>window.injected = "script"</script>\n' +
      '<img src="x" onerror="window.injected = \'img\'">\n' +
      '<marquee>moving</marquee> & <em>more</em> &amp; \'quotes\'',
  };
  const page = await site.openForm();
  await fillForm(page, visitor);
  await send(page);

  assert.equal(await page.title(), 'Email Sent');
  const text = await pageText(page);
  assertIncludes(text, `Subject: ${visitor.subject}`, 'page');
  assertIncludes(text, `From: ${visitor.email}`, 'page');
  assertIncludes(text, visitor.message, 'page');
  const parsed = await page.evaluate(() => ({
    elements: [...document.querySelectorAll('script, img, u, i, em, marquee')]
      .map((element) => element.outerHTML),
    injected: window.injected ?? null,
  }));
  assert.deepEqual(parsed, { elements: [], injected: null });
  assert.equal((await site.mails()).length, 1);
});
