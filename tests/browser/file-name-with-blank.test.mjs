// The owner saved the script as "my contact form.php": the form's action holds the blank as it
// is, the browser encodes it in the request, and the post still reaches the script.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { openSite } from './lib/site.mjs';
import { fillForm, send } from './lib/visitor.mjs';

const owner = 'owner@example.com';
let site;

before(async () => {
  site = await openSite({ companionArgs: ['--to', owner], scriptName: 'my contact form.php' });
});

after(async () => {
  await site?.close();
});

test('a script whose file name holds a blank receives the post', async () => {
  const page = await site.openForm();
  await fillForm(page, {
    name: 'Visitor', email: 'visitor@example.org', subject: 'Blank in the name', message: 'Hi',
  });
  const response = await send(page);

  assert.equal(new URL(response.url()).pathname, '/my%20contact%20form.php');
  assert.equal(response.status(), 200);
  assert.equal(await page.title(), 'Email Sent');
  const mails = await site.mails();
  assert.equal(mails.length, 1);
  assert.equal(mails[0].headers.to, owner);
  assert.equal(mails[0].headers.subject, '[webform] Blank in the name');
  assert.deepEqual(await site.phpProblems(), []);
});
