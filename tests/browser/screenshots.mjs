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
