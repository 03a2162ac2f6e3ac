// The page in headless chromium: its first paint and the engine ready, its
// first rows after a press, rows worked out a second against hensai-cli's on
// this machine, and 金利上昇's stress table and break-even rise at 420
// payments (target: under 200 ms from 比べる to the table shown).
//   NODE_PATH=tests/web/node_modules node bench/web_bench.js PAGE.html HENSAI_CLI [PAYMENTS]
'use strict';

const { chromium } = require('playwright-core');
const { spawnSync } = require('child_process');
const path = require('path');

const [pagePath, cli, paymentsText = '1000000'] = process.argv.slice(2);
const payments = Number(paymentsText);
const pageUrl = `file://${path.resolve(pagePath)}`;
const ROUNDS = 3;
// Low enough that a million level payments stay within the numbers' range.
const RATE = '0.5';

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Until the page has read its address with the worker's engine.
async function waitReady(page) {
  while (!(await page.evaluate(() => document.body.dataset.ready === 'yes'))) {
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// From a press to the first row shown, and to the listing worked out, in ms.
async function pressTimes(page, method, count) {
  await page.goto(`${pageUrl}?method=${method}&rate=${RATE}&payments=${count}`);
  await waitReady(page);
  return page.evaluate((button) => new Promise((resolve) => {
    const start = performance.now();
    let firstRow = null;
    const body = document.querySelector('#listing tbody');
    const seen = new MutationObserver(() => {
      if (firstRow === null && body.rows.length) firstRow = performance.now() - start;
      const progress = document.getElementById('progress').textContent;
      if (/^(完了|中止|エラー)/.test(progress)) {
        seen.disconnect();
        resolve({ firstRow, done: progress.startsWith('完了') ? performance.now() - start : NaN });
      }
    });
    seen.observe(document.getElementById('results'), { childList: true, subtree: true, characterData: true });
    document.getElementById(button).click();
  }), method);
}

function nativeSeconds(method, count) {
  const start = process.hrtime.bigint();
  const run = spawnSync(cli, ['--method', method, '--rate', RATE, '--payments', String(count), '-o', '/dev/null']);
  if (run.status !== 0) throw new Error(run.stderr.toString());
  return Number(process.hrtime.bigint() - start) / 1e9;
}

async function main() {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--disable-gpu', '--disable-quic', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
  });
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  const paints = [];
  const readies = [];
  for (let i = 0; i < ROUNDS; i += 1) {
    await page.goto(pageUrl);
    const { paint, ready } = await page.evaluate(() => new Promise((resolve) => {
      const paint = () => performance.getEntriesByName('first-contentful-paint')[0];
      // The engine comes after the first paint: the page is ready once it has read the address.
      const isReady = () => document.body.dataset.ready === 'yes';
      let ready = isReady() ? performance.now() : null;
      const seen = new MutationObserver(() => {
        if (ready === null && isReady()) ready = performance.now();
      });
      seen.observe(document.body, { attributes: true });
      const look = () => (paint() && ready !== null ? (seen.disconnect(), resolve({ paint: paint().startTime, ready }))
        : setTimeout(look, 10));
      look();
    }));
    paints.push(paint);
    readies.push(ready);
  }
  console.log(`first contentful paint: ${median(paints).toFixed(0)} ms; the engine ready: ${median(readies).toFixed(0)} ms ` +
    `(median of ${ROUNDS})`);
  for (const method of ['equal', 'level']) {
    const presses = [];
    for (let i = 0; i < ROUNDS; i += 1) presses.push(await pressTimes(page, method, payments));
    const firstRow = median(presses.map((press) => press.firstRow));
    const browserSeconds = median(presses.map((press) => press.done)) / 1000;
    const native = median(Array.from({ length: ROUNDS }, () => nativeSeconds(method, payments)));
    const browserRate = payments / browserSeconds;
    const nativeRate = payments / native;
    console.log(`${method}, ${payments.toLocaleString('en')} payments: first rows ${firstRow.toFixed(0)} ms; ` +
      `browser ${browserSeconds.toFixed(2)} s (${Math.round(browserRate).toLocaleString('en')} rows/s), ` +
      `hensai-cli -o /dev/null ${native.toFixed(2)} s (${Math.round(nativeRate).toLocaleString('en')} rows/s); ` +
      `ratio browser/native ${(browserRate / nativeRate).toFixed(2)}`);
  }
  // 金利上昇 at 420 payments: from 比べる to its table and sentence shown.
  const loan = 'method=level&principal=30000000&rate=0.5&payments=420&borrow-year=2026&borrow-month=3&borrow-day=27' +
    '&first-year=2026&first-month=4&first-day=27&stress=2027/3&fixed=1.9&press=level';
  const rises = [];
  for (let i = 0; i < ROUNDS + 2; i += 1) {
    await page.goto(`${pageUrl}?${loan}`);
    await waitReady(page);
    while (!(await page.evaluate(() => document.querySelectorAll('#stress tbody tr').length > 0))) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    rises.push(await page.evaluate(() => new Promise((resolve) => {
      const body = document.querySelector('#stress tbody');
      body.replaceChildren();
      const start = performance.now();
      const seen = new MutationObserver(() => {
        if (body.rows.length && document.getElementById('stress-sentence').textContent) {
          seen.disconnect();
          resolve(performance.now() - start);
        }
      });
      seen.observe(document.getElementById('panel-rises'), { childList: true, subtree: true, characterData: true });
      document.getElementById('stress-compare').click();
    })));
  }
  console.log(`金利上昇, 420 payments: the stress table and the break-even rise ${median(rises).toFixed(0)} ms after 比べる ` +
    `(median of ${rises.length}; target under 200 ms)`);
  // The first rows of the longest listing.
  await page.goto(`${pageUrl}?method=equal&payments=2147483647`);
  await waitReady(page);
  const firstOfLongest = await page.evaluate(() => new Promise((resolve) => {
    const start = performance.now();
    const body = document.querySelector('#listing tbody');
    const seen = new MutationObserver(() => {
      if (body.rows.length) {
        seen.disconnect();
        resolve(performance.now() - start);
      }
    });
    seen.observe(body, { childList: true });
    document.getElementById('equal').click();
  }));
  console.log(`2,147,483,647 payments: first rows ${firstOfLongest.toFixed(0)} ms after the press`);
  await browser.close();
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
