// A form built with every protection on: people never trip it, whether they use only the
// keyboard or a screen reader, and a page on another site cannot send it from a visitor's
// browser.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { openSite } from './lib/site.mjs';
import { assertIncludes, captions, field, pageText } from './lib/visitor.mjs';

const owner = 'owner@example.com';
const trapName = 'extra_notes';
let site;

before(async () => {
  site = await openSite({
    companionArgs: ['--to', owner, '--trap', '--same-site', '--per-hour', '5'],
  });
});

after(async () => {
  await site?.close();
});

test('a visitor using only the keyboard never lands in the trap, and the mail is sent', async () => {
  await site.clearMails();
  const page = await site.openForm();
  const visitor = {
    name: 'Kim Keyboard',
    email: 'kim@example.org',
    subject: 'Tab, type, Tab',
    message: 'Written without a mouse.',
  };
  // Tab from the top of the page: each stop is the next field of the form, and the trap is
  // never one of them.
  const stops = [];
  const typed = ['name', 'email', 'subject', 'message'];
  for (const key of typed) {
    await page.keyboard.press('Tab');
    stops.push(await page.evaluate(() => document.activeElement?.getAttribute('name')));
    await page.keyboard.type(visitor[key]);
  }
  await page.keyboard.press('Tab');
  stops.push(await page.evaluate(() => document.activeElement?.getAttribute('value')));
  assert.deepEqual(stops, [...typed, 'send']);
  assert.equal(await page.locator(`[name="${trapName}"]`).inputValue(), '');

  const response = page.waitForResponse((r) => r.request().method() === 'POST');
  await page.keyboard.press('Enter');
  assert.equal((await response).status(), 200);
  await page.waitForURL(new URL(site.scriptName, site.server.url).href);
  assert.equal(await page.title(), 'Email Sent');

  const mails = await site.mails();
  assert.equal(mails.length, 1, 'the keyboard visitor\'s message goes out');
  assert.equal(mails[0].headers.to, owner);
  assertIncludes(mails[0].body, `Message from: ${visitor.name}\n`, 'mail body');
  assert.deepEqual(await site.phpProblems(), []);
});

test('the trap field is not in the accessibility tree, and cannot be seen', async () => {
  const page = await site.openForm();
  const tree = await page.locator('body').ariaSnapshot();
  // The form's own fields are there, by their captions, so the tree is the form's.
  for (const caption of [captions.name, captions.email, captions.message]) {
    assertIncludes(tree, caption.replace(':', ''), 'accessibility tree');
  }
  assert.equal((tree.match(/textbox/g) ?? []).length, 4, tree);
  assert.ok(!/leave this field empty/i.test(tree), tree);

  const trap = page.locator(`[name="${trapName}"]`);
  assert.equal(await trap.count(), 1);
  const box = await trap.boundingBox();
  const viewport = page.viewportSize();
  assert.ok(box === null || box.x + box.width <= 0 || box.x >= viewport.width,
    `the trap field is on screen at ${JSON.stringify(box)} of ${JSON.stringify(viewport)}`);
  // The visible fields are where a visitor finds them by their captions.
  assert.equal(await field(page, 'name').getAttribute('name'), 'name');
});

// Another site, and another port of this very host (another web server on it, or a page
// that a visitor's own machine serves): neither is this site, so neither may send the form.
for (const [label, otherOrigin] of [
  ['a page on another site', 'http://other-site.test'],
  ['a page on another port of the same host', null],
]) {
  test(`${label} that sends the form by itself is refused`, async () => {
    await site.clearMails();
    const siteUrl = new URL(site.server.url);
    const origin = otherOrigin
      ?? `${siteUrl.protocol}//${siteUrl.hostname}:${Number(siteUrl.port) + 1}`;
    const context = await site.browser.newContext();
    const page = await context.newPage();
    const target = new URL(site.scriptName, site.server.url).href;
    // A page on another origin, served by the browser's own routing: it copies the form's
    // fields, fills them and submits them as soon as it loads.
    await page.route(`${origin}/**`, (route) => route.fulfill({
      contentType: 'text/html; charset=utf-8',
      body: [
        '<!DOCTYPE html><html><head><title>Win a prize</title></head><body>',
        `<form method="post" action="${target}">`,
        `<input name="${trapName}" value="">`,
        '<input name="name" value="Victim"><input name="email" value="victim@example.org">',
        '<input name="subject" value="Sent for you"><input name="message" value="Spam">',
        '</form><script>document.forms[0].submit();</script></body></html>',
      ].join('\n'),
    }));
    const response = page.waitForResponse((r) => r.url() === target);
    await page.goto(`${origin}/prize.html`);
    const answer = await response;
    assert.equal(answer.status(), 403);
    assert.equal(answer.request().headers().origin, origin);
    await page.waitForLoadState();
    assertIncludes(await pageText(page),
      'This form only takes messages sent from its own web site.', 'refusal page');
    assert.deepEqual(await site.mails(), [], 'nothing is sent');
    assert.deepEqual(await site.phpProblems(), []);
    await context.close();
  });
}
