// A site whose visitor picks the recipient from a list. The names are the hard ones: characters
// that mean something in HTML or in a PHP string, blanks a browser folds, letters beyond ASCII.
// Whatever the name, the list shows it as the owner typed it and the mail reaches that entry's
// address; a name the script fails to match would quietly send everything to the first entry.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { openSite } from './lib/site.mjs';
import { assertIncludes, fillForm, pageText, recipientChoice, send } from './lib/visitor.mjs';

// `shown` is the option's text as the browser presents it: edge blanks gone, every run of
// white space one blank.
const recipients = [
  { name: 'Sales & Marketing', shown: 'Sales & Marketing', address: 'sales@example.com' },
  { name: 'The "Quoted" Desk', shown: 'The "Quoted" Desk', address: 'quotes@example.com' },
  { name: '<Press> & <b>Media</b>', shown: '<Press> & <b>Media</b>',
    address: 'press@example.com' },
  { name: 'Billing $to {$x} $', shown: 'Billing $to {$x} $', address: 'billing@example.com' },
  { name: 'Files C:\\new\\', shown: 'Files C:\\new\\', address: 'files@example.com' },
  { name: '  Support    Team  ', shown: 'Support Team', address: 'support@example.com' },
  { name: 'Kundeservice Ærø – Zoë', shown: 'Kundeservice Ærø – Zoë', address: 'dk@example.com' },
];

let site;

before(async () => {
  const companionArgs = recipients.flatMap((r) => ['--choice', r.name, r.address]);
  site = await openSite({ companionArgs });
});

after(async () => {
  await site?.close();
});

test('the list offers every recipient by name, in order, with the first preselected', async () => {
  const page = await site.openForm();
  const choice = await recipientChoice(page);
  assert.deepEqual(choice.labels, recipients.map((r) => r.shown));
  assert.equal(choice.selected, 0);
  assert.equal(choice.selectedLabel, recipients[0].shown);
});

test('a visitor who leaves the list alone writes to the first entry', async () => {
  await site.clearMails();
  const page = await site.openForm();
  await fillForm(page, {
    name: 'Visitor', email: 'visitor@example.org', subject: 'Untouched list', message: 'Hi',
  });
  await send(page);
  assert.equal(await page.title(), 'Email Sent');
  const mails = await site.mails();
  assert.equal(mails.length, 1);
  assert.equal(mails[0].headers.to, recipients[0].address);
});

for (const recipient of recipients.slice(1)) {
  test(`a visitor who picks ${JSON.stringify(recipient.name)} writes to ${recipient.address}`,
    async () => {
      await site.clearMails();
      const page = await site.openForm();
      const subject = `For ${recipient.shown}`;
      await fillForm(page, {
        sendTo: recipient.shown,
        name: 'Visitor',
        email: 'visitor@example.org',
        subject,
        message: `Dear ${recipient.shown},\nplease call back.`,
      });
      await send(page);

      assert.equal(await page.title(), 'Email Sent');
      const mails = await site.mails();
      assert.equal(mails.length, 1, 'exactly one mail goes out');
      assert.equal(mails[0].headers.to, recipient.address);
      const text = await pageText(page);
      // The page names the chosen entry; its address never leaves the script.
      assertIncludes(text, `Email was sucesfully sent to: ${recipient.shown}`, 'page');
      assert.ok(!text.includes(recipient.address), text);
      assert.equal(mails[0].headers.subject, `[webform] ${subject}`);
      assert.deepEqual(await site.phpProblems(), []);
    });
}
