// How fast the mirror's report answers a search, in headless Chromium from
// disk with the network off: for each query, round after round, the time
// from the input event to the next frame drawn with the rows found, typed
// at once into the empty box (from the whole table) and as its last key
// (after the rest was typed), and to the snippets of the rows in view.
// Prints one JSON object: {load, index, fresh: [ms], typed: [ms],
// snippets: [ms]}.
//   node report_answer.mjs OUT_DIR ROUNDS QUERY...
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { withOfflinePage } from './offline_chromium.mjs';

const [outDir, roundsText, ...queries] = process.argv.slice(2);
await withOfflinePage(async (page) => {
  const start = Date.now();
  await page.goto(pathToFileURL(path.resolve(outDir)).href + '/index.html', { timeout: 120000 });
  const load = Date.now() - start;
  await page.waitForFunction(() => document.getElementById('search-state').textContent === '', null,
    { timeout: 120000 });
  const index = Date.now() - start;
  const figures = { load, index, fresh: [], typed: [], snippets: [] };
  for (let round = 0; round < Number(roundsText); round++) {
    for (const query of queries) {
      const r = await page.evaluate(async (query) => {
        const box = document.getElementById('search');
        const frame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
        const type = (text) => {
          box.value = text;
          box.dispatchEvent(new Event('input'));
        };
        // Until the page has drawn what it shows (the whole table takes
        // a few hundred milliseconds of twenty thousand rows).
        const settle = async () => {
          await frame();
          await frame();
          await new Promise((done) => setTimeout(done, 1000));
        };
        type('');
        await settle();
        let t = performance.now();
        type(query);
        await frame();
        const fresh = performance.now() - t;
        type('');
        await settle();
        type(query.slice(0, -1));
        await settle();
        t = performance.now();
        type(query);
        await frame();
        const typed = performance.now() - t;
        const inView = [...document.querySelectorAll('#found tbody tr')].slice(0, 10);
        while (inView.some((row) => !row.querySelector('div.snippet')) && performance.now() - t < 10000) {
          await new Promise((done) => setTimeout(done, 2));
        }
        return { fresh, typed, snippets: performance.now() - t };
      }, query);
      figures.fresh.push(r.fresh);
      figures.typed.push(r.typed);
      figures.snippets.push(r.snippets);
    }
  }
  console.log(JSON.stringify(figures));
});
