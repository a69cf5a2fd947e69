// The search of the mirror's report in headless Chromium (Debian's, driven
// by playwright-core), from disk with the network off, used as a person uses
// it: words typed into the box key by key show the rows whose page holds
// every word, the last one as the start of a word while it is typed, each
// with a snippet of its page's text whose marked words are the words
// searched for; together with the table's filter; the rows found a batch at
// a time; sorted by a click on a heading; and the whole table back once the
// box is empty. The cases and the rows each must find come from the test
// (a reading of the cached files of its own).
//   node search_in_browser.mjs OUT_DIR CASES.json
//   CASES.json: {"rows": N, "cases": [{"filter": TEXT, "typed": TEXT,
//                "words": [FOLDED...], "prefix": BOOL, "urls": [URL...]}, ...]}
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { withOfflinePage } from './offline_chromium.mjs';

const [outDir, casesFile] = process.argv.slice(2);
const mirror = pathToFileURL(path.resolve(outDir)).href + '/';
const { rows, cases } = JSON.parse(fs.readFileSync(casesFile, 'utf8'));

// A word as a reader folds it, by Unicode's decomposition (not the report's
// table): accents off, the letters without one spelled out, lower case.
const spelled = { 'ß': 'ss', 'æ': 'ae', 'œ': 'oe', 'ø': 'o', 'ð': 'd', 'þ': 'th', 'ƒ': 'f' };
function fold(word) {
  return [...word.toLowerCase().normalize('NFD').replace(/[\u0300-\u036f\u00ad]/g, '')]
    .map((c) => spelled[c] ?? c).join('');
}

await withOfflinePage(async (page, requests) => {
  // A busy machine of two cores may take its time.
  page.setDefaultTimeout(60000);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(mirror + 'index.html');
  await page.waitForFunction(() => document.getElementById('search-state').textContent === '');
  const batch = await page.evaluate(() => window.zevroSearch.batch);
  for (const c of cases) await checkCase(page, c, batch);
  await checkSortingAndReturn(page);
  assert.deepEqual(errors, []);
  for (const url of requests) assert.ok(url.startsWith(mirror), `a request outside the mirror: ${url}`);
  console.log(`${cases.length} searches, ${requests.length} requests, all within the mirror`);
});

async function typeInto(page, selector, text) {
  await page.locator(selector).click();
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Backspace');
  await page.keyboard.type(text);
}

function foundAddresses(page) {
  return page.$$eval('#found tbody tr', (trs) => trs.map((tr) => tr.cells[1].textContent));
}

async function checkCase(page, c, batch) {
  const name = `"${c.typed}" (filter "${c.filter}")`;
  await typeInto(page, '#filter', c.filter);
  await typeInto(page, '#search', c.typed);
  assert.equal(await page.locator('#count').textContent(), `${c.urls.length} van ${rows} records`, name);
  assert.equal(await page.locator('#all').getAttribute('class'), 'aside', name);
  // A batch at a time: the button, or scrolling to it, shows the next.
  let shown = await foundAddresses(page);
  assert.equal(shown.length, Math.min(batch, c.urls.length), name);
  while (shown.length < c.urls.length) {
    const more = page.locator('#more');
    assert.ok(await more.isVisible(), name);
    // Scrolled into view, the button shows the next batch by itself (and
    // may hide, the last shown): click it only where it stays, in view
    // already, once the page has drawn twice and so had the scroll's news.
    await more.scrollIntoViewIfNeeded();
    await page.evaluate(() => new Promise((drawn) =>
      requestAnimationFrame(() => requestAnimationFrame(drawn))));
    if ((await foundAddresses(page)).length === shown.length) await more.click();
    const next = await foundAddresses(page);
    assert.ok(next.length > shown.length, name);
    shown = next;
  }
  assert.ok(!(await page.locator('#more').isVisible()), name);
  assert.deepEqual([...shown].sort(), [...c.urls].sort(), name);

  // The rows in view get their snippets: text of the page, the words marked.
  await page.evaluate(() => window.scrollTo(0, 0));
  const inView = Math.min(c.urls.length, 5);
  await page.waitForFunction((n) => {
    const trs = [...document.querySelectorAll('#found tbody tr')].slice(0, n);
    return trs.every((tr) => tr.querySelector('div.snippet'));
  }, inView, { timeout: 30000 });
  const snippets = await page.$$eval('#found tbody tr', (trs, n) => trs.slice(0, n).map((tr) => ({
    text: tr.querySelector('div.snippet').textContent,
    marks: [...tr.querySelectorAll('div.snippet mark')].map((mark) => mark.textContent),
  })), inView);
  for (const snippet of snippets) {
    assert.ok(snippet.marks.length > 0, `${name}: ${snippet.text}`);
    for (const mark of snippet.marks) {
      const folded = fold(mark);
      const matches = c.words.some((word, i) =>
        c.prefix && i === c.words.length - 1 ? folded.startsWith(word) : folded === word);
      assert.ok(matches, `${name}: marked "${mark}" in ${snippet.text}`);
    }
  }
}

async function checkSortingAndReturn(page) {
  await typeInto(page, '#filter', '');
  await typeInto(page, '#search', 'gids');
  const found = page.locator('#found');
  await found.getByRole('button', { name: 'Adres', exact: true }).click();
  let addresses = await foundAddresses(page);
  assert.ok(addresses.length > 5);
  assert.deepEqual(addresses, [...addresses].sort((a, b) => a.localeCompare(b, 'nl')));
  await found.getByRole('button', { name: 'Adres', exact: true }).click();
  addresses = await foundAddresses(page);
  assert.deepEqual(addresses, [...addresses].sort((a, b) => b.localeCompare(a, 'nl')));
  // An empty box gives the whole table back, as it was sorted.
  await typeInto(page, '#search', '');
  assert.equal(await page.locator('#count').textContent(), `${rows} van ${rows} records`);
  assert.ok(await found.isHidden());
  assert.equal(await page.locator('#all').getAttribute('class'), '');
  const all = await page.$$eval('#records tbody tr', (trs) =>
    trs.filter((tr) => !tr.hidden).map((tr) => tr.cells[1].textContent));
  assert.equal(all.length, rows);
  assert.deepEqual(all, [...all].sort((a, b) => b.localeCompare(a, 'nl')));
}
