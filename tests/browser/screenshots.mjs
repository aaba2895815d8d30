// Writes what a visitor sees, as PNG files: the contact form, the confirmation page after a
// complete message, and the error page after one with the name left empty.
//
//   node tests/browser/screenshots.mjs [FOLDER]      (default: build/screenshots/browser)
//
// BRELVANTO_BUILD names the companion (default: build/src/cli/brelvanto-build);
// BRELVANTO_CHROMIUM the browser (default: chromium on PATH).

import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { openSite, repoRoot } from './lib/site.mjs';
import { fillForm, send } from './lib/visitor.mjs';

const outDir = path.resolve(
  process.argv[2] ?? path.join(repoRoot, 'build', 'screenshots', 'browser'));
await mkdir(outDir, { recursive: true });

const site = await openSite({
  companionArgs: [
    '--choice', 'Sales & Marketing', 'sales@example.com',
    '--choice', 'Support', 'help@example.com',
    '--choice', 'Kundeservice Ærø', 'dk@example.com',
  ],
});
const written = [];
try {
  const shoot = async (page, name) => {
    const file = path.join(outDir, name);
    await page.screenshot({ path: file, fullPage: true });
    written.push(file);
  };
  const visitor = {
    sendTo: 'Support',
    name: 'Zoë Ångström',
    email: 'zoe@example.org',
    subject: 'Opening hours <today>',
    message: 'Hello,\nare you open on Sunday?\n\nThanks, Zoë',
  };

  const form = await site.openForm();
  await form.setViewportSize({ width: 640, height: 480 });
  await shoot(form, 'form.png');
  await fillForm(form, visitor);
  await send(form);
  await shoot(form, 'confirmation.png');

  const error = await site.openForm();
  await error.setViewportSize({ width: 640, height: 480 });
  await fillForm(error, { ...visitor, name: undefined });
  await send(error);
  await shoot(error, 'error.png');
} finally {
  await site.close();
}
for (const file of written) console.log(file);

// The accessible style (--accessible): the form, the error page after a post with a blank name
// and an email that is no address, and the confirmation page, each on a desktop and on a
// 390 pixel phone.
const accessible = await openSite({
  companionArgs: [
    '--accessible', '--trap',
    '--choice', 'Sales & Marketing', 'sales@example.com',
    '--choice', 'Support', 'help@example.com',
    '--choice', 'Kundeservice Ærø', 'dk@example.com',
  ],
});
const accessibleWritten = [];
try {
  const screens = { desktop: { width: 1024, height: 768 }, phone: { width: 390, height: 844 } };
  const visitor = {
    sendTo: 'Support',
    name: 'Zoë Ångström',
    email: 'zoe@example.org',
    subject: 'Opening hours <today>',
    message: 'Hello,\nare you open on Sunday?\n\nThanks, Zoë',
  };
  const fill = async (page, entries) => {
    await page.getByLabel('Send to').selectOption({ label: entries.sendTo });
    await page.getByLabel('Your name').fill(entries.name);
    await page.getByLabel('Your email address').fill(entries.email);
    await page.getByLabel('Subject').fill(entries.subject);
    await page.getByLabel('Message').fill(entries.message);
  };
  const sendForm = async (page) => {
    const loaded = page.waitForEvent('load');
    await page.getByRole('button', { name: 'Send message' }).click();
    await loaded;
  };
  for (const [screen, size] of Object.entries(screens)) {
    const shoot = async (page, name) => {
      const file = path.join(outDir, `accessible-${name}-${screen}.png`);
      await page.screenshot({ path: file, fullPage: true });
      accessibleWritten.push(file);
    };
    const form = await accessible.openForm();
    await form.setViewportSize(size);
    await shoot(form, 'form');
    await fill(form, { ...visitor, name: ' ', email: 'zoe@example' });
    await sendForm(form);
    await shoot(form, 'error');
    await form.getByLabel('Your name').fill(visitor.name);
    await form.getByLabel('Your email address').fill(visitor.email);
    await sendForm(form);
    await shoot(form, 'confirmation');
  }
} finally {
  await accessible.close();
}
for (const file of accessibleWritten) console.log(file);
