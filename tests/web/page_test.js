// The page in Debian's chromium, headless, against hensai-cli: the same
// plans given as the address's parameters and as the command's options must
// give the same lines, 概要, refusals and saved bytes.
//   node page_test.js PAGE.html HENSAI_CLI
// HENSAI_WEB_PLANS (200) random plans from HENSAI_WEB_SEED (1).
'use strict';

const { chromium } = require('playwright-core');
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [pagePath, cli] = process.argv.slice(2);
if (!pagePath || !cli) {
  console.error('usage: node page_test.js PAGE.html HENSAI_CLI');
  process.exit(2);
}
const pageUrl = `file://${path.resolve(pagePath)}`;
const PLANS = Number(process.env.HENSAI_WEB_PLANS || 200);
const SEED = Number(process.env.HENSAI_WEB_SEED || 1);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'hensai-web-'));

let passed = 0;
let failed = 0;
function check(name, ok, detail = '') {
  if (ok) passed += 1;
  else {
    failed += 1;
    console.log(`FAIL ${name}${detail ? `\n  ${detail}` : ''}`);
  }
  return ok;
}

// ---- Plans ---------------------------------------------------------------------

function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const next = random(SEED);
const between = (low, high) => low + Math.floor(next() * (high - low + 1));
const pick = (items) => items[Math.floor(next() * items.length)];

// The date of row k: months or half-years after the first payment.
function rowDate(first, k, months) {
  const index = first.year * 12 + (first.month - 1) + (k - 1) * months;
  return `${Math.floor(index / 12)}/${(index % 12) + 1}`;
}

function randomPlan() {
  const twice = next() < 0.15;
  const months = twice ? 6 : 1;
  const payments = pick([between(1, 12), between(12, 480), between(100, 600), between(1000, 3000)]);
  const year = between(2000, 2030);
  const month = between(1, 12);
  const first = { year: year + (month === 12 ? 1 : 0), month: (month % 12) + 1 };
  const method = pick(['level', 'equal']);
  const principal = pick([between(1, 1000), between(1000000, 100000000), between(100000000, 2000000000)]);
  const rate = pick([next() < 0.3 ? '0' : '0.1', '0.5', '2.375', `${between(0, 15)}.${between(0, 999)}`, `${between(0, 3)}.${between(0, 99)}`]);
  const options = [
    ['method', method], ['principal', String(principal)], ['rate', rate], ['payments', String(payments)],
    ['borrow-year', String(year)], ['borrow-month', String(month)], ['borrow-day', String(between(1, 28))],
    ['first-year', String(first.year)], ['first-month', String(first.month)], ['first-day', String(between(1, 28))],
    ['interval', twice ? 'twice-yearly' : 'monthly'],
  ];
  const events = payments > 2 ? between(0, 3) : 0;
  for (let i = 0; i < events; i += 1) {
    const date = rowDate(first, between(1, payments - 1), months);
    const kind = pick(['prepay', 'prepay', 'rate-change', 'refinance']);
    if (kind === 'prepay') {
      options.push(['prepay', `${date}:${between(1, Math.max(1, Math.floor(principal / 3)))}:${pick(['shorten', 'reduce', 'keep'])}`]);
    } else if (kind === 'rate-change') {
      options.push(['rate-change', `${date}:${between(0, 9)}.${between(0, 9)}`]);
    } else {
      const rows = pick(['', String(between(1, payments))]);
      const costs = pick(['', String(between(0, 900000))]);
      options.push(['refinance', `${date}:${between(0, 5)}.${between(0, 99)}:${rows}:${costs}:${pick(['cash', 'loan'])}`]);
    }
  }
  if (!twice && events === 0 && next() < 0.2) {
    options.push(['bonus', `${between(1, Math.max(1, Math.floor(principal / 2)))}:${between(1, 12)}`]);
  }
  if (method === 'level' && next() < 0.25) options.push(['five-year-rule', 'yes']);
  if (next() < 0.2) {
    options.push(['deduction', `${pick(['new', 'resale', 'existing'])}:${pick(['certified', 'zeh', 'energy', 'other'])}`]);
    if (next() < 0.5) options.push(['family', 'yes']);
    if (year < 2022 || year > 2030 || next() < 0.3) options.push(['move-in', String(between(2022, 2030))]);
  }
  if (next() < 0.1) options.push(['income', String(between(1000000, 20000000))]);
  return options;
}

// The same plan as hensai-cli's arguments.
const BUDGET = ['budget', 'income', 'burden', 'other-repayments'];

// The same plan as hensai-cli's arguments; what can be paid only for
// --summary and --solve.
function cliArguments(options, listing = false) {
  const args = [];
  for (const [key, value] of options) {
    if (listing && BUDGET.includes(key)) continue;
    if (key === 'five-year-rule' || key === 'family') {
      if (value !== 'no') args.push(`--${key}`);
    } else {
      args.push(`--${key}`, value);
    }
  }
  return args;
}

function runCli(args) {
  const run = spawnSync(cli, args, { encoding: 'buffer', maxBuffer: 1 << 30 });
  return {
    status: run.status,
    out: run.stdout.toString('utf8'),
    bytes: run.stdout,
    message: run.stderr.toString('utf8').trim().replace(/^hensai-cli: /, ''),
  };
}

// The page forbids evaluating strings, so Playwright's own waiting cannot
// run in it: ask again until the answer is yes.
async function waitFor(page, question, argument, seconds = 60) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    if (await page.evaluate(question, argument)) return true;
    if (Date.now() > until) throw new Error(`waited in vain for ${question}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// Whether the page comes to say yes within a few seconds.
const eventually = (page, question, argument) => waitFor(page, question, argument, 10).catch(() => false);

// The first lines of what hensai-cli prints.
function cliHead(args, count) {
  const run = spawnSync('sh', ['-c', `"$0" "$@" | head -n ${count}`, cli, ...args], { encoding: 'utf8' });
  return run.stdout.split('\n').slice(0, count);
}

const address = (options) => `${pageUrl}?${new URLSearchParams(options).toString()}`;

// ---- The page --------------------------------------------------------------------

async function openPlan(page, options) {
  await page.goto(address(options));
  await waitFor(page, () => /^(完了|中止|エラー)/.test(document.getElementById('progress').textContent) ||
    [...document.querySelectorAll('.error')].some((error) => error.textContent));
}

async function pageState(page) {
  return page.evaluate(() => ({
    progress: document.getElementById('progress').textContent,
    errors: Object.fromEntries([...document.querySelectorAll('.error')].filter((error) => error.textContent)
      .map((error) => [error.id, error.textContent])),
    invalid: [...document.querySelectorAll('[aria-invalid=true]')].map((box) => box.id),
  }));
}

// Every line of the listing as its elements' text, once all are shown.
async function listingLines(page, count) {
  await waitFor(page, (wanted) => document.getElementById('listing').dataset.shown === String(wanted), count - 1);
  return page.evaluate(() => [...document.querySelectorAll('#listing thead tr, #listing tbody tr')]
    .map((row) => row.textContent));
}

// The 年別 view's lines, all shown.
async function yearlyLines(page, count) {
  await page.click('#tab-yearly');
  await waitFor(page, (wanted) => document.getElementById('yearly').dataset.shown === String(wanted), count - 1);
  const lines = await page.evaluate(() => [...document.querySelectorAll('#yearly thead tr, #yearly tbody tr')]
    .map((row) => row.textContent));
  await page.click('#tab-listing');
  return lines;
}

async function summaryText(page) {
  await page.click('#tab-summary');
  await waitFor(page, () => document.getElementById('summary').textContent.length > 0);
  const text = await page.textContent('#summary');
  await page.click('#tab-listing');
  return text;
}

async function download(page, kind) {
  const [saved] = await Promise.all([page.waitForEvent('download'), page.click(`[data-download="${kind}"]`)]);
  return fs.readFileSync(await saved.path());
}

function firstDifference(a, b) {
  for (let i = 0; i < Math.max(a.length, b.length); i += 1) {
    if (a[i] !== b[i]) return `line ${i + 1}: page ${JSON.stringify(a[i])} / hensai-cli ${JSON.stringify(b[i])}`;
  }
  return '';
}

// ---- Checks ------------------------------------------------------------------------

// One plan on the page against hensai-cli: its listing (or its refusal),
// 概要, and when asked 年別 and the downloads. 'refused', 'failed' (part-way,
// as hensai-cli fails) or 'compared'.
async function comparePlan(page, options, name, { yearly = false, downloads = false } = {}) {
  const press = options[0][1];
  const listing = runCli(cliArguments(options, true));
  await openPlan(page, [...options, ['press', press]]);
  const shown = await pageState(page);
  if (listing.status !== 0 && !listing.out) {
    check(`${name}: refused as hensai-cli refuses`, Object.values(shown.errors).includes(listing.message),
      `page ${JSON.stringify(shown.errors)} / hensai-cli ${listing.message}`);
    return 'refused';
  }
  const expected = listing.out.split('\n').slice(0, -1);
  const lines = await listingLines(page, expected.length);
  check(`${name}: listing`, firstDifference(lines, expected) === '', firstDifference(lines, expected));
  if (listing.status !== 0) {
    check(`${name}: the failure's message`, shown.errors['listing-error'] === listing.message,
      `page ${shown.errors['listing-error']} / hensai-cli ${listing.message}`);
    return 'failed';
  }
  const summary = runCli([...cliArguments(options), '--summary']);
  if (summary.status === 0) {
    const text = await summaryText(page);
    check(`${name}: 概要`, text === summary.out, firstDifference(text.split('\n'), summary.out.split('\n')));
  }
  if (yearly) {
    const years = runCli([...cliArguments(options, true), '--yearly']).out.split('\n').slice(0, -1);
    const shownYears = await yearlyLines(page, years.length);
    check(`${name}: 年別`, firstDifference(shownYears, years) === '', firstDifference(shownYears, years));
  }
  if (downloads) {
    const kinds = [['0', ['--cp932']], ['1', ['--format', 'csv']], ['2', ['--format', 'jsonl']]];
    for (const [kind, format] of kinds) {
      const file = path.join(scratch, `cli-${kind}`);
      fs.rmSync(file, { force: true });
      check(`${name}: hensai-cli -o ${format.join(' ')}`,
        runCli([...cliArguments(options, true), ...format, '-o', file]).status === 0);
      const bytes = await download(page, kind);
      check(`${name}: download ${kind} as hensai-cli -o writes it`, bytes.equals(fs.readFileSync(file)),
        `${bytes.length} bytes / ${fs.statSync(file).size} bytes`);
    }
  }
  return 'compared';
}

async function randomPlans(page) {
  let refused = 0;
  let compared = 0;
  for (let i = 0; i < PLANS; i += 1) {
    const options = randomPlan();
    const name = `plan ${i} ${address(options).split('?')[1]}`;
    const next = compared + 1;
    const outcome = await comparePlan(page, options, name, { yearly: next % 4 === 1, downloads: next % 40 === 1 });
    if (outcome === 'refused') refused += 1;
    if (outcome === 'compared') compared += 1;
  }
  console.log(`${PLANS} random plans: ${compared} compared, ${refused} refused`);
}

// Plans whose figures were once wrong: events before a refinance to a longer
// loan, one at the last row, a refinance on a year's last row, burden ratios
// beyond the budget or below 0.
const KNOWN_PLANS = [
  [['method', 'level'], ['payments', '24'], ['rate-change', '2006/2:3'], ['refinance', '2006/8:1:24']],
  [['method', 'level'], ['payments', '398'], ['principal', '30000000'], ['rate', '2.430'], ['first-year', '2019'],
    ['first-month', '6'], ['borrow-year', '2019'], ['borrow-month', '5'], ['borrow-day', '16'], ['first-day', '20'],
    ['rate-change', '2028/6:4.183'], ['refinance', '2031/11:1.227:300:720000:loan']],
  [['method', 'equal'], ['payments', '24'], ['refinance', '2007/8:1:12']],
  [['method', 'level'], ['principal', '30000000'], ['rate', '1'], ['payments', '420'], ['borrow-year', '2026'],
    ['borrow-month', '3'], ['first-year', '2026'], ['first-month', '4'], ['refinance', '2026/12:1.5::720000:loan'],
    ['deduction', 'new:zeh']],
  [['method', 'level'], ['income', '3000000'], ['other-repayments', '2000000']],
  [['method', 'level'], ['principal', '-10000000'], ['income', '3000000']],
];

async function knownPlans(page) {
  for (const options of KNOWN_PLANS) {
    const name = `known plan ${address(options).split('?')[1]}`;
    check(`${name}: compared`, (await comparePlan(page, options, name, { yearly: true })) === 'compared');
  }
}

// A refusal stands beside the box it is about, in hensai-cli's words.
const REFUSALS = [
  { name: 'principal not a number', options: [['principal', 'abc']], place: 'principal-error', box: 'principal' },
  { name: 'payments not a number', options: [['payments', '12x']], place: 'payments-error', box: 'payments' },
  { name: 'no payments', options: [['payments', '0']], place: 'press-error' },
  { name: 'rate not a number', options: [['rate', '1..5']], place: 'rate-error', box: 'rate' },
  { name: 'borrowing year', options: [['borrow-year', '20x5']], place: 'borrow-error', box: 'borrow-year' },
  { name: 'first payment day', options: [['first-day', 'x']], place: 'first-error', box: 'first-day' },
  { name: 'a prepayment on no row', options: [['prepay', '1990/1:100']], place: 'events-error' },
  { name: 'bonus twice a year', options: [['interval', 'twice-yearly'], ['bonus', '100000:6']], place: 'bonus-error' },
  { name: 'deduction outside the table', options: [['deduction', 'new:other'], ['move-in', '2031']],
    place: 'deduction-error' },
];

async function refusals(page) {
  for (const refusal of REFUSALS) {
    const options = [['method', 'level'], ...refusal.options];
    const expected = runCli(cliArguments(options));
    await openPlan(page, [...options, ['press', 'level']]);
    const shown = await pageState(page);
    check(`refusal ${refusal.name}: hensai-cli refuses`, expected.status !== 0);
    check(`refusal ${refusal.name}: beside its box`, shown.errors[refusal.place] === expected.message,
      `page ${JSON.stringify(shown.errors)} / hensai-cli ${expected.message}`);
    if (refusal.box) check(`refusal ${refusal.name}: the box marked`, shown.invalid.includes(refusal.box), shown.invalid);
  }
}

// 借入可能額・返済期間 answered as hensai-cli --solve answers, and the
// answer put into its box.
const SOLVES = [
  { name: 'principal from an income', options: [['income', '6000000']], question: 'principal', box: 'principal' },
  { name: 'principal from a budget and a ratio', options: [['rate', '1.2'], ['payments', '420'], ['budget', '120000']],
    question: 'principal', box: 'principal' },
  { name: 'payments from a budget', options: [['principal', '30000000'], ['rate', '0.5'], ['payments', '420'],
    ['budget', '100000']], question: 'payments', box: 'payments' },
  { name: 'no term short enough', options: [['principal', '30000000'], ['rate', '2.375'], ['payments', '420'],
    ['budget', '100000']], question: 'payments' },
];

async function solves(page) {
  for (const solve of SOLVES) {
    await page.goto(address(solve.options));
    await page.check(`input[name=question][value="${solve.question === 'principal' ? 1 : 2}"]`);
    const expected = runCli(['--method', 'level', '--solve', solve.question, ...cliArguments(solve.options)]);
    const answered = await eventually(page, (text) => document.getElementById('solve-answer').textContent === text,
      expected.out);
    check(`solve ${solve.name}`, answered, `${await page.textContent('#solve-answer')} / ${expected.out}`);
    check(`solve ${solve.name}: the button`, (await page.isEnabled('#solve-use')) === Boolean(solve.box));
    if (!solve.box) continue;
    const json = JSON.parse(runCli(['--method', 'level', '--solve', solve.question, '--format', 'jsonl',
      ...cliArguments(solve.options)]).out);
    await page.click('#solve-use');
    check(`solve ${solve.name}: the answer in its box`, (await page.inputValue(`#${solve.box}`)) ===
      String(json[solve.question]));
  }
  // What the questions are not asked of is refused beside them.
  await page.goto(address([['income', '6000000'], ['prepay', '2006/8:100000']]));
  const expected = runCli(['--method', 'level', '--solve', 'principal', '--income', '6000000', '--prepay',
    '2006/8:100000']);
  check('solve refused with events', await eventually(page, (text) =>
    document.getElementById('solve-error').textContent === text, expected.message), expected.message);
  // 概要 with an income: the burden ratio.
  const options = [['method', 'level'], ['income', '6000000'], ['burden', '25']];
  await openPlan(page, [...options, ['press', 'level']]);
  const summary = runCli([...cliArguments(options), '--summary']);
  check('概要 with the burden ratio', (await summaryText(page)) === summary.out);
}

// 2,147,483,647 payments: rows at once, the page answering while the
// worker works, 中止 stopping it.
async function longestListing(page) {
  await page.goto(address([['method', 'equal'], ['payments', '2147483647'], ['press', 'equal']]));
  await page.waitForSelector('#listing tbody tr');
  const first = await page.textContent('#listing tbody tr');
  const expected = cliHead(['--payments', '2147483647', '--method', 'equal'], 2)[1];
  check('longest: the first row', first === expected, `${first} / ${expected}`);
  check('longest: still working', (await page.textContent('#progress')).startsWith('計算中'));
  // The main thread answers: typing reaches the box and the address.
  await page.fill('#principal', '20000000');
  check('longest: the address follows the form', await eventually(page, () => location.search.includes('principal=20000000')));
  // Scrolling far down shows rows from there.
  await page.evaluate(() => {
    const box = document.getElementById('listing');
    box.scrollTop = box.scrollHeight / 2;
  });
  await waitFor(page, () => {
    const row = document.querySelector('#listing tbody tr th');
    return row && Number(row.textContent.trim()) > 1000;
  });
  check('longest: rows far down shown', true);
  await page.click('#stop');
  await waitFor(page, () => document.getElementById('progress').textContent.startsWith('中止'));
  const stopped = await page.textContent('#progress');
  await page.waitForTimeout(500);
  check('longest: 中止 stops it', (await page.textContent('#progress')) === stopped, stopped);
  check('longest: 中止 hidden once stopped', await page.isHidden('#stop'));
}

// 印刷: page 1 the terms and 概要, then the listing with its header on every page.
async function printing(page) {
  const options = [['method', 'level'], ['principal', '30000000'], ['rate', '0.5'], ['payments', '420'],
    ['prepay', '2030/4:1000000:shorten']];
  await openPlan(page, [...options, ['press', 'level']]);
  await page.evaluate(() => {
    window.print = () => { document.body.dataset.printed = 'yes'; };
  });
  await page.click('#print');
  await waitFor(page, () => document.body.dataset.printed === 'yes');
  const file = path.join(scratch, 'printed.pdf');
  await page.emulateMedia({ media: 'print' });
  await page.pdf({ path: file, preferCSSPageSize: true });
  await page.emulateMedia({ media: 'screen' });
  const text = (first, last) => spawnSync('pdftotext', ['-layout', '-f', String(first), '-l', String(last), file, '-'],
    { encoding: 'utf8' }).stdout;
  const pages = Number(/Pages:\s+(\d+)/.exec(spawnSync('pdfinfo', [file], { encoding: 'utf8' }).stdout)[1]);
  const summary = runCli([...cliArguments(options), '--summary']).out;
  const first = text(1, 1).replace(/\s+/g, ' ');
  check('print: page 1 the terms', first.includes('30000000') && first.includes('期間短縮型'), first.slice(0, 200));
  check('print: page 1 概要', first.includes(summary.split('\n')[2].replace(/\s+/g, ' ')), first);
  check('print: the listing on the pages after', pages >= 3, String(pages));
  for (let sheet = 2; sheet <= pages; sheet += 1) {
    if (!check(`print: the header on page ${sheet}`, text(sheet, sheet).includes('返済額'))) break;
  }
}

// The form as the address holds it, written back as it changes.
async function address_(page) {
  const options = [['method', 'level'], ['principal', '30000000'], ['rate', '0.5'], ['payments', '420'],
    ['prepay', '2030/4:1000000:shorten'], ['rate-change', '2031/1:1.5']];
  await openPlan(page, [...options, ['press', 'level']]);
  check('address: boxes filled', (await page.inputValue('#principal')) === '30000000');
  check('address: events listed', (await page.locator('#events tbody tr').count()) === 2);
  await page.fill('#rate', '0.75');
  await eventually(page, () => location.search.includes('rate=0.75'));
  const params = new URL(page.url()).searchParams;
  check('address: written back', params.get('rate') === '0.75' && params.getAll('prepay').length === 1 &&
    params.get('rate-change') === '2031/1:1.5', page.url());
}

// Every control has a name a screen reader says; the listing has its headers.
async function accessibility(page) {
  await openPlan(page, [['method', 'level'], ['press', 'level']]);
  await page.click('#extras summary');
  const client = await page.context().newCDPSession(page);
  const { nodes } = await client.send('Accessibility.getFullAXTree');
  const controls = ['textbox', 'combobox', 'button', 'checkbox', 'radio', 'spinbutton', 'tab', 'ListBox'];
  const unnamed = nodes.filter((node) => !node.ignored && controls.includes(node.role?.value) && !node.name?.value?.trim());
  check('every control labelled', unnamed.length === 0, unnamed.map((node) => node.role.value).join(', '));
  check('listing: column headers', (await page.locator('#listing thead th[scope=col]').count()) === 7);
  check('listing: row headers', (await page.locator('#listing tbody th[scope=row]').count()) === 120);
  // Text against its background, light and dark.
  for (const scheme of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme: scheme });
    const worst = await page.evaluate(() => {
      const rgb = (text) => text.match(/[\d.]+/g).slice(0, 3).map(Number);
      const luminance = (colour) => {
        const [r, g, b] = rgb(colour).map((c) => {
          const v = c / 255;
          return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      const background = (element) => {
        for (let e = element; e; e = e.parentElement) {
          const colour = getComputedStyle(e).backgroundColor;
          if (!/rgba\(.*, 0\)$/.test(colour) && colour !== 'transparent') return colour;
        }
        return 'rgb(255, 255, 255)';
      };
      let least = Infinity;
      for (const element of document.querySelectorAll('label, legend, button, input, th, td, p, summary, h1')) {
        if (!element.offsetParent || !element.textContent.trim() && element.tagName !== 'INPUT') continue;
        const a = luminance(getComputedStyle(element).color);
        const b = luminance(background(element));
        least = Math.min(least, (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05));
      }
      return { least, background: getComputedStyle(document.body).backgroundColor };
    });
    check(`contrast at least 4.5:1 (${scheme})`, worst.least >= 4.5, String(worst.least));
    if (scheme === 'dark') check('dark mode followed', worst.background !== 'rgb(255, 255, 255)', worst.background);
  }
  await page.emulateMedia({ colorScheme: 'light' });
}

async function main() {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run', '--disable-default-apps', '--disable-domain-reliability'],
  });
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 900 } });
  const away = [];
  context.on('request', (request) => {
    if (!/^(file|blob|data):/.test(request.url())) away.push(request.url());
  });
  const page = await context.newPage();
  const consoleErrors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  page.on('pageerror', (error) => consoleErrors.push(String(error)));
  page.on('worker', (worker) => worker.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  }));
  page.setDefaultTimeout(60000);
  try {
    for (const [name, run] of [['address', address_], ['accessibility', accessibility], ['refusals', refusals], ['solve', solves], ['printing', printing],
      ['longest listing', longestListing], ['known plans', knownPlans], ['random plans', randomPlans]]) {
      try {
        await run(page);
      } catch (error) {
        check(name, false, error.stack);
      }
    }
    check('no request leaves the machine', away.length === 0, away.slice(0, 5).join(' '));
    check('no console errors', consoleErrors.length === 0, consoleErrors.slice(0, 5).join('\n  '));
  } finally {
    await browser.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
