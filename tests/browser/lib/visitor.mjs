// What a visitor does on the contact page: find each field by the caption printed above it (not
// by its name attribute, which is the script's business), type into it, pick a recipient by the
// text shown in the list, and press "send".

import assert from 'node:assert/strict';

export const captions = {
  sendTo: 'Send to:',
  name: 'Your Name:',
  email: 'Your E-mail Address:',
  subject: 'Subject:',
  message: 'Message:',
};

export function field(page, key) {
  const caption = captions[key];
  return page.locator(
    `xpath=//text()[normalize-space(.)="${caption}"]` +
      '/following::*[self::input or self::textarea or self::select][1]');
}

// Fills the fields given in `entries` and leaves the others as they are. The message is typed
// key by key, so a line break in it is a press of Enter.
export async function fillForm(page, entries) {
  for (const key of ['name', 'email', 'subject']) {
    if (entries[key] !== undefined) await field(page, key).fill(entries[key]);
  }
  if (entries.message !== undefined) {
    const message = field(page, 'message');
    await message.click();
    await message.pressSequentially(entries.message);
  }
  if (entries.sendTo !== undefined) {
    await field(page, 'sendTo').selectOption({ label: entries.sendTo });
  }
}

// Clicks "send" and waits until the page the script answers with has loaded. Gives the
// response to the post.
export async function send(page) {
  const action = await page.locator('form').evaluate((form) => form.action);
  const response = page.waitForResponse(
    (r) => r.request().method() === 'POST' && r.request().isNavigationRequest());
  await page.getByRole('button', { name: 'send', exact: true }).click();
  const answer = await response;
  await page.waitForURL(action);
  return answer;
}

export async function pageText(page) {
  return page.locator('body').innerText();
}

// The recipients as the visitor sees them in the list, and which one is chosen.
export async function recipientChoice(page) {
  return field(page, 'sendTo').evaluate((select) => ({
    labels: [...select.options].map((option) => option.label),
    selected: select.selectedIndex,
    selectedLabel: select.selectedOptions[0]?.label,
  }));
}

// Fails naming both the missing part and the whole text, which assert.ok alone would not show.
export function assertIncludes(text, part, what = 'text') {
  assert.ok(text.includes(part), `${what} lacks ${JSON.stringify(part)}; it is:\n${text}`);
}
