// axe-core, the accessibility engine of the browsers' own audits, run inside the page that
// Chromium shows, with the rules of WCAG 2.0, 2.1 and 2.2 at levels A and AA and axe's best
// practices. The engine comes from npm (package-lock.json), never from the network.

import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const axeSource = readFile(require.resolve('axe-core/axe.min.js'), 'utf8');

// WCAG 2.2 added no level A rule that axe can test, so it has no tag "wcag22a".
export const axeTags = [
  'wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice',
];

// The violations axe finds in `selector` (the whole document when it is omitted), each as one
// readable line: the rule, its impact, and the markup of every element that breaks it.
export async function axeViolations(page, selector) {
  await page.addScriptTag({ content: await axeSource });
  const violations = await page.evaluate(async ({ selector: within, tags }) => {
    const result = await window.axe.run(within ?? document, {
      runOnly: { type: 'tag', values: tags },
      resultTypes: ['violations'],
    });
    return result.violations.map((v) =>
      `${v.id} (${v.impact}): ${v.help}\n` +
      v.nodes.map((n) => `    ${n.html}\n      ${n.failureSummary?.replaceAll('\n', ' ')}`)
        .join('\n'));
  }, { selector, tags: axeTags });
  return violations;
}

// Whether the page scrolls sideways: the width of its content beyond the viewport's, in CSS
// pixels (0 when everything fits).
export async function sidewaysOverflow(page) {
  return page.evaluate(() =>
    Math.max(0, document.documentElement.scrollWidth - document.documentElement.clientWidth));
}
