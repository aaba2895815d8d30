// The accessible, modern form (--accessible) judged the way an accessibility audit judges it:
// axe-core in Chromium finds nothing wrong inside the form on a plain page, for one address and
// for a choice of recipients, with the bot trap on and off; every field is found by its visible
// label; and on a 390 pixel phone nothing sticks out sideways.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { axeViolations, sidewaysOverflow } from './lib/axe.mjs';
import { openSite } from './lib/site.mjs';

const phone = { width: 390, height: 844 };

const layouts = [
  { what: 'one address', args: ['--to', 'owner@example.com'] },
  {
    what: 'a choice of recipients',
    args: ['--choice', 'Sales & Marketing', 'sales@example.com',
      '--choice', 'Kundeservice Ærø', 'dk@example.com'],
  },
];
const traps = [
  { what: 'without the trap', args: [] },
  { what: 'with the trap', args: ['--trap'] },
];

for (const layout of layouts) {
  for (const trap of traps) {
    describe(`the accessible form for ${layout.what}, ${trap.what}`, () => {
      let site;
      before(async () => {
        site = await openSite({ companionArgs: ['--accessible', ...layout.args, ...trap.args] });
      });
      after(async () => {
        await site?.close();
      });

      test('axe finds no violation inside the form', async () => {
        const page = await site.openForm();
        assert.deepEqual(await axeViolations(page, 'form'), []);
      });

      test('every control has its visible label, and the required ones say so', async () => {
        const page = await site.openForm();
        const controls = await page.locator('form').evaluate((form) =>
          [...form.querySelectorAll('input, select, textarea, button')]
            .filter((control) => control.closest('[aria-hidden="true"]') === null)
            .map((control) => ({
              name: control.name || control.type,
              labels: [...(control.labels ?? [])].map((label) => label.innerText.trim()),
              required: control.required,
              shown: control.getBoundingClientRect().width > 0,
            })));
        const fields = controls.filter((control) => control.name !== 'submit');
        const expected = (layout.what === 'one address' ? [] : ['sendto'])
          .concat(['name', 'email', 'subject', 'message']);
        assert.deepEqual(fields.map((field) => field.name), expected);
        for (const field of fields) {
          assert.equal(field.labels.length, 1, JSON.stringify(field));
          assert.ok(field.shown, JSON.stringify(field));
          if (field.name !== 'sendto') {
            assert.ok(field.required, JSON.stringify(field));
            assert.match(field.labels[0], /\(required\)$/);
          }
        }
        assert.equal(await page.getByRole('button', { name: 'Send message' }).count(), 1);
      });

      if (trap.args.length > 0) {
        test('the trap is out of sight, out of the accessibility tree and off the Tab order',
          async () => {
            const page = await site.openForm();
            const trapField = page.locator('[name="extra_notes"]');
            assert.equal(await trapField.count(), 1);
            const box = await trapField.boundingBox();
            assert.ok(box === null || box.x + box.width <= 0, JSON.stringify(box));
            const tree = await page.locator('form').ariaSnapshot();
            assert.match(tree, /textbox "Your name \(required\)"/);
            assert.doesNotMatch(tree, /leave this field empty/i);
            const stops = [];
            for (let stop = 0; stop < 7; ++stop) {
              await page.keyboard.press('Tab');
              stops.push(await page.evaluate(() => document.activeElement?.name ?? ''));
            }
            assert.ok(!stops.includes('extra_notes'), stops.join(' '));
          });
      }

      test('on a 390 pixel phone nothing sticks out sideways, and targets are large', async () => {
        const page = await site.openForm();
        await page.setViewportSize(phone);
        assert.equal(await sidewaysOverflow(page), 0);
        const small = await page.locator('form').evaluate((form) =>
          [...form.querySelectorAll('input, select, textarea, button')]
            .filter((control) => control.closest('[aria-hidden="true"]') === null)
            .map((control) => ({ name: control.name, box: control.getBoundingClientRect() }))
            .filter(({ box }) => box.width < 24 || box.height < 24 || box.right > innerWidth)
            .map(({ name, box }) => `${name}: ${box.width}x${box.height} at ${box.left}`));
        assert.deepEqual(small, []);
      });
    });
  }
}

describe('the accessible form in the owner\'s page', () => {
  let site;
  before(async () => {
    site = await openSite({ companionArgs: ['--accessible', '--to', 'owner@example.com'] });
  });
  after(async () => {
    await site?.close();
  });

  test('its style changes nothing outside the form', async () => {
    const page = await site.openForm();
    const outside = () => page.evaluate(() => {
      const probe = document.createElement('input');
      const paragraph = document.createElement('p');
      document.body.append(probe, paragraph);
      const looks = [probe, paragraph, document.body, document.querySelector('h1')].map((e) => {
        const style = getComputedStyle(e);
        return [style.display, style.width, style.margin, style.fontFamily, style.color,
          style.borderTopColor, style.boxSizing].join(' ');
      });
      probe.remove();
      paragraph.remove();
      return looks;
    });
    const withStyle = await outside();
    await page.evaluate(() => document.querySelector('form').previousElementSibling.remove());
    assert.equal(await page.locator('style').count(), 0, 'the style is the form\'s sibling');
    assert.deepEqual(withStyle, await outside());
  });

  test('the focus ring is visible on each field as the keyboard reaches it', async () => {
    const page = await site.openForm();
    const rings = [];
    for (let stop = 0; stop < 5; ++stop) {
      await page.keyboard.press('Tab');
      rings.push(await page.evaluate(() => {
        const style = getComputedStyle(document.activeElement);
        return `${document.activeElement.name || document.activeElement.type} ` +
          `${style.outlineStyle} ${parseFloat(style.outlineWidth) >= 2}`;
      }));
    }
    assert.deepEqual(rings, ['name solid true', 'email solid true', 'subject solid true',
      'message solid true', 'submit solid true']);
  });
});

// The engine is no rubber stamp: the classic form, whose fields have no names a screen reader
// could announce, fails it.
test('axe finds the classic form\'s unlabelled fields', async () => {
  const site = await openSite({
    companionArgs: ['--choice', 'Sales', 'sales@example.com', '--choice', 'Help', 'help@example.com'],
  });
  try {
    const page = await site.openForm();
    const rules = (await axeViolations(page, 'form')).map((v) => v.split(' ')[0]);
    assert.deepEqual(rules.sort(), ['label', 'select-name']);
  } finally {
    await site.close();
  }
});
