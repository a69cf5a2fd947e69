// The mirror in headless Chromium (Debian's, driven by playwright-core), from
// disk with the network off, used as a person uses it: the report holds a
// row per record; a click on a heading sorts, typing in the field filters;
// a click on an address opens the copy, whose images, style sheet and script
// come from the mirror; a click on a link of the copy opens the copy of its
// target; a frames page shows its frames from the mirror, and a link in one
// frame opens its copy in the other. No request leaves the mirror. In every
// report, the texts of the visit chart, as Chromium lays them out, lie
// inside the picture and overlap neither one another nor the bars.
//   node mirror_in_browser.mjs OUT_DIR ROWS [--screenshot FILE]
//   node mirror_in_browser.mjs --charts OUT_DIR...
// With --charts, only the chart of each report is checked, and its texts
// printed as one JSON array per report.
import assert from 'node:assert/strict';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { withOfflinePage } from './offline_chromium.mjs';

const [outDir, rowsText, flag, screenshot] = process.argv.slice(2);
const mirrorOf = (dir) => pathToFileURL(path.resolve(dir)).href + '/';
const mirror = mirrorOf(outDir);

await withOfflinePage(async (page, requests) => {
  if (outDir === '--charts') {
    for (const dir of process.argv.slice(3)) {
      await page.goto(mirrorOf(dir) + 'index.html');
      console.log(JSON.stringify(await checkChart(page)));
    }
  } else {
    await page.goto(mirror + 'index.html');
    if (flag === '--screenshot') {
      await page.screenshot({ path: screenshot });
    } else {
      await checkChart(page);
      await checkMirror(page, requests);
    }
  }
});

// The visit chart's texts, each inside the picture, none over another or
// over a bar, as laid out; gives the texts.
async function checkChart(page) {
  const charts = await page.$$eval('figure.visits svg', (svgs) =>
    svgs.map((svg) => ({
      picture: svg.getBoundingClientRect().toJSON(),
      texts: [...svg.querySelectorAll('text')].map((text) => ({
        text: text.textContent,
        box: text.getBoundingClientRect().toJSON(),
      })),
      bars: [...svg.querySelectorAll('rect')].map((bar) => bar.getBoundingClientRect().toJSON()),
    })));
  assert.equal(charts.length, 1, 'one chart');
  const { picture, texts, bars } = charts[0];
  const overlap = (a, b) =>
    Math.min(a.right, b.right) > Math.max(a.left, b.left) &&
    Math.min(a.bottom, b.bottom) > Math.max(a.top, b.top);
  const show = (box) => `[${box.left}, ${box.right}] x [${box.top}, ${box.bottom}]`;
  for (const [i, { text, box }] of texts.entries()) {
    assert.ok(box.width > 0, `"${text}" is not shown`);
    assert.ok(box.left >= picture.left && box.right <= picture.right && box.top >= picture.top &&
      box.bottom <= picture.bottom, `"${text}" at ${show(box)} leaves the picture ${show(picture)}`);
    for (const other of texts.slice(i + 1)) {
      assert.ok(!overlap(box, other.box),
        `"${text}" at ${show(box)} overlaps "${other.text}" at ${show(other.box)}`);
    }
    for (const bar of bars) {
      assert.ok(!overlap(box, bar), `"${text}" at ${show(box)} overlaps a bar at ${show(bar)}`);
    }
  }
  return texts.map(({ text }) => text);
}

async function checkMirror(page, requests) {
  // One row per record.
  const rows = page.locator('#records tbody tr');
  assert.equal(await rows.count(), Number(rowsText));
  assert.equal(await page.locator('#count').textContent(), `${rowsText} van ${rowsText} records`);

  // Sorting, by a click on a heading, checked in the DOM.
  const cells = (column) =>
    page.$$eval(`#records tbody tr`, (trs, c) =>
      trs.map((tr) => ({ text: tr.cells[c].textContent, sort: tr.cells[c].getAttribute('data-sort') })), column);
  await page.getByRole('button', { name: 'Adres', exact: true }).click();
  let addresses = (await cells(1)).map((cell) => cell.text);
  assert.deepEqual(addresses, [...addresses].sort((a, b) => a.localeCompare(b, 'nl')));
  assert.equal(await page.locator('th').nth(1).getAttribute('aria-sort'), 'ascending');
  await page.getByRole('button', { name: 'Adres', exact: true }).click();
  addresses = (await cells(1)).map((cell) => cell.text);
  assert.deepEqual(addresses, [...addresses].sort((a, b) => b.localeCompare(a, 'nl')));
  assert.equal(await page.locator('th').nth(1).getAttribute('aria-sort'), 'descending');
  await page.getByRole('button', { name: 'Grootte', exact: true }).click();
  const sizes = (await cells(3)).map((cell) => Number(cell.sort));
  assert.deepEqual(sizes, [...sizes].sort((a, b) => a - b));
  await page.getByRole('button', { name: /Laatst bezocht/ }).click();
  await page.getByRole('button', { name: /Laatst bezocht/ }).click();
  const visits = (await cells(4)).map((cell) => (cell.sort === '' ? -Infinity : Number(cell.sort)));
  assert.deepEqual(visits, [...visits].sort((a, b) => b - a));

  // Filtering, by typing into the field.
  const word = 'GIDS.example';
  const all = await page.$$eval('#records tbody tr', (trs) => trs.map((tr) => tr.textContent));
  const hits = all.filter((text) => text.toLowerCase().includes(word.toLowerCase())).length;
  assert.ok(hits > 10 && hits < all.length);
  await page.locator('#filter').click();
  await page.keyboard.type(word);
  const shown = await page.$$eval('#records tbody tr', (trs) =>
    trs.filter((tr) => !tr.hidden).map((tr) => tr.textContent));
  assert.equal(shown.length, hits);
  for (const text of shown) assert.ok(text.toLowerCase().includes(word.toLowerCase()), text);
  assert.equal(await page.locator('#count').textContent(), `${hits} van ${rowsText} records`);
  for (let i = 0; i < word.length; i++) await page.keyboard.press('Backspace');
  assert.equal(await page.$$eval('#records tbody tr', (trs) => trs.filter((tr) => tr.hidden).length), 0);

  // Everything a page shows came from the mirror and loaded.
  async function checkLoaded(frame) {
    assert.ok(frame.url().startsWith(mirror + 'site/'), frame.url());
    await frame.waitForFunction(() => [...document.images].every((image) => image.complete));
    const images = await frame.$$eval('img', (imgs) =>
      imgs.map((img) => ({ src: img.currentSrc, width: img.naturalWidth })));
    for (const image of images) {
      assert.ok(image.src.startsWith(mirror + 'site/'), image.src);
      assert.ok(image.width > 0, `not loaded: ${image.src}`);
    }
    return images.length;
  }

  // A click on an address opens its copy.
  await page.getByRole('link', { name: 'http://www.gids.example/gids/welkom.htm', exact: true }).click();
  await page.waitForLoadState('load');
  assert.equal(await checkLoaded(page.mainFrame()), 2);
  assert.equal(await page.title(), 'Welkom in de gids');
  // Its style sheet, script and background came from the mirror too.
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).fontFamily), 'serif');
  assert.equal(await page.evaluate(() => window.gids), 1);
  const background = await page.evaluate(() => getComputedStyle(document.body).backgroundImage);
  assert.ok(background.includes(mirror + 'site/'), background);
  const backgroundWidth = await page.evaluate(async (url) => {
    const image = new Image();
    image.src = url;
    await image.decode();
    return image.naturalWidth;
  }, background.slice(5, -2));
  assert.equal(backgroundWidth, 8);

  // A link of the copy opens the copy of its target.
  await page.getByRole('link', { name: 'Amsterdam', exact: true }).click();
  await page.waitForLoadState('load');
  assert.ok(page.url().endsWith('/site/www.gids.example/gids/steden/amsterdam.htm'), page.url());
  assert.equal(await checkLoaded(page.mainFrame()), 1);
  await page.getByRole('link', { name: 'Terug naar welkom' }).click();
  await page.waitForLoadState('load');
  assert.equal(await page.title(), 'Welkom in de gids');

  // The frames page: both frames from the mirror; a link in the menu, whose
  // BASE names the other frame, opens its copy there.
  await page.goto(mirror + 'index.html');
  await page.getByRole('link', { name: 'http://www.gids.example/', exact: true }).click();
  await page.waitForLoadState('load');
  const menu = page.frame({ name: 'menu' });
  const main = page.frame({ name: 'hoofd' });
  assert.ok(menu && main);
  assert.ok(menu.url().endsWith('/site/www.gids.example/gids/menu.htm'), menu.url());
  assert.ok(main.url().endsWith('/site/www.gids.example/gids/welkom.htm'), main.url());
  await checkLoaded(main);
  await menu.getByRole('link', { name: 'Amsterdam', exact: true }).click();
  await main.waitForURL(/\/site\/www\.gids\.example\/gids\/steden\/amsterdam\.htm$/);
  await checkLoaded(main);
  assert.ok(page.url().endsWith('/site/www.gids.example/index.html'), page.url());

  // Nothing was asked of the network.
  for (const url of requests) assert.ok(url.startsWith(mirror), `a request outside the mirror: ${url}`);
  console.log(`${requests.length} requests, all within the mirror`);
}
