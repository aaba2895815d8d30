// The script's pages in the accessible style (--accessible): the confirmation page, the error
// page that names each wrong field and shows the form again, and the refusals. axe-core in
// Chromium finds nothing wrong on any of them, nothing sticks out sideways on a 390 pixel phone,
// and a visitor who uses only the keyboard gets from a mistake to a sent message.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { axeViolations, sidewaysOverflow } from './lib/axe.mjs';
import { openSite } from './lib/site.mjs';
import { assertIncludes } from './lib/visitor.mjs';

const phone = { width: 390, height: 844 };
const owner = 'owner@example.com';

// Fills the accessible form by its labels, as a visitor reading them would.
async function fill(page, entries) {
  if (entries.sendTo !== undefined) {
    await page.getByLabel('Send to').selectOption({ label: entries.sendTo });
  }
  const labels = {
    name: 'Your name', email: 'Your email address', subject: 'Subject', message: 'Message',
  };
  for (const [key, label] of Object.entries(labels)) {
    if (entries[key] !== undefined) await page.getByLabel(label).fill(entries[key]);
  }
}

// Does what posts the form and waits until the script's answer has loaded; gives its response.
async function answerTo(page, post) {
  const response = page.waitForResponse(
    (r) => r.request().method() === 'POST' && r.request().isNavigationRequest());
  const loaded = page.waitForEvent('load');
  await post();
  const answer = await response;
  await loaded;
  return answer;
}

// Presses "Send message".
async function send(page) {
  return answerTo(page, () => page.getByRole('button', { name: 'Send message' }).click());
}

// What every page of the script must be: a whole English document with a viewport, one main
// and one h1, that axe finds nothing wrong with, and that fits a phone.
async function assertSoundPage(page, what) {
  const shape = await page.evaluate(() => ({
    doctype: document.doctype?.name,
    lang: document.documentElement.lang,
    charset: document.characterSet,
    viewport: document.querySelector('meta[name="viewport"]')?.content,
    mains: document.querySelectorAll('main').length,
    headings: document.querySelectorAll('h1').length,
    outsideMain: document.querySelectorAll('body > :not(main)').length,
  }));
  assert.deepEqual(shape, {
    doctype: 'html', lang: 'en', charset: 'UTF-8',
    viewport: 'width=device-width, initial-scale=1', mains: 1, headings: 1, outsideMain: 0,
  }, what);
  assert.deepEqual(await axeViolations(page), [], what);
  const size = page.viewportSize();
  await page.setViewportSize(phone);
  assert.equal(await sidewaysOverflow(page), 0, `${what} on a phone`);
  await page.setViewportSize(size);
}

const visitor = {
  name: 'Zoë Ångström',
  email: 'zoe@example.org',
  subject: 'Grüße <aus> Köln & "mehr"',
  message: 'Hallo,\nhabt ihr sonntags offen? <b>Danke</b>\n\nZoë',
};

const layouts = [
  { what: 'one address', args: ['--to', owner] },
  {
    what: 'a choice of recipients',
    args: ['--choice', 'Sales & Marketing', 'sales@example.com',
      '--choice', 'Kundeservice Ærø', 'dk@example.com'],
    sendTo: 'Kundeservice Ærø',
  },
];
const traps = [
  { what: 'without the trap', args: [] },
  { what: 'with the trap', args: ['--trap'] },
];

for (const layout of layouts) {
  for (const trap of traps) {
    describe(`the accessible pages for ${layout.what}, ${trap.what}`, () => {
      let site;
      before(async () => {
        site = await openSite({ companionArgs: ['--accessible', ...layout.args, ...trap.args] });
      });
      after(async () => {
        await site?.close();
      });

      test('the confirmation page says it was sent, to whom by name, and what comes next',
        async () => {
          await site.clearMails();
          const page = await site.openForm();
          await fill(page, { ...visitor, sendTo: layout.sendTo });
          assert.equal((await send(page)).status(), 200);
          assert.equal(await page.title(), 'Your message was sent');
          const text = await page.locator('main').innerText();
          assertIncludes(text, 'Thank you, your message was sent', 'the confirmation');
          assertIncludes(text, 'What happens next', 'the confirmation');
          assertIncludes(text, `reply to ${visitor.email}`, 'the confirmation');
          if (layout.sendTo) assertIncludes(text, `It went to ${layout.sendTo}.`, 'the page');
          assert.doesNotMatch(await page.content(), /@example\.com/, 'no address is shown');
          await assertSoundPage(page, 'the confirmation page');
          assert.equal((await site.mails()).length, 1);
          assert.deepEqual(await site.phpProblems(), []);
        });

      test('the error page names each wrong field, links to it and keeps what was typed',
        async () => {
          await site.clearMails();
          const page = await site.openForm();
          await fill(page, { ...visitor, sendTo: layout.sendTo, name: '   ', email: 'zoe@example' });
          assert.equal((await send(page)).status(), 200);
          assert.match(await page.title(), /^Error: /);
          const summary = page.locator('#problems');
          assert.deepEqual(await summary.getByRole('link').allInnerTexts(),
            ['Enter your name', 'Enter an email address like name@example.com']);
          assert.deepEqual(
            await summary.getByRole('link').evaluateAll((links) => links.map((a) => a.hash)),
            ['#contact-name', '#contact-email']);
          for (const [label, message] of [['Your name', 'Enter your name'],
            ['Your email address', 'Enter an email address like name@example.com']]) {
            const field = page.getByLabel(label);
            assert.equal(await field.getAttribute('aria-invalid'), 'true');
            const described = await field.evaluate((control) =>
              document.getElementById(control.getAttribute('aria-describedby'))?.innerText);
            assert.equal(described, `Error: ${message}`);
          }
          assert.equal(await page.getByLabel('Subject').getAttribute('aria-invalid'), null);
          assert.equal(await page.getByLabel('Subject').inputValue(), visitor.subject);
          assert.equal(await page.getByLabel('Message').inputValue(), visitor.message);
          assert.equal(await page.getByLabel('Your email address').inputValue(), 'zoe@example');
          if (layout.sendTo) {
            assert.equal(await page.getByLabel('Send to').evaluate(
              (select) => select.selectedOptions[0].label), layout.sendTo);
          }
          await assertSoundPage(page, 'the error page');
          assert.deepEqual(await site.mails(), []);
          assert.deepEqual(await site.phpProblems(), []);
        });
    });
  }
}

describe('a visitor who uses only the keyboard', () => {
  let site;
  before(async () => {
    site = await openSite({
      // With every check that a post from the error page must pass again.
      companionArgs: ['--accessible', '--trap', '--same-site', '--per-hour', '5',
        '--choice', 'Sales & Marketing', 'sales@example.com',
        '--choice', 'Kundeservice Ærø', 'dk@example.com'],
    });
  });
  after(async () => {
    await site?.close();
  });

  test('mends the field the error page names and the mail arrives', async () => {
    await site.clearMails();
    const page = await site.openForm();
    const focused = () => page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);
    // Into the form: the recipient first, then the fields in order; the trap is never a stop.
    await page.keyboard.press('Tab');
    assert.equal(await focused(), 'contact-sendto');
    await page.keyboard.press('ArrowDown');
    const typed = { 'contact-name': visitor.name, 'contact-email': 'zoe@example',
      'contact-subject': visitor.subject, 'contact-message': visitor.message };
    for (const [id, text] of Object.entries(typed)) {
      await page.keyboard.press('Tab');
      assert.equal(await focused(), id);
      await page.keyboard.type(text);
    }
    await page.keyboard.press('Tab');
    assert.equal(await focused(), 'BUTTON');
    await answerTo(page, () => page.keyboard.press('Enter'));

    // The error page opens on its summary; its one line leads to the email field.
    assert.match(await page.title(), /^Error: /);
    // The browser applies autofocus once the page is loaded, a moment after the load itself
    // on a busy machine: wait for it a while, then judge.
    await page.waitForFunction(() => document.activeElement?.id === 'problems', null,
      { timeout: 5000 }).catch(() => {});
    assert.equal(await focused(), 'problems');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.innerText),
      'Enter an email address like name@example.com');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement?.id === 'contact-email');
    for (const [id, text] of Object.entries(typed)) {
      if (id !== 'contact-email') {
        assert.equal(await page.locator(`#${id}`).inputValue(), text, `${id} survives`);
      }
    }
    await page.keyboard.press('ControlOrMeta+A');
    await page.keyboard.type(visitor.email);
    assert.equal((await answerTo(page, () => page.keyboard.press('Enter'))).status(), 200);
    assert.equal(await page.title(), 'Your message was sent');
    assertIncludes(await page.locator('main').innerText(), 'It went to Kundeservice Ærø.');

    const mails = await site.mails();
    assert.equal(mails.length, 1, 'the mended message goes out, once');
    assert.equal(mails[0].headers.to, 'dk@example.com');
    assert.equal(mails[0].headers.subject, `[webform] ${visitor.subject}`);
    assertIncludes(mails[0].body, `Message from: ${visitor.name}\n`, 'mail body');
    assertIncludes(mails[0].body, `E-mail: ${visitor.email}\n`, 'mail body');
    assertIncludes(mails[0].body, `${visitor.message}\n`, 'mail body');
    assert.deepEqual(await site.phpProblems(), []);
  });
});

describe('the refusals in the accessible style', () => {
  let site;
  before(async () => {
    site = await openSite({
      companionArgs: ['--accessible', '--to', owner, '--same-site', '--per-hour', '1'],
    });
  });
  after(async () => {
    await site?.close();
  });

  test('too many messages in an hour: plain words, and a sound page', async () => {
    for (const expected of [200, 429]) {
      const page = await site.openForm();
      await fill(page, visitor);
      assert.equal((await send(page)).status(), expected);
    }
    const page = (await site.browser.contexts()).at(-1).pages().at(-1);
    assert.match(await page.title(), /^Error: /);
    assertIncludes(await page.locator('main').innerText(), 'Please wait an hour, then send your message again.');
    await assertSoundPage(page, 'the page for too many messages');
  });

  test('a post whose fields are lost on the way: plain words, and a sound page', async () => {
    const page = await site.openForm();
    await fill(page, visitor);
    // A body PHP does not read as a form, as it reads none larger than post_max_size.
    const answer = await answerTo(page, () => page.evaluate(() => {
      const form = document.querySelector('form');
      form.enctype = 'text/plain';
      form.submit();
    }));
    assert.equal(answer.status(), 413);
    assert.match(await page.title(), /^Error: /);
    assertIncludes(await page.locator('main').innerText(), 'Please shorten it and send it again');
    await assertSoundPage(page, 'the page for a lost post');
  });

  test('a post from another site: plain words, and a sound page', async () => {
    const page = await (await site.browser.newContext()).newPage();
    const target = new URL(site.scriptName, site.server.url).href;
    // A page on another origin, served by the browser's own routing, that sends the form.
    await page.route('http://other-site.test/**', (route) => route.fulfill({
      contentType: 'text/html; charset=utf-8',
      body: `<!DOCTYPE html><form method="post" action="${target}">` +
        '<input name="name" value="Victim"><input name="email" value="victim@example.org">' +
        '<input name="subject" value="Hi"><input name="message" value="Spam"></form>' +
        '<script>document.forms[0].submit();</script>',
    }));
    const response = page.waitForResponse((r) => r.url() === target);
    await page.goto('http://other-site.test/prize.html');
    assert.equal((await response).status(), 403);
    await page.waitForLoadState('load');
    assert.match(await page.title(), /^Error: /);
    assertIncludes(await page.locator('main').innerText(), 'send your message from there');
    await assertSoundPage(page, 'the page for a post from another site');
  });
});

describe('a message the server cannot send, in the accessible style', () => {
  let site;
  before(async () => {
    site = await openSite({ companionArgs: ['--accessible', '--to', owner], failingSendmail: true });
  });
  after(async () => {
    await site?.close();
  });

  test('says so in plain words and keeps the message in the form to send again', async () => {
    const page = await site.openForm();
    await fill(page, visitor);
    await send(page);
    assert.equal(await page.title(), 'Error: your message could not be sent');
    assertIncludes(await page.locator('main').innerText(), 'Please try again later.');
    assert.equal(await page.getByLabel('Message').inputValue(), visitor.message);
    assert.equal(await page.getByLabel('Your name').inputValue(), visitor.name);
    await assertSoundPage(page, 'the page for a failed send');
  });
});
