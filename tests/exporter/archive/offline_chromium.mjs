// Debian's Chromium, headless and driven by playwright-core, with the network
// off: what the browser checks of the mirror and the report's benchmark
// share. It is placed beside the script that imports it.
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';

function findChromium() {
  for (const dir of (process.env.PATH || '').split(':').concat(['/usr/bin'])) {
    const candidate = path.join(dir || '.', 'chromium');
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {}
  }
  throw new Error('chromium is not installed (tools/install-deps.sh installs it)');
}

// Runs `use(page, requests)` on a new page of an offline browser context,
// `requests` gathering the URL of every request of the context's pages,
// and closes the browser whatever happens.
export async function withOfflinePage(use) {
  const browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
  });
  try {
    const context = await browser.newContext({ offline: true, viewport: { width: 1280, height: 900 } });
    const requests = [];
    context.on('request', (request) => requests.push(request.url()));
    return await use(await context.newPage(), requests);
  } finally {
    await browser.close();
  }
}
