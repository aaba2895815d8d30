// Every field required (the companion's default): a visitor who leaves one of them empty gets
// the error page naming that field and nothing else, and no mail goes out.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { openSite } from './lib/site.mjs';
import { assertIncludes, fillForm, pageText, send } from './lib/visitor.mjs';

const complete = {
  name: 'Visitor',
  email: 'visitor@example.org',
  subject: 'A question',
  message: 'Is anyone there?',
};

const cases = [
  { empty: 'name', complaint: 'Name feild is empty' },
  { empty: 'email', complaint: 'Email feild is empty' },
  { empty: 'subject', complaint: 'Subject feild is empty' },
  { empty: 'message', complaint: 'Message feild is empty' },
];

let site;

before(async () => {
  site = await openSite({ companionArgs: ['--to', 'owner@example.com'] });
});

after(async () => {
  await site?.close();
});

for (const { empty, complaint } of cases) {
  test(`with ${empty} left empty the error page says "${complaint}" alone`, async () => {
    await site.clearMails();
    const page = await site.openForm();
    await fillForm(page, { ...complete, [empty]: undefined });
    const response = await send(page);
    assert.equal(response.status(), 200);

    assert.equal(await page.title(), 'Contact email error');
    const text = await pageText(page);
    assertIncludes(text, 'There was an error with processing the email.', 'page');
    assert.deepEqual(text.match(/\S+ feild is empty/g), [complaint], text);
    assertIncludes(text, 'Email message wasn\'t sent', 'page');
    assert.deepEqual(await site.mails(), [], 'no mail goes out');
    assert.deepEqual(await site.phpProblems(), []);
  });
}
