// The page in Debian's chromium, headless, against hensai-cli: the same
// plans given as the address's parameters and as the command's options must
// give the same lines, 概要, refusals and saved bytes.
//   node page_test.js PAGE.html HENSAI_CLI
// HENSAI_WEB_PLANS (200) random plans from HENSAI_WEB_SEED (1);
// HENSAI_WEB_SCREENSHOTS=DIR writes the README's pictures of the page there.
'use strict';

const { chromium } = require('playwright-core');
const { spawn, spawnSync } = require('child_process');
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
// HENSAI_WEB_ONLY: the groups of checks to run, by name, comma-separated.
const ONLY = process.env.HENSAI_WEB_ONLY?.split(',');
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
    const kind = pick(['prepay', 'prepay', 'rate-change', 'refinance', 'rate-path']);
    if (kind === 'prepay') {
      options.push(['prepay', `${date}:${between(1, Math.max(1, Math.floor(principal / 3)))}:${pick(['shorten', 'reduce', 'keep'])}`]);
    } else if (kind === 'rate-change') {
      options.push(['rate-change', `${date}:${between(0, 9)}.${between(0, 9)}`]);
    } else if (kind === 'rate-path') {
      const step = `${pick(['', '-'])}0.${between(1, 99)}`;
      const limit = pick(['', `:${between(0, 6)}.${between(0, 9)}`]);
      options.push(['rate-path', `${date}:${step}:${months * between(1, 24)}:${between(1, 40)}${limit}`]);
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
  if (next() < 0.15) {
    const cost = pick(['fee', 'guarantee', 'other-costs']);
    const amount = cost === 'fee' && next() < 0.5 ? `${between(0, 5)}.${between(0, 999)}%` : String(between(0, 2000000));
    options.push([cost, `${amount}:${pick(['cash', 'loan'])}`]);
  } else if (next() < 0.05) {
    options.push(['effective-rate', 'yes']);
  }
  if (next() < 0.15) options.push(['birth', `${between(1940, year - 1)}/${between(1, 12)}`]);
  if (next() < 0.1) options.push(['income', String(between(1000000, 20000000))]);
  return options;
}

// The same plan as hensai-cli's arguments.
const BUDGET = ['budget', 'income', 'burden', 'other-repayments'];

// What only --summary takes (the birth --yearly too).
const SUMMARY_ONLY = [...BUDGET, 'effective-rate', 'birth'];

// The same plan as hensai-cli's arguments; what can be paid, the effective
// rate and the birth only for --summary and --solve.
function cliArguments(options, listing = false) {
  const args = [];
  for (const [key, value] of options) {
    if (listing && SUMMARY_ONLY.includes(key)) continue;
    if (key === 'five-year-rule' || key === 'family' || key === 'effective-rate') {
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

// The last line of what hensai-cli prints.
function cliTail(args) {
  return spawnSync('sh', ['-c', '"$0" "$@" | tail -n 1', cli, ...args], { encoding: 'utf8' }).stdout.replace(/\n$/, '');
}

// The first lines of what hensai-cli prints.
function cliHead(args, count) {
  const run = spawnSync('sh', ['-c', `"$0" "$@" | head -n ${count}`, cli, ...args], { encoding: 'utf8' });
  return run.stdout.split('\n').slice(0, count);
}

// The page starts from today's dates, hensai-cli from the window's: an
// address without dates is given hensai-cli's.
const CLI_DATES = [['borrow-year', '2005'], ['borrow-month', '8'], ['borrow-day', '30'], ['first-year', '2005'],
  ['first-month', '9'], ['first-day', '25']];
const withDates = (options) => [...options, ...CLI_DATES.filter(([key]) => !options.some(([given]) => given === key))];
const address = (options, base = pageUrl) => `${base}?${new URLSearchParams(withDates(options)).toString()}`;

// ---- The page --------------------------------------------------------------------

// Opens the page and waits until it has read its address.
async function goTo(page, url) {
  await page.goto(url);
  await waitFor(page, () => document.body.dataset.ready === 'yes');
}

async function openPlan(page, options) {
  await goTo(page, address(options));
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

// 概要 as the engine wrote it and as its table shows it, a row a line.
async function summaryShown(page) {
  await page.click('#tab-summary');
  await waitFor(page, () => document.querySelectorAll('#summary tbody tr').length > 0 &&
    !document.getElementById('answer-title').textContent.includes('途中'));
  const shown = await page.evaluate(() => ({
    text: document.getElementById('summary').dataset.text,
    rows: [...document.querySelectorAll('#summary tbody tr')].map((row) => [...row.cells].map((cell) => cell.textContent)),
    headline: [...document.querySelectorAll('#headline .figure')].map((figure) => [figure.querySelector('dt').textContent,
      figure.querySelector('dd').textContent]),
  }));
  await page.click('#tab-listing');
  return shown;
}

const collapsed = (text) => text.trim().replace(/\s+/g, ' ');

// hensai-cli's summary as a view shows it: the first hundred skipped events
// listed, the rest counted.
function shownSummary(text) {
  const lines = text.split('\n');
  const skipped = lines.flatMap((line, i) => (line.startsWith('適用されなかった') ? [i] : []));
  if (skipped.length <= 100) return text;
  return [...lines.slice(0, skipped[100]), `… ほか ${(skipped.length - 100).toLocaleString('en-US')} 件`,
    ...lines.slice(skipped.at(-1) + 1)].join('\n');
}

// The table's rows are the summary's lines: the heading, then the value.
function summaryTableDifference(rows, text) {
  const lines = text.split('\n').filter((line) => line);
  if (rows.length !== lines.length) return `${rows.length} rows / ${lines.length} lines`;
  for (let i = 0; i < rows.length; i += 1) {
    if (collapsed(rows[i].join(' ')) !== collapsed(lines[i])) return `row ${i + 1}: ${JSON.stringify(rows[i])} / ${lines[i]}`;
  }
  return '';
}

// The answer's figures are hensai-cli's: each one its line of --summary.
function headlineDifference(headline, text) {
  const values = new Map();
  for (const line of text.split('\n')) {
    const match = /^(\S.*?)\s{2,}(\S.*)$/.exec(line) || /^(\S+)\s+(\S.*)$/.exec(line);
    if (match && !values.has(match[1])) values.set(match[1], match[2]);
  }
  for (const [heading, value] of headline) {
    const plain = value.replace(/\s円$/, '');
    if (heading === '返済期間') {
      if (!value.endsWith(`(${values.get('返済回数')})`)) return `${heading} ${value} / 返済回数 ${values.get('返済回数')}`;
      continue;
    }
    const each = heading.replace(/^毎月/, '毎回');
    const known = [heading, each, `${each} (当初)`].find((name) => values.has(name));
    if (!known) return `${heading}: not in hensai-cli's summary`;
    if (values.get(known) !== plain) return `${heading} ${value} / ${known} ${values.get(known)}`;
  }
  return headline.length ? '' : 'no figures';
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
    check(`${name}: refused as hensai-cli refuses`, Object.values(shown.errors).some((error) => error.includes(listing.message)),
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
    const shown = await summaryShown(page);
    const expected = shownSummary(summary.out);
    check(`${name}: 概要`, shown.text === expected, firstDifference(shown.text.split('\n'), expected.split('\n')));
    const table = summaryTableDifference(shown.rows, expected);
    check(`${name}: 概要's table`, table === '', table);
    const headline = headlineDifference(shown.headline, summary.out);
    check(`${name}: the answer's figures`, headline === '', headline);
  }
  if (yearly) {
    const birth = options.filter(([key]) => key === 'birth').flatMap(([, value]) => ['--birth', value]);
    const years = runCli([...cliArguments(options, true), ...birth, '--yearly']).out.split('\n').slice(0, -1);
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
  // 諸費用 and the ages: 30,000,000 yen at 0.8 % over 420 payments from 2026/4, born 1991/7.
  ...[[['fee', '2.2%:cash']], [['fee', '2.2%:loan']], [['guarantee', '618420:cash'], ['other-costs', '200000:loan']],
    [['effective-rate', 'yes'], ['refinance', '2033/3:0.5::720000:cash']], [['fee', '30000000']]].map((more) => [
    ['method', 'level'], ['principal', '30000000'], ['rate', '0.8'], ['payments', '420'], ['borrow-year', '2026'],
    ['borrow-month', '3'], ['borrow-day', '27'], ['first-year', '2026'], ['first-month', '4'], ['first-day', '27'],
    ['birth', '1991/7'], ...more]),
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
  { name: 'no payments', options: [['payments', '0']], place: 'payments-error', box: 'payments' },
  { name: 'rate not a number', options: [['rate', '1..5']], place: 'rate-error', box: 'rate' },
  { name: 'borrowing year', options: [['borrow-year', '20x5']], place: 'borrow-error', box: 'borrow-year' },
  { name: 'first payment day', options: [['first-day', 'x']], place: 'first-error', box: 'first-day' },
  { name: 'a prepayment on no row', options: [['prepay', '1990/1:100']], place: 'events-error' },
  { name: 'bonus twice a year', options: [['interval', 'twice-yearly'], ['bonus', '100000:6']], place: 'bonus-error' },
  { name: 'deduction outside the table', options: [['deduction', 'new:other'], ['move-in', '2031']],
    place: 'deduction-error' },
  { name: 'a fee of four decimals', options: [['fee', '2.2345%']], place: 'costs-error', box: 'fee' },
  // The principal with the costs added beyond a box: the cost added marked, not one paid in cash.
  { name: 'costs beyond a box', options: [['principal', '2147483647'], ['guarantee', '1:loan']], place: 'costs-error',
    box: 'guarantee' },
  { name: 'costs beyond a box, one in cash', options: [['principal', '2147483000'], ['fee', '1000:cash'],
    ['other-costs', '1000:loan']], place: 'costs-error', box: 'other-costs' },
  // hensai-cli takes a birth with --summary.
  { name: 'a birth after borrowing', options: [['birth', '2005/9']], place: 'costs-error', box: 'birth-year',
    summary: true },
];

async function refusals(page) {
  for (const refusal of REFUSALS) {
    const options = [['method', 'level'], ...refusal.options];
    const expected = runCli([...cliArguments(options), ...(refusal.summary ? ['--summary'] : [])]);
    await openPlan(page, [...options, ['press', 'level']]);
    const shown = await pageState(page);
    check(`refusal ${refusal.name}: hensai-cli refuses`, expected.status !== 0);
    check(`refusal ${refusal.name}: beside its box`, shown.errors[refusal.place]?.startsWith(expected.message),
      `page ${JSON.stringify(shown.errors)} / hensai-cli ${expected.message}`);
    if (refusal.box) {
      check(`refusal ${refusal.name}: the box marked`, shown.invalid.includes(refusal.box), shown.invalid);
      const focused = await page.evaluate(() => document.activeElement.id);
      check(`refusal ${refusal.name}: the focus there`, focused === refusal.box, focused);
    }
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
    await goTo(page, address(solve.options));
    await page.click('#solve summary');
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
  await goTo(page, address([['income', '6000000'], ['prepay', '2006/8:100000']]));
  await page.click('#solve summary');
  const expected = runCli(['--method', 'level', '--solve', 'principal', '--income', '6000000', '--prepay',
    '2006/8:100000']);
  check('solve refused with events', await eventually(page, (text) =>
    document.getElementById('solve-error').textContent === text, expected.message), expected.message);
  // 概要 with an income: the burden ratio.
  const options = [['method', 'level'], ['income', '6000000'], ['burden', '25']];
  await openPlan(page, [...options, ['press', 'level']]);
  const summary = runCli([...cliArguments(options), '--summary']);
  check('概要 with the burden ratio', (await summaryShown(page)).text === summary.out);
}

// The boxes as the page shows them, as hensai-cli's options.
async function boxOptions(page) {
  return page.evaluate(() => ['principal', 'rate', 'payments', 'borrow-year', 'borrow-month', 'borrow-day',
    'first-year', 'first-month', 'first-day'].map((name) => [name, document.getElementById(name).value]));
}

// A crafted address cannot show one loan in the boxes and list another:
// each value reaches the engine whole, and only the page's own names are read.
const FORGED = [
  { name: 'a newline adding plan lines', query: 'prepay=2005/10:1:shorten%0Aprincipal=1000%0Arate=15&press=level',
    place: 'events-error' },
  { name: 'a NUL cutting a value', query: 'principal=1000%00000&press=level', place: 'principal-error',
    box: 'principal' },
  { name: 'a carriage return in a rate', query: 'rate=1%0D5&press=level', place: 'rate-error', box: 'rate' },
  { name: 'bonus month 13', query: 'bonus=1000000:13&press=level', place: 'bonus-error', box: 'bonus-amount' },
  { name: 'a NUL cutting an income', query: 'income=6000000%00000&press=level', place: 'solve-error', box: 'income' },
];

async function forgedAddresses(page) {
  for (const forged of FORGED) {
    await goTo(page, `${pageUrl}?${forged.query}`);
    await waitFor(page, (place) => document.getElementById(place).textContent !== '', forged.place);
    const shown = await pageState(page);
    check(`forged ${forged.name}: refused`, Boolean(shown.errors[forged.place]), JSON.stringify(shown.errors));
    check(`forged ${forged.name}: nothing listed`, await page.isHidden('#results'));
    if (forged.box) check(`forged ${forged.name}: the box marked`, shown.invalid.includes(forged.box), shown.invalid);
    const boxes = await boxOptions(page);
    check(`forged ${forged.name}: the boxes keep their plan`, boxes[0][1] === '10000000' && boxes[1][1] === '2.375',
      JSON.stringify(boxes));
  }
  // 金利上昇's rises and fixed rate reach the engine whole too.
  for (const query of ['stress=2027/3:1%002', 'stress=2027/3:1&fixed=1.9%005']) {
    await goTo(page, `${pageUrl}?method=level&${query}&press=level`);
    await waitFor(page, () => document.getElementById('stress-error').textContent !== '' ||
      document.querySelectorAll('#stress tbody tr').length > 0);
    check(`forged ${query}: refused`, (await page.textContent('#stress-error')).includes('制御文字') &&
      (await page.locator('#stress tbody tr').count()) === 0, await page.textContent('#stress-error'));
  }
  // A value that does not read is quoted as it was given, not as the view's boxes put it together.
  for (const value of ['__proto__', '2027']) {
    await goTo(page, `${pageUrl}?method=level&stress=${encodeURIComponent(value)}&press=level`);
    await waitFor(page, () => document.getElementById('stress-error').textContent !== '');
    const quoted = await page.textContent('#stress-error');
    check(`stress=${value}: quoted as given`, quoted.includes(`'${value}'`), quoted);
  }
  // A bonus month hensai-cli reads in a form of its own is the month of the form's pair, before a refusal too.
  for (const bonus of ['1000000:07', '1000000: 6', '1000000:+1', '1000000:x6']) {
    const options = [['method', 'level'], ['bonus', bonus]];
    await openPlan(page, [...options, ['press', 'level']]);
    const expected = runCli(cliArguments(withDates(options))).out.split('\n').slice(0, -1);
    const lines = await listingLines(page, expected.length);
    check(`bonus month ${bonus}: listed as hensai-cli lists it`, firstDifference(lines, expected) === '',
      firstDifference(lines, expected));
  }
  await openPlan(page, [['bonus', '3000000:07'], ['interval', 'yearly'], ['press', 'level']]);
  const shown = await page.evaluate(() => [document.getElementById('bonus-amount').value,
    document.getElementById('bonus-month').value, document.getElementById('terms-error').textContent]);
  check('bonus month 07 before a refusal: in the form', shown[0] === '3000000' && shown[1] === '1' &&
    shown[2].includes('interval'), JSON.stringify(shown));
  // Names that are no option of the page's are not read, whatever they are.
  await goTo(page, `${pageUrl}?__proto__=x&constructor=2030/1:1&toString=y&hasOwnProperty=z&utm_source=a&method=level&press=level`);
  await waitFor(page, () => /^完了/.test(document.getElementById('progress').textContent));
  check('forged: foreign names are no events', (await page.locator('#events tbody tr').count()) === 0);
  const boxes = await boxOptions(page);
  const expected = runCli(['--method', 'level', ...boxes.flatMap(([key, value]) => [`--${key}`, value])]);
  const lines = await listingLines(page, expected.out.split('\n').length - 1);
  check('forged: the listing is the boxes\' plan', firstDifference(lines, expected.out.split('\n').slice(0, -1)) === '',
    firstDifference(lines, expected.out.split('\n').slice(0, -1)));
  const search = await page.evaluate(() => location.search);
  check('forged: the address keeps only the page\'s names', !/__proto__|constructor|toString|utm_source/.test(search), search);
}

// Refusals in the words that help, beside the box they are about.
async function messages(page) {
  // Level payments at 0 %: at the rate, saying why, then calc's message.
  await openPlan(page, [['method', 'level'], ['rate', '0'], ['press', 'level']]);
  let shown = await pageState(page);
  const zero = runCli(['--method', 'level', '--rate', '0']).message;
  check('rate 0: at the rate box', shown.errors['rate-error']?.includes('0 より大きく') &&
    shown.errors['rate-error'].includes(zero), JSON.stringify(shown.errors));
  check('rate 0: the box marked', shown.invalid.includes('rate'), shown.invalid);
  // A refinance's row count: no file the user never had.
  await openPlan(page, [['method', 'level'], ['refinance', '2006/8:1.5:12x'], ['press', 'level']]);
  shown = await pageState(page);
  const refinance = runCli(['--method', 'level', '--refinance', '2006/8:1.5:12x']).message;
  check('refinance rows: hensai-cli\'s words beside the events', shown.errors['events-error'] === refinance &&
    !refinance.includes('ファイル'), `${JSON.stringify(shown.errors)} / ${refinance}`);
  // The bonus's amount beside the bonus.
  await openPlan(page, [['method', 'level'], ['bonus', 'abc:6'], ['press', 'level']]);
  shown = await pageState(page);
  check('bonus amount: beside the bonus', Boolean(shown.errors['bonus-error']) && !shown.errors['events-error'],
    JSON.stringify(shown.errors));
  check('bonus amount: the box marked', shown.invalid.includes('bonus-amount'), shown.invalid);
  check('bonus amount: the shape wanted', shown.errors['bonus-error'].includes('例: 3000000'), shown.errors['bonus-error']);
  // A text that reads but makes no plan is not told what its shape should be.
  await openPlan(page, [['method', 'level'], ['bonus', '1000000:6'], ['prepay', '2006/8:100000'], ['press', 'level']]);
  shown = await pageState(page);
  const together = runCli(['--method', 'level', '--bonus', '1000000:6', '--prepay', '2006/8:100000']).message;
  check('bonus with a prepayment: hensai-cli\'s words alone', shown.errors['bonus-error'] === together,
    `${JSON.stringify(shown.errors)} / ${together}`);
  // The deduction's refusal marks its box and takes the focus there.
  await goTo(page, address([['method', 'level'], ['deduction', 'new:other'], ['move-in', '2031']]));
  await page.click('#level');
  await waitFor(page, () => document.getElementById('deduction-error').textContent !== '');
  shown = await pageState(page);
  check('deduction: the box marked', shown.invalid.includes('move-in'), shown.invalid);
  check('deduction: the focus on it', (await page.evaluate(() => document.activeElement.id)) === 'move-in');
  // Each figure's refusal marks that figure: the first refused, as hensai-cli names it.
  for (const [figures, box] of [[[['price', '-1']], 'price'], [[['deduction-years', '0']], 'deduction-years'],
    [[['deduction-cap', '-1']], 'deduction-cap'], [[['income-tax', '5'], ['taxable-income', '-1']], 'taxable-income'],
    [[['deduction-rate', 'x'], ['income-tax', 'y']], 'deduction-rate']]) {
    const options = [['method', 'level'], ['deduction', 'new:zeh'], ...figures];
    const name = `deduction ${figures.map((option) => option.join('=')).join(' ')}`;
    await goTo(page, address(options));
    await page.click('#level');
    await waitFor(page, () => document.getElementById('deduction-error').textContent !== '');
    shown = await pageState(page);
    const refused = runCli(cliArguments(withDates(options))).message;
    check(`${name}: hensai-cli's words, ${box} marked`, shown.errors['deduction-error'] === refused &&
      shown.invalid.join() === box, `${JSON.stringify(shown.errors)} ${shown.invalid} / ${refused}`);
    check(`${name}: the focus on ${box}`, (await page.evaluate(() => document.activeElement.id)) === box);
  }
  // A value of a megabyte wraps: the page is no wider than the window.
  await goTo(page, address([['method', 'level'], ['principal', '9'.repeat(1 << 20)], ['press', 'level']]));
  await waitFor(page, () => document.getElementById('principal-error').textContent !== '');
  check('a long value wraps', await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
    String(await page.evaluate(() => document.documentElement.scrollWidth)));
  const quoted = await page.textContent('#principal-error');
  check('a long value cut in its message', quoted.startsWith(`'${'9'.repeat(64)}…'`) && quoted.length < 300, quoted.slice(0, 100));
  // The 5-year rules with equal principal are left out, and that is said: of a plan of 比較 too.
  await openPlan(page, [['method', 'equal'], ['five-year-rule', 'yes'], ['press', 'equal']]);
  check('5-year rules with equal principal: said', (await page.textContent('#answer-notes')).includes('元利均等返済にのみ'));
  await page.click('#tab-compare');
  await page.click('#plan-keep');
  await waitFor(page, () => document.querySelector('#comparison tbody tr:last-child td')?.textContent.startsWith('完了'));
  const state = await page.textContent('#comparison tbody tr:last-child td');
  check('5-year rules with equal principal: said in 比較\'s 状態', state.includes('元利均等返済にのみ'), state);
  await page.click('#tab-listing');
  // An income in the address is for 概要: 借入可能額 stays closed, with no refusal.
  await openPlan(page, [['method', 'level'], ['income', '6000000'], ['press', 'level']]);
  check('an income opens no question', !(await page.evaluate(() => document.getElementById('solve').open)));
  check('an income: no refusal', (await page.textContent('#solve-error')) === '');
  // What can be paid that does not read refuses the press, as it refuses hensai-cli's summary.
  for (const [budget, box] of [[[['income', 'abc']], 'income'], [[['income', '6000000'], ['burden', 'x']], 'burden'],
    [[['income', '0']], 'income']]) {
    const name = budget.map((option) => option.join('=')).join(' ');
    await openPlan(page, [['method', 'level'], ...budget, ['press', 'level']]);
    // The question opened by the refusal answers too: the mark stays.
    await page.waitForTimeout(300);
    shown = await pageState(page);
    const refused = runCli([...cliArguments(withDates([['method', 'level'], ...budget])), '--summary']);
    check(`${name}: refused beside its box`, refused.status === 1 && shown.errors['solve-error'] === refused.message,
      `${JSON.stringify(shown.errors)} / ${refused.message}`);
    check(`${name}: the box marked`, shown.invalid.includes(box), shown.invalid);
    check(`${name}: nothing listed`, await page.isHidden('#results'));
  }
}

// A refusal and its mark go once the refused box's text changes, not when
// another box of its place changes; the next press checks again.
async function correctedBoxes(page) {
  for (const { name, options, refused, place, other, corrected } of [
    { name: 'payments', options: [['payments', 'abc']], refused: 'payments', place: 'payments-error', corrected: '420' },
    { name: 'borrowing year', options: [['borrow-year', '20x5']], refused: 'borrow-year', place: 'borrow-error',
      other: ['borrow-month', '9'], corrected: '2005' },
    { name: 'move-in year', options: [['deduction', 'new:other'], ['move-in', '2031']], refused: 'move-in',
      place: 'deduction-error', corrected: '2023' },
  ]) {
    await openPlan(page, [['method', 'level'], ...options, ['press', 'level']]);
    if (other) {
      await page.fill(`#${other[0]}`, other[1]);
      const shown = await pageState(page);
      check(`${name}: another box changed, the refusal stays`, Boolean(shown.errors[place]) &&
        shown.invalid.includes(refused), JSON.stringify(shown));
    }
    await page.fill(`#${refused}`, corrected);
    const shown = await pageState(page);
    check(`${name}: corrected, the refusal gone`, !shown.errors[place] && !shown.invalid.includes(refused),
      JSON.stringify(shown));
    await page.click('#level');
    check(`${name}: corrected, the next press lists`, await eventually(page, () =>
      /^完了/.test(document.getElementById('progress').textContent)), (await pageState(page)).progress);
  }
}

// Results never pass for another plan's; the address keeps the press; Enter presses.
async function staleResults(page) {
  await openPlan(page, [['method', 'level'], ['press', 'level']]);
  check('press: the address keeps press=', await eventually(page, () => location.search.includes('press=level')));
  await page.fill('#rate', '3');
  check('changed: the results marked', await page.isVisible('#stale'));
  await page.fill('#rate', '2.375');
  check('changed back: no longer marked', await eventually(page, () => document.getElementById('stale').hidden));
  await page.fill('#rate', '3');
  await page.press('#rate', 'Enter');
  await waitFor(page, () => document.getElementById('stale').hidden && /^完了/.test(document.getElementById('progress').textContent));
  const listed = await page.textContent('#listing tbody tr');
  const expected = cliHead(['--method', 'level', '--rate', '3', ...CLI_DATES.flatMap(([key, value]) => [`--${key}`, value])], 2)[1];
  check('Enter in a box presses', listed === expected, `${listed} / ${expected}`);
  // Typing right after a press loses neither.
  await page.click('#level');
  await page.fill('#principal', '20000000');
  check('typing after a press: the press answered', await eventually(page, () =>
    /^完了/.test(document.getElementById('progress').textContent) && !document.getElementById('stale').hidden));
  await page.fill('#payments', 'x');
  await page.press('#payments', 'Enter');
  await waitFor(page, () => document.getElementById('payments-error').textContent !== '');
  check('a refused press: the old results gone', await page.isHidden('#results'));
  check('a refused press: no press in the address', await eventually(page, () => !location.search.includes('press=')));
  // 金利上昇's table and sentence are marked as the listing is, until the next press.
  await openPlan(page, [['method', 'level'], ...LOAN_2026_OPTIONS, ['fixed', '1.9'], ['stress', '2027/3'], ['press', 'level']]);
  await stressShown(page);
  const dimmed = () => page.evaluate(() => ['stress', 'stress-sentence', 'answer']
    .map((id) => getComputedStyle(document.getElementById(id)).opacity < 1));
  check('金利上昇: not marked after its press', (await dimmed()).every((marked) => !marked), JSON.stringify(await dimmed()));
  await page.fill('#rate', '3');
  check('金利上昇: changed, marked as the listing is', (await dimmed()).every((marked) => marked), JSON.stringify(await dimmed()));
  await page.press('#rate', 'Enter');
  await waitFor(page, () => document.getElementById('stale').hidden);
  check('金利上昇: pressed again, no longer marked', (await dimmed()).every((marked) => !marked), JSON.stringify(await dimmed()));
  // 概要's burden ratio is the income's pressed: another income marks it.
  await openPlan(page, [['method', 'level'], ['income', '6000000'], ['press', 'level']]);
  await page.click('#solve summary');
  await page.fill('#income', '3000000');
  check('another income: the results marked', await page.isVisible('#stale'));
}

// Typed as a Japanese keyboard types: full-width digits become ASCII in the
// box; values no loan has are warned of beside their boxes.
async function typing(page) {
  await goTo(page, address([]));
  await page.fill('#principal', '');
  await page.type('#principal', '\u3000１０００００００');
  check('full-width digits become ASCII', (await page.inputValue('#principal')) === ' 10000000',
    await page.inputValue('#principal'));
  await page.fill('#rate', '');
  await page.type('#rate', '２．５');
  check('a full-width point too', (await page.inputValue('#rate')) === '2.5', await page.inputValue('#rate'));
  check('the address has what the box shows', await eventually(page, () =>
    new URLSearchParams(location.search).get('rate') === '2.5'), await page.evaluate(() => location.search));
  // Every box of figures: the fee's percent, and 金利上昇's once there are results.
  await openPlan(page, [['method', 'level'], ['press', 'level']]);
  await page.click('#extras summary');
  await page.click('#tab-rises');
  for (const [box, typed, wanted] of [['fee', '２．２％', '2.2%'], ['stress-year', '２０２７', '2027'],
    ['stress-rises', '０．５，１', '0.5,1'], ['fixed', '１．９', '1.9']]) {
    await page.fill(`#${box}`, '');
    await page.type(`#${box}`, typed);
    check(`full-width in ${box} become ASCII`, (await page.inputValue(`#${box}`)) === wanted, await page.inputValue(`#${box}`));
  }
  const WARNINGS = [['principal', '0', 'principal-warning'], ['rate', '-1', 'rate-warning'],
    ['borrow-month', '13', 'borrow-warning'], ['first-day', '40', 'first-warning'], ['payments', '-2', 'payments-warning']];
  for (const [box, value, place] of WARNINGS) {
    await goTo(page, address([]));
    await page.fill(`#${box}`, value);
    check(`warning: ${box} ${value}`, await eventually(page, (id) => document.getElementById(id).textContent !== '', place));
  }
  await page.fill('#payments', '120');
  check('warning: gone once the value is a loan\'s', await eventually(page, () =>
    document.getElementById('payments-warning').textContent === ''));
  // A refused box says what its text should look like.
  await openPlan(page, [['method', 'level'], ['principal', '30,000,000'], ['press', 'level']]);
  check('a refusal shows the shape wanted', (await page.textContent('#principal-error')).includes('例: 30000000'));
}

// Today's dates at first, and the address carrying them; downloads named after the plan.
async function defaults(page) {
  await goTo(page, pageUrl);
  const today = new Date();
  const [year, month] = [today.getFullYear(), today.getMonth() + 1];
  const boxes = Object.fromEntries(await boxOptions(page));
  check('today: the borrowing month', boxes['borrow-year'] === String(year) && boxes['borrow-month'] === String(month),
    JSON.stringify(boxes));
  check('today: the first payment a month on', boxes['first-month'] === String(month === 12 ? 1 : month + 1),
    JSON.stringify(boxes));
  check('today: the address carries the dates', await eventually(page, (y) =>
    new URLSearchParams(location.search).get('borrow-year') === y, String(year)));
  await openPlan(page, [['method', 'level'], ['principal', '30000000'], ['rate', '0.5'], ['payments', '420'],
    ['press', 'level']]);
  const [saved] = await Promise.all([page.waitForEvent('download'), page.click('[data-download="0"]')]);
  check('a download named after the plan', saved.suggestedFilename() === '返済予定表_30000000円_0.5%_420回.txt',
    saved.suggestedFilename());
}

// A phone and a desktop: the answer in sight, the listing's first figures
// within the width, readable chart labels, placeholders whole.
async function layouts(browser) {
  const options = [['method', 'level'], ['principal', '30000000'], ['rate', '0.5'], ['payments', '420'],
    ['prepay', '2030/4:1000000:shorten'], ['rate-change', '2031/1:1.5']];
  const phone = await browser.newPage({ viewport: { width: 390, height: 844 } });
  await goTo(phone, address(options));
  await phone.click('#level');
  await waitFor(phone, () => /^完了/.test(document.getElementById('progress').textContent) &&
    document.querySelectorAll('#headline .figure').length > 0);
  const inSight = await phone.evaluate(() => {
    const box = document.getElementById('answer').getBoundingClientRect();
    // Scrolled to the top of the view, it may stand a fraction of a pixel above it.
    return box.top > -1 && box.top < window.innerHeight / 2;
  });
  check('phone: the press brings the answer into view', inSight);
  const phoneBroken = await brokenFigures(phone);
  check('phone: the answer\'s figures broken only where they may be', phoneBroken.length === 0, phoneBroken.join(', '));
  const fits = await phone.evaluate(() => {
    const box = document.getElementById('listing');
    return { scroll: box.scrollWidth, width: box.clientWidth, page: document.documentElement.scrollWidth };
  });
  check('phone: the listing fits the width', fits.scroll <= fits.width && fits.page <= 390, JSON.stringify(fits));
  await phone.check('#all-columns');
  check('phone: every column at a choice', await phone.evaluate(() =>
    getComputedStyle(document.querySelector('#listing tbody tr > :nth-child(6)')).display !== 'none'));
  await phone.click('#extras summary');
  await phone.click('#solve summary');
  const cut = await phone.evaluate(() => [...document.querySelectorAll('input[placeholder]')].filter((box) => {
    const measure = document.createElement('canvas').getContext('2d');
    measure.font = getComputedStyle(box).font;
    return box.getClientRects().length && measure.measureText(box.placeholder).width > box.clientWidth - 4;
  }).map((box) => box.id));
  check('phone: no placeholder cut', cut.length === 0, cut.join(', '));
  await phone.click('#tab-chart');
  await waitFor(phone, () => document.querySelector('#chart svg rect'));
  const smallest = await phone.evaluate(() => Math.min(...[...document.querySelectorAll('#chart text')]
    .map((text) => parseFloat(getComputedStyle(text).fontSize) * (text.ownerSVGElement.getBoundingClientRect().width /
      text.ownerSVGElement.viewBox.baseVal.width))));
  check('phone: chart labels at least 11 px', smallest >= 11, String(smallest));
  if (process.env.HENSAI_WEB_SCREENSHOTS) {
    await phone.click('#tab-listing');
    await phone.uncheck('#all-columns');
    await phone.evaluate(() => window.scrollTo(0, 0));
    await phone.click('#level');
    await waitFor(phone, () => /^完了/.test(document.getElementById('progress').textContent));
    await phone.waitForTimeout(300);
    await phone.screenshot({ path: path.join(process.env.HENSAI_WEB_SCREENSHOTS, 'web-phone.png') });
  }
  await phone.close();
  const desktop = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  await goTo(desktop, address([...options, ['press', 'level']]));
  await waitFor(desktop, () => /^完了/.test(document.getElementById('progress').textContent) &&
    document.querySelectorAll('#headline .figure').length > 0);
  const desktopBroken = await brokenFigures(desktop);
  check('desktop: the answer\'s figures broken only where they may be', desktopBroken.length === 0,
    desktopBroken.join(', '));
  const column = await desktop.evaluate(() => document.getElementById('terms').getBoundingClientRect().width);
  await desktop.setViewportSize({ width: 1800, height: 900 });
  const wider = await desktop.evaluate(() => document.getElementById('terms').getBoundingClientRect().width);
  check('desktop: the form column grows with the window', wider > column, `${column} → ${wider}`);
  await desktop.setViewportSize({ width: 1280, height: 900 });
  await desktop.click('#extras summary');
  const tallest = await desktop.evaluate(() => Math.max(...[...document.querySelectorAll('#events td, #events th')]
    .map((cell) => cell.getBoundingClientRect().height)));
  check('desktop: the events table never stacks', tallest < 40, String(tallest));
  // The header stays in sight as the listing scrolls; the columns keep their widths.
  const before = await desktop.evaluate(() => [...document.querySelectorAll('#listing thead th')].map((cell) =>
    cell.getBoundingClientRect().width));
  await desktop.evaluate(() => { document.getElementById('listing').scrollTop = 3000; });
  await desktop.waitForTimeout(100);
  const after = await desktop.evaluate(() => ({
    widths: [...document.querySelectorAll('#listing thead th')].map((cell) => cell.getBoundingClientRect().width),
    header: document.querySelector('#listing thead th').getBoundingClientRect().top -
      document.getElementById('listing').getBoundingClientRect().top,
  }));
  check('listing: the header stays in sight', Math.abs(after.header) < 3, String(after.header));
  check('listing: the widths do not shift', JSON.stringify(before) === JSON.stringify(after.widths),
    `${before} / ${after.widths}`);
  if (process.env.HENSAI_WEB_SCREENSHOTS) {
    await desktop.evaluate(() => { document.getElementById('listing').scrollTop = 0; });
    await desktop.click('#extras summary');
    await desktop.screenshot({ path: path.join(process.env.HENSAI_WEB_SCREENSHOTS, 'web-desktop.png') });
  }
  await desktop.close();
}

// The answer's figures broken inside a part that belongs together: a part
// in parentheses ("(406 回)"), or an amount and its unit.
async function brokenFigures(page) {
  return page.evaluate(() => [...document.querySelectorAll('#headline dd')].filter((figure) => {
    const letters = [];
    const range = document.createRange();
    const texts = document.createTreeWalker(figure, NodeFilter.SHOW_TEXT);
    for (let node = texts.nextNode(); node; node = texts.nextNode()) {
      for (let i = 0; i < node.length; i += 1) {
        range.setStart(node, i);
        range.setEnd(node, i + 1);
        letters.push([node.data[i], Math.round(range.getBoundingClientRect().top)]);
      }
    }
    const text = letters.map(([letter]) => letter).join('');
    return [...text.matchAll(/\([^)]*\)|[\d,]+\s円/g)].some((part) => new Set(letters
      .slice(part.index, part.index + part[0].length).filter(([letter]) => /\S/.test(letter)).map(([, top]) => top)).size > 1);
  }).map((figure) => figure.textContent));
}

// The texts of a chart that overlap another's.
async function overlappingTexts(page, chart) {
  return page.evaluate((id) => {
    const boxes = [...document.querySelectorAll(`#${id} text`)].map((text) => [text.textContent, text.getBoundingClientRect()]);
    return boxes.flatMap(([name, a], i) => boxes.slice(i + 1).filter(([, b]) => a.left < b.right && b.left < a.right &&
      a.top < b.bottom && b.top < a.bottom).map(([other]) => `${name} / ${other}`));
  }, chart);
}

// The texts of a chart that run past its edges.
async function textsOutside(page, chart) {
  return page.evaluate((id) => [...document.querySelectorAll(`#${id} text`)].filter((text) => {
    const box = text.getBBox();
    return box.x < 0 || box.x + box.width > text.ownerSVGElement.viewBox.baseVal.width;
  }).map((text) => text.textContent), chart);
}

// What is wide in words stays within its place on a phone and a desktop:
// events long in their cells, 比較's headings, the chart's years.
async function wideContents(browser) {
  const events = [['method', 'level'], ['refinance', '2008/4:1.5:100:720000:cash'], ['rate-path', '2009/4:-0.25:12:4:0.5'],
    ['prepay', '2010/4:1000000000:keep'], ['press', 'level']];
  const file = path.join(scratch, 'wide-plans.txt');
  fs.writeFileSync(file, PLAN_FILE);
  for (const [name, width, payments] of [['phone', 390, '120'], ['desktop', 1280, '600']]) {
    const page = await browser.newPage({ viewport: { width, height: name === 'phone' ? 844 : 900 } });
    await goTo(page, address(events));
    await waitFor(page, () => /^完了/.test(document.getElementById('progress').textContent));
    const shown = await page.evaluate(() => ({ page: document.documentElement.scrollWidth,
      form: document.getElementById('extras').getBoundingClientRect().right,
      results: document.getElementById('results').getBoundingClientRect().left }));
    check(`${name}: long events keep the page within the window`, shown.page <= width, JSON.stringify(shown));
    if (name === 'desktop') check('desktop: long events keep the form clear of the results', shown.form <= shown.results,
      JSON.stringify(shown));
    await page.click('#tab-compare');
    await page.setInputFiles('#plan-open', file);
    await waitFor(page, () => document.querySelectorAll('#comparison tbody tr:last-child td').length === 4);
    const tallest = await page.evaluate(() => Math.max(...[...document.querySelectorAll('#comparison tbody th')]
      .map((heading) => {
        const text = document.createRange();
        text.selectNodeContents(heading);
        return text.getBoundingClientRect().height;
      })));
    check(`${name}: 比較's headings on a line each`, tallest < 30, String(tallest));
    await goTo(page, address([['method', 'level'], ['payments', payments], ['press', 'level']]));
    await page.click('#tab-chart');
    await waitFor(page, () => document.querySelector('#chart svg rect'));
    const overlapping = await overlappingTexts(page, 'chart');
    check(`${name}: the chart's labels clear of each other`, overlapping.length === 0, overlapping.join(', '));
    // The largest loan's axis values whole within both charts.
    await goTo(page, address([['method', 'level'], ['principal', '2147483647'], ['rate', '2.5'], ['payments', '420'],
      ['press', 'level']]));
    await waitFor(page, () => /^完了/.test(document.getElementById('progress').textContent));
    await page.click('#tab-chart');
    await waitFor(page, () => document.querySelector('#chart svg rect'));
    let outside = await textsOutside(page, 'chart');
    check(`${name}: the chart's axis values whole`, outside.length === 0, outside.join(', '));
    await page.click('#tab-rises');
    await waitFor(page, () => document.querySelector('#stress-chart svg'));
    outside = await textsOutside(page, 'stress-chart');
    check(`${name}: 金利上昇's axis values whole`, outside.length === 0, outside.join(', '));
    await page.close();
  }
}

// The chart's axes have round values, evenly spaced, at least two above 0,
// whatever the heights: yearly totals near 1,000,000 and 2,000,000 yen.
async function chartAxes(page) {
  for (const payments of ['120', '192', '420']) {
    await openPlan(page, [['method', 'level'], ['principal', '30000000'], ['rate', '0.5'], ['payments', payments],
      ['press', 'level']]);
    await page.click('#tab-chart');
    await waitFor(page, () => document.querySelector('#chart svg rect'));
    const axes = await page.evaluate(() => {
      const texts = [...document.querySelectorAll('#chart text')];
      const bars = texts.findIndex((text) => text.textContent.startsWith('年ごとの返済額'));
      const values = (part) => part.filter((text) => text.getAttribute('text-anchor') === 'end' &&
        /^[\d,]+万?$/.test(text.textContent)).map((text) => text.textContent);
      return { balance: values(texts.slice(0, bars)), bars: values(texts.slice(bars)) };
    });
    for (const [axis, labels] of Object.entries(axes)) {
      const amounts = labels.map((label) => Number(label.replace(/[,万]/g, '')) * (label.endsWith('万') ? 10000 : 1));
      const even = amounts.every((amount, i) => amount === i * amounts[1]);
      check(`chart of ${payments} payments: the ${axis}' axis`, amounts[0] === 0 && amounts.length >= 3 && even,
        labels.join(' '));
    }
    await page.click('#tab-listing');
  }
  // 金利上昇's payments: round values too, evenly spaced, though they need not start at 0.
  for (const terms of [[], [['principal', '30000000'], ['rate', '0.5'], ['payments', '420']],
    [['principal', '2147483647'], ['rate', '15'], ['payments', '600']]]) {
    const name = terms.map(([, value]) => value).join(' ') || 'the first plan';
    await openPlan(page, [['method', 'level'], ...terms, ['press', 'level']]);
    await page.click('#tab-rises');
    await waitFor(page, () => document.querySelector('#stress-chart svg path'));
    const labels = await page.$$eval('#stress-chart text[text-anchor=end]', (texts) =>
      texts.map((text) => text.textContent).filter((text) => /^[\d,]+$/.test(text)));
    const amounts = labels.map((label) => Number(label.replace(/,/g, '')));
    const step = amounts[1] - amounts[0];
    const round = /^(1|2|25|5)0*$/.test(String(step));
    const even = amounts.every((amount, i) => amount === amounts[0] + i * step && amount % step === 0);
    check(`金利上昇's axis for ${name}: round steps`, amounts.length >= 3 && round && even, labels.join(' '));
    await page.click('#tab-listing');
  }
}

// 年別 a data table; wide figures apart from their neighbours.
async function tables(page) {
  await openPlan(page, [['method', 'level'], ['principal', '2147483647'], ['rate', '15'], ['payments', '600'],
    ['press', 'level']]);
  await page.click('#tab-yearly');
  await waitFor(page, () => document.querySelectorAll('#yearly tbody tr').length > 3);
  const yearlyTable = await page.evaluate(() => ({
    headers: document.querySelectorAll('#yearly thead th[scope=col]').length,
    cells: document.querySelector('#yearly tbody tr').cells.length,
  }));
  check('年別: a cell a figure, with headers', yearlyTable.headers === 6 && yearlyTable.cells === 6,
    JSON.stringify(yearlyTable));
  await page.click('#tab-listing');
  const overlaps = await page.evaluate(() => {
    const row = [...document.querySelectorAll('#listing tbody tr')].pop();
    const cells = [...row.cells];
    return cells.slice(1).filter((cell, i) => {
      const range = document.createRange();
      range.selectNodeContents(cell);
      return range.getBoundingClientRect().left < cells[i].getBoundingClientRect().right + 2;
    }).length;
  });
  check('listing: wide figures never run into their neighbours', overlaps === 0, String(overlaps));
}

// 比較: four plans from a plan file, each worked out as hensai-cli --plan
// works it out; a plan kept from the form, one put back into it, the file
// saved and opened again.
const LOAN_2026 = ['principal=30000000', 'rate=0.5', 'payments=420', 'borrow-year=2026', 'borrow-month=3',
  'borrow-day=27', 'first-year=2026', 'first-month=4', 'first-day=27'].join('\n');
const PLAN_FILE = `# plans
[A]
method=level
${LOAN_2026}

[B]
method=level
${LOAN_2026}
prepay=2030/4:1000000:shorten

[C]
method=equal
${LOAN_2026}

[D]
method=level
${LOAN_2026}
rate=3
refinance=2033/3:1.5:336:720000:cash
`;

// 金利上昇: a path entered on the page is hensai-cli's --rate-path; the
// view's table, its JSON Lines and its sentence are hensai-cli --stress
// --fixed for the same address, worked out in a worker of their own.
const LOAN_2026_OPTIONS = LOAN_2026.split('\n').map((line) => line.split('='));

async function stressShown(page) {
  await waitFor(page, () => document.querySelectorAll('#stress tbody tr').length > 0 ||
    document.getElementById('stress-error').textContent);
  return page.evaluate(() => ({
    jsonl: document.getElementById('stress').dataset.jsonl,
    rows: [...document.querySelectorAll('#stress tbody tr')].map((row) => [...row.cells].map((cell) => cell.textContent)),
    heading: document.getElementById('stress-heading').textContent,
    sentence: document.getElementById('stress-sentence').textContent,
    total: document.getElementById('stress-total').textContent,
    error: document.getElementById('stress-error').textContent,
    chart: document.querySelector('#stress-chart svg')?.getAttribute('aria-label') ?? '',
  }));
}

// What a row of boxes reads, in order: its texts as shown, each box as [its id].
async function readingOf(page, id) {
  return page.evaluate((id) => {
    const parts = [];
    const walk = (node) => {
      if (node.nodeType === Node.TEXT_NODE) {
        if (node.textContent.trim()) parts.push(node.textContent.trim());
      } else if (node.matches('input, select')) {
        parts.push(`[${node.id}]`);
      } else if (!node.hidden) {
        node.childNodes.forEach(walk);
      }
    };
    walk(document.getElementById(id));
    return parts.join(' ');
  }, id);
}

async function rises(page) {
  const loan = [['method', 'level'], ...LOAN_2026_OPTIONS];
  const path_ = [...loan, ['rate-path', '2027/3:0.25:12:4']];
  check('金利上昇: a path in the address', await comparePlan(page, path_, '金利上昇 path', { downloads: true }) === 'compared');
  const typed = runCli([...cliArguments(loan, true), '--rate-change', '2027/3:0.75', '--rate-change', '2028/3:1.00',
    '--rate-change', '2029/3:1.25', '--rate-change', '2030/3:1.50']).out;
  check('金利上昇: the path is the rate changes typed by hand', runCli(cliArguments(path_, true)).out === typed);

  for (const [name, extra, stress, fixed = '1.9'] of [['the worked check', [], ['stress', '2027/3'], ],
    ['under the 5-year rules', [['five-year-rule', 'yes']], ['stress', '2027/3:1,3']],
    ['when the scenario itself fails', [['rate-path', '2027/3:-0.25:12:2']], ['stress', '2027/3:0.25,1']],
    ['with a fixed rate cheaper without a rise', [], ['stress', '2027/3:1'], '0.4'],
    ['with a path and a fall', [['rate-path', '2027/3:0.25:12:4']], ['stress', '2030/4:-0.5,-1.5,2']]]) {
    const options = [...loan, ...extra];
    await goTo(page, address([...options, stress, ['fixed', fixed], ['press', 'level']]));
    const shown = await stressShown(page);
    const args = [...cliArguments(options, true), '--stress', stress[1], '--fixed', fixed];
    const lines = runCli(args).out.split('\n').filter((line) => line);
    check(`金利上昇 ${name}: JSON Lines as hensai-cli's`, shown.jsonl === runCli([...args, '--format', 'jsonl']).out,
      firstDifference((shown.jsonl ?? '').split('\n'), runCli([...args, '--format', 'jsonl']).out.split('\n')));
    check(`金利上昇 ${name}: the heading`, shown.heading === lines[0], `${shown.heading} / ${lines[0]}`);
    const rows = shown.rows.map((cells) => collapsed(cells.slice(0, -1).join(' ')));
    const expected = lines.slice(2, 2 + rows.length).map(collapsed);
    check(`金利上昇 ${name}: the table's rows`, rows.length > 1 && firstDifference(rows, expected) === '', firstDifference(rows, expected));
    check(`金利上昇 ${name}: the sentence`, lines.includes(shown.sentence), shown.sentence);
    // Under it, what the scenario pays at that rise, when a rise makes the fixed rate win.
    const total = (lines[lines.indexOf(shown.sentence) + 1] ?? '').trim();
    check(`金利上昇 ${name}: the total under the sentence`, shown.total === total, `${shown.total} / ${total}`);
    // In words wherever the table has a rise, and only there.
    check(`金利上昇 ${name}: each difference in words`, shown.rows[0].at(-1) === '基準' &&
      shown.rows.slice(1).every((cells) => (cells.length > 3 && cells.at(-2) !== '' ? /円[増減]$|^変わらず$/ : /^$/).test(cells.at(-1))),
      JSON.stringify(shown.rows.map((cells) => cells.slice(-2))));
    check(`金利上昇 ${name}: no rise from a scenario that failed`, shown.rows[0].length > 3 ||
      shown.rows.slice(1).every((cells) => cells.length <= 3 || cells.at(-2) === ''), JSON.stringify(shown.rows));
    // The scenario's line first, unless it failed.
    check(`金利上昇 ${name}: the chart says what it draws`,
      shown.chart.startsWith(shown.rows[0].length > 3 ? '返済額の推移: 変動のまま' : '返済額の推移: +'), shown.chart);
  }
  // The address carries what the view was last given.
  await page.fill('#stress-rises', '1,2');
  await page.click('#stress-compare');
  await eventually(page, () => new URLSearchParams(location.search).get('stress') === '2030/4:1,2');
  check('金利上昇: the address written back', new URL(page.url()).searchParams.get('stress') === '2030/4:1,2' &&
    new URL(page.url()).searchParams.get('fixed') === '1.9', page.url());
  // A date typed is kept by the next press while a row carries it, as the
  // rises and the fixed rate are; else it starts at the first payment again.
  await openPlan(page, [...loan, ['press', 'level']]);
  await page.click('#tab-rises');
  await stressShown(page);
  // The table worked out anew: its text written again, or a refusal.
  const workedOut = () => waitFor(page, () => document.getElementById('stress').dataset.text ||
    document.getElementById('stress-error').textContent);
  for (const [box, text] of [['#stress-year', '2027'], ['#stress-month', '3'], ['#stress-rises', '1'], ['#fixed', '1.9']]) {
    await page.fill(box, text);
  }
  await page.click('#stress-compare');
  await waitFor(page, () => document.getElementById('stress-heading').textContent.startsWith('金利上昇の比較 2027/3 '));
  const viewBoxes = () => page.evaluate(() => ['stress-year', 'stress-month', 'stress-rises', 'fixed']
    .map((id) => document.getElementById(id).value).join(' '));
  const repress = async (changes) => {
    for (const [box, text] of changes) await page.fill(box, text);
    await page.evaluate(() => { document.getElementById('stress').dataset.text = ''; });
    await page.press('#principal', 'Enter');
    await workedOut();
    return page.evaluate(() => ({ text: document.getElementById('stress').dataset.text,
      error: document.getElementById('stress-error').textContent }));
  };
  let shownAfter = await repress([['#principal', '20000000']]);
  const otherLoan = loan.map(([key, value]) => [key, key === 'principal' ? '20000000' : value]);
  const kept = runCli([...cliArguments(otherLoan, true), '--stress', '2027/3:1', '--fixed', '1.9']).out;
  check('金利上昇: a date typed kept by the next press', await viewBoxes() === '2027 3 1 1.9' &&
    shownAfter.text === kept && new URL(page.url()).searchParams.get('stress') === '2027/3:1',
    `${await viewBoxes()} / ${shownAfter.text} ${shownAfter.error} / ${page.url()}`);
  shownAfter = await repress([['#first-year', '2027'], ['#first-month', '5']]);
  check('金利上昇: a date no row carries starts at the first payment', await viewBoxes() === '2027 5 1 1.9' &&
    shownAfter.error === '' && shownAfter.text.startsWith('金利上昇の比較 2027/5 '),
    `${await viewBoxes()} / ${shownAfter.error}`);
  shownAfter = await repress([['#first-month', '6']]);
  check('金利上昇: a date not typed follows the first payment', await viewBoxes() === '2027 6 1 1.9' &&
    shownAfter.text.startsWith('金利上昇の比較 2027/6 '), await viewBoxes());
  // Refused as hensai-cli refuses, beside the box.
  for (const [stress, fixed] of [['2020/3', ''], ['2027/3:1,x', ''], ['2027/3', 'y']]) {
    await goTo(page, address([...loan, ['stress', stress], ...(fixed ? [['fixed', fixed]] : []), ['press', 'level']]));
    const shown = await stressShown(page);
    const refused = runCli([...cliArguments(loan, true), '--stress', stress, ...(fixed ? ['--fixed', fixed] : [])]);
    check(`金利上昇: ${stress} ${fixed} refused as hensai-cli refuses`, shown.error.startsWith(refused.message),
      `${shown.error} / ${refused.message}`);
  }
  // Entered in the form: refused beside its box as the press would refuse it,
  // then in the list and the address as hensai-cli takes it.
  await openPlan(page, [...loan, ['press', 'level']]);
  await page.click('#extras summary');
  await page.selectOption('#event-kind', 'rate-path');
  await page.fill('#event-year', '2027');
  await page.fill('#event-month', '3');
  await page.fill('#event-value', '0.25');
  await page.fill('#event-every', '0');
  await page.fill('#event-count', '4');
  await page.click('#event-add');
  await eventually(page, () => document.getElementById('events-error').textContent);
  const refused = runCli([...cliArguments(loan, true), '--rate-path', '2027/3:0.25:0:4']).message;
  const shown = await page.evaluate(() => ({ text: document.getElementById('events-error').textContent,
    invalid: document.getElementById('event-every').getAttribute('aria-invalid') }));
  check('金利上昇: an interval of 0 refused beside its box as hensai-cli refuses it',
    shown.text.startsWith(refused) && shown.invalid === 'true', `${JSON.stringify(shown)} / ${refused}`);
  await page.fill('#event-every', '12');
  await page.click('#event-add');
  await eventually(page, () => document.querySelectorAll('#events tbody tr').length === 1);
  const row = await page.evaluate(() => [...document.querySelector('#events tbody tr').cells].map((cell) => cell.textContent));
  check('金利上昇: the path in the list', row[0] === '金利上昇' && row[2] === '0.25 % ずつ' && row[3] === '12 か月ごと 4 回',
    JSON.stringify(row));
  check('金利上昇: in the address as hensai-cli takes it', new URL(page.url()).searchParams.get('rate-path') === '2027/3:0.25:12:4',
    page.url());
  // A fall's limit is its floor.
  await page.fill('#event-value', '-0.1');
  check('金利上昇: a fall stops at a floor', (await page.textContent('#event-limit-label')) === '下限 (年 %)');
  // Each box after its own caption: the year's, then the month's, then what the date is.
  for (const [entry, after] of [['rises-entry', 'の返済の後に'], ['event-entry', 'の返済の後']]) {
    const reading = await readingOf(page, entry);
    const prefix = entry === 'rises-entry' ? 'stress' : 'event';
    check(`金利上昇: ${entry} reads its date in order`,
      reading.includes(`年 [${prefix}-year] 月 [${prefix}-month] ${after} `), reading);
  }
}

// The figures of a column of 比較, by the rows' headings.
async function comparisonColumns(page) {
  await waitFor(page, () => {
    const states = [...document.querySelectorAll('#comparison tbody tr:last-child td')];
    return states.length === 4 && states.every((cell) => cell.textContent === '完了');
  });
  return page.evaluate(() => {
    const rows = [...document.querySelectorAll('#comparison tbody tr')];
    return [0, 1, 2, 3].map((slot) => Object.fromEntries(rows.map((row) => [row.cells[0].textContent,
      row.cells[slot + 1].textContent])));
  });
}

const number = (text) => Number(text.replace(/[^\d]/g, ''));

// 比較's rows as calc gives them, the window's words in the window's order.
const COMPARISON_HEADINGS = ['毎回の返済額 (当初)', '毎回の返済額 (変更後)', '完済', '完済時年齢', '返済回数', '総返済額',
  '総支払額 (諸費用込み)', '実質金利', '利息総額', '繰上返済額', '諸費用 (現金)', '諸費用 (借入に加算)',
  '損益分岐 (案 A に対して)', '控除見込み額', '状態'];

// Each cell of 比較 as its lines: the figure, its difference from 案 A's, its warning.
async function comparisonCells(page) {
  await comparisonColumns(page);
  return page.evaluate(() => {
    const rows = [...document.querySelectorAll('#comparison tbody tr')];
    return {
      headings: rows.map((row) => row.cells[0].textContent),
      columns: [0, 1, 2, 3].map((slot) => rows.map((row) => [...row.cells[slot + 1].childNodes]
        .filter((node) => node.nodeName !== 'BR').map((node) => node.textContent).join('\n'))),
    };
  });
}

// hensai-cli --summary as each heading's values, in order.
function cliFigures(summary) {
  const figures = new Map();
  for (const line of summary.split('\n')) {
    const [heading, ...value] = line.trim().split(/ {2,}/);
    if (!heading) continue;
    if (!figures.has(heading)) figures.set(heading, []);
    figures.get(heading).push(value.join(' '));
  }
  return figures;
}

// A figure as hensai-cli writes it, "1,234", "420 回", "3.155 %": its number
// (thousandths for a rate) and unit; none for a date or a sentence.
function readFigure(text) {
  const match = /^([0-9,]+)(\.[0-9]{3})?( 回| 歳| %)?$/.exec(text);
  if (!match) return null;
  const whole = Number(match[1].replaceAll(',', ''));
  return { number: match[2] ? whole * 1000 + Number(match[2].slice(1)) : whole, unit: match[3] ?? '' };
}

function shownFigure(number, unit) {
  if (unit === ' %') return `${Math.floor(number / 1000)}.${String(number % 1000).padStart(3, '0')} %`;
  return number.toLocaleString('en') + unit;
}

// The column 比較 must show for a plan, from hensai-cli's figures for it and for 案 A.
function expectedColumn(cli, first) {
  const value = (summary, ...headings) => summary.get(headings.find((heading) => summary.has(heading)))?.[0] ?? '—';
  const sum = (summary, heading) =>
    shownFigure((summary.get(heading) ?? []).reduce((total, figure) => total + readFigure(figure).number, 0), '');
  const rows = (summary) => [value(summary, '毎回の返済額 (当初)', '初回の返済額'),
    value(summary, '毎回の返済額 (変更後)', '最終回の返済額'), value(summary, '完済'), value(summary, '完済時年齢'),
    value(summary, '返済回数'), value(summary, '総返済額'), value(summary, '総支払額'), value(summary, '実質金利'),
    value(summary, '利息総額'), value(summary, '繰上返済額'), sum(summary, '諸費用 (現金)'),
    sum(summary, '諸費用 (借入に加算)'), value(summary, '損益分岐'), value(summary, '控除見込み額'), '完了'];
  const against = first ? rows(first) : [];
  return rows(cli).map((text, row) => {
    const mine = readFigure(text);
    const theirs = first ? readFigure(against[row]) : null;
    let cell = text;
    if (mine && theirs && mine.number !== theirs.number) {
      cell += `\n(${mine.number > theirs.number ? '+' : '−'}${shownFigure(Math.abs(mine.number - theirs.number), mine.unit)})`;
    }
    if (row === 3 && cli.has('注意: 完済時年齢が 80 歳以上です')) cell += '\n80 歳以上';
    return cell;
  });
}

// The window's test opens the same file and checks the same rows.
const SIDE_BY_SIDE = path.join(__dirname, '..', 'data', 'plans-side-by-side.txt');

async function plansSideBySide(page) {
  const file = path.join(scratch, 'plans.txt');
  fs.writeFileSync(file, PLAN_FILE);
  await openPlan(page, [['method', 'level'], ['press', 'level']]);
  await page.click('#tab-compare');
  await page.setInputFiles('#plan-open', file);
  const columns = await comparisonColumns(page);
  const totals = [];
  for (const [slot, name] of ['A', 'B', 'C', 'D'].entries()) {
    const summary = runCli(['--plan', file, '--plan-name', name, '--summary']).out;
    const value = (heading) => new RegExp(`^${heading}\\s+(.*)$`, 'm').exec(summary)?.[1].trim();
    const column = columns[slot];
    for (const heading of ['総返済額', '利息総額', '完済', '繰上返済額']) {
      check(`比較 ${name}: ${heading} as hensai-cli --plan`, column[heading].startsWith(value(heading)),
        `${column[heading]} / ${value(heading)}`);
    }
    check(`比較 ${name}: 返済回数`, column['返済回数'].startsWith(value('返済回数')), `${column['返済回数']} / ${value('返済回数')}`);
    totals.push(number(value('総返済額')));
  }
  const difference = totals[1] - totals[0];
  check('比較: the difference from 案 A', columns[1]['総返済額'].includes(`(−${Math.abs(difference).toLocaleString('en')})`),
    `${columns[1]['総返済額']} / ${difference}`);
  // The plan on screen kept as 案 B.
  await page.fill('#rate', '1.5');
  await page.selectOption('#plan-slot', '1');
  await page.click('#plan-keep');
  await waitFor(page, () => document.querySelector('#comparison thead th[data-slot="1"]').title.includes('rate=1.5'));
  const kept = await comparisonColumns(page);
  const boxes = await boxOptions(page);
  const keptSummary = runCli(['--method', 'level', ...boxes.flatMap(([key, value]) => [`--${key}`, value]), '--summary']).out;
  check('比較: the form kept as 案 B', kept[1]['総返済額'].startsWith(/^総返済額\s+(\S+)/m.exec(keptSummary)[1]),
    `${kept[1]['総返済額']}`);
  // 案 D back into the form.
  await page.click('#comparison thead th[data-slot="3"]');
  await page.click('#plan-restore');
  check('比較: 案 D back in the form', (await page.inputValue('#rate')) === '3' &&
    (await page.locator('#events tbody tr').count()) === 1 && (await page.inputValue('#borrow-year')) === '2026');
  // Saved and opened again: the same plans.
  const [saved] = await Promise.all([page.waitForEvent('download'), page.click('#plan-save')]);
  const savedFile = path.join(scratch, 'saved-plans.txt');
  fs.copyFileSync(await saved.path(), savedFile);
  for (const name of ['A', 'B', 'C', 'D']) {
    const original = name === 'B' ? keptSummary : runCli(['--plan', file, '--plan-name', name, '--summary']).out;
    const again = runCli(['--plan', savedFile, '--plan-name', name, '--summary']);
    check(`比較: the saved file's ${name} as it was`, again.status === 0 && again.out === original, again.message);
  }
  await page.evaluate(() => document.querySelector('#comparison tbody').replaceChildren());
  await page.setInputFiles('#plan-open', savedFile);
  const reopened = await comparisonColumns(page);
  check('比較: the saved file opened again', JSON.stringify(reopened) === JSON.stringify(kept),
    `${JSON.stringify(reopened[1])} / ${JSON.stringify(kept[1])}`);
  // A plan file dropped on the table opens as one chosen.
  await page.evaluate(() => document.querySelector('#comparison tbody').replaceChildren());
  await page.evaluate((text) => {
    const dropped = new DataTransfer();
    dropped.items.add(new File([text], 'plans.txt', { type: 'text/plain' }));
    document.getElementById('compare-drop').dispatchEvent(new DragEvent('drop', { dataTransfer: dropped, bubbles: true,
      cancelable: true }));
  }, PLAN_FILE);
  const dropped = await comparisonColumns(page);
  check('比較: a plan file dropped opens', JSON.stringify(dropped) === JSON.stringify(columns),
    `${JSON.stringify(dropped[1])} / ${JSON.stringify(columns[1])}`);
  // A file that is no plan file is refused with its line.
  fs.writeFileSync(file, '[A]\nrate 1\n');
  await page.setInputFiles('#plan-open', file);
  check('比較: a file that does not read', await eventually(page, () =>
    document.getElementById('plans-error').textContent.includes('2 行目')));
  // Costs in cash against costs added, a refinance, a borrower past 80, the
  // deduction: every row as hensai-cli --plan gives it, each against 案 A.
  await page.evaluate(() => document.querySelector('#comparison tbody').replaceChildren());
  await page.setInputFiles('#plan-open', SIDE_BY_SIDE);
  const sideBySide = await comparisonCells(page);
  check('比較: the window\'s rows', JSON.stringify(sideBySide.headings) === JSON.stringify(COMPARISON_HEADINGS),
    JSON.stringify(sideBySide.headings));
  const first = cliFigures(runCli(['--plan', SIDE_BY_SIDE, '--plan-name', 'A', '--summary']).out);
  for (const [slot, name] of ['A', 'B', 'C', 'D'].entries()) {
    const expected = expectedColumn(cliFigures(runCli(['--plan', SIDE_BY_SIDE, '--plan-name', name, '--summary']).out),
      slot > 0 ? first : null);
    COMPARISON_HEADINGS.forEach((heading, row) => check(`比較 ${name}: ${heading} as hensai-cli --plan, against 案 A`,
      sideBySide.columns[slot][row] === expected[row],
      `${JSON.stringify(sideBySide.columns[slot][row])} / ${JSON.stringify(expected[row])}`));
  }
  check('比較: the fixture shows what it is for', sideBySide.columns[1][11] === '660,000\n(+660,000)' &&
    sideBySide.columns[2][12] === '2036/4 (121 回目)' && sideBySide.columns[1][3] === '101 歳\n(+32 歳)\n80 歳以上' &&
    sideBySide.columns[3][13] === '2,140,500', JSON.stringify(sideBySide.columns));
  // The chart draws the plans' balances with the listing's.
  await page.click('#tab-chart');
  check('比較: the plans\' balances on the chart', await eventually(page, () =>
    document.querySelectorAll('#chart polyline.plan').length === 4));
  await page.click('#tab-listing');
}

// An event's entry is refused where it is typed, as the press would refuse it.
async function eventEntry(page) {
  await goTo(page, address([]));
  await page.click('#extras summary');
  await page.fill('#event-year', '2030');
  await page.fill('#event-month', '1');
  await page.fill('#event-value', '1000000');
  await page.click('#event-add');
  const expected = runCli(['--method', 'level', '--prepay', '2030/1:1000000', ...CLI_DATES.flatMap(([key, value]) =>
    [`--${key}`, value])]).message;
  check('an entry on no row refused where it is typed', await eventually(page, (message) =>
    document.getElementById('events-error').textContent === message, expected), expected);
  check('… and not added', (await page.locator('#events tbody tr').count()) === 0);
  await page.fill('#event-year', '2006');
  await page.click('#event-add');
  check('an entry the press takes is added', await eventually(page, () =>
    document.querySelectorAll('#events tbody tr').length === 1));
  // A refused entry marks the box its message is about, and takes the focus there.
  for (const [kind, boxes, marked] of [
    ['prepay', { 'event-year': '2030', 'event-value': '1000000' }, 'event-year'],
    ['refinance', { 'event-value': 'abc' }, 'event-value'],
    ['refinance', { 'event-value': '1.5', 'event-rows': '12x' }, 'event-rows'],
    ['refinance', { 'event-value': '1.5', 'event-rows': '0' }, 'event-rows'],
    ['refinance', { 'event-value': '1.5', 'event-costs': '-1' }, 'event-costs']]) {
    await page.selectOption('#event-kind', kind);
    const emptied = kind === 'refinance' ? { 'event-rows': '', 'event-costs': '' } : {};
    for (const [box, text] of Object.entries({ 'event-year': '2006', 'event-month': '8', ...emptied, ...boxes })) {
      await page.fill(`#${box}`, text);
    }
    await page.click('#event-add');
    const name = `${kind} ${JSON.stringify(boxes)}`;
    await eventually(page, () => document.getElementById('events-error').textContent !== '');
    const shown = await pageState(page);
    check(`${name}: refused, ${marked} marked`, shown.invalid.join() === marked,
      `${JSON.stringify(shown.errors)} ${shown.invalid}`);
    check(`${name}: the focus on ${marked}`, (await page.evaluate(() => document.activeElement.id)) === marked);
  }
}

// Selected lines copied as text and for a spreadsheet.
async function copying(page) {
  const options = [['method', 'level'], ['prepay', '2005/11:1000000:shorten']];
  await openPlan(page, [...options, ['press', 'level']]);
  await page.evaluate(() => {
    navigator.clipboard.writeText = (text) => {
      document.body.dataset.copied = text;
      return Promise.resolve();
    };
  });
  await page.click('#listing tbody tr:nth-child(2)');
  await page.click('#listing tbody tr:nth-child(4)', { modifiers: ['Shift'] });
  check('copy: the lines selected', (await page.locator('#listing tbody tr[aria-selected=true]').count()) === 3);
  await page.click('#copy');
  await waitFor(page, () => document.body.dataset.copied !== undefined);
  const text = await page.evaluate(() => document.body.dataset.copied);
  const lines = runCli(cliArguments(withDates(options))).out.split('\n');
  check('copy: the lines as hensai-cli prints them', text === lines.slice(2, 5).join('\n') + '\n',
    `${JSON.stringify(text)} / ${JSON.stringify(lines.slice(2, 5))}`);
  // From the keyboard: the arrows with Shift select, Ctrl+C copies.
  await page.evaluate(() => { delete document.body.dataset.copied; });
  await page.focus('#listing');
  await page.keyboard.press('Home');
  await page.keyboard.press('Shift+ArrowDown');
  await page.keyboard.press('Shift+ArrowDown');
  check('copy: the selection said', (await page.textContent('#copied')) === '3 行を選択');
  await page.keyboard.press('Control+c');
  await waitFor(page, () => document.body.dataset.copied !== undefined);
  const keyed = await page.evaluate(() => document.body.dataset.copied);
  check('copy: lines selected from the keyboard', keyed === lines.slice(1, 4).join('\n') + '\n',
    `${JSON.stringify(keyed)} / ${JSON.stringify(lines.slice(1, 4))}`);
  await page.click('#listing tbody tr:nth-child(2)');
  await page.click('#listing tbody tr:nth-child(4)', { modifiers: ['Shift'] });
  await page.evaluate(() => { delete document.body.dataset.copied; });
  await page.click('#copy-table');
  await waitFor(page, () => document.body.dataset.copied !== undefined);
  const table = await page.evaluate(() => document.body.dataset.copied);
  const csv = runCli([...cliArguments(withDates(options)), '--format', 'csv', '--encoding', 'utf-8']).out
    .replace(/^\uFEFF/, '').split('\r\n');
  const expected = [csv[0], ...csv.slice(2, 5)].map((record) => record.replaceAll(',', '\t')).join('\n') + '\n';
  check('copy: 表計算用にコピー tab-separated', table === expected, `${JSON.stringify(table)} / ${JSON.stringify(expected)}`);
}

// ---- Served over http: installable, offline, updated; Lighthouse's figures --------------

const http = require('http');
const zlib = require('zlib');

const TYPES = new Map([['.html', 'text/html; charset=utf-8'], ['.js', 'text/javascript'],
  ['.webmanifest', 'application/manifest+json'], ['.svg', 'image/svg+xml'], ['.png', 'image/png']]);

// The built page's folder on a loopback address, its text compressed as
// most static servers serve it or not, as the simplest do; `newWorker`
// serves a service worker changed as a new build changes it.
function serve(folder, { compress = true } = {}) {
  const state = { newWorker: false };
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(folder, path.normalize(name));
    if (!file.startsWith(folder) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    let body = fs.readFileSync(file);
    if (name === 'sw.js' && state.newWorker) body = Buffer.from(body.toString().replace(/hensai-[0-9a-f]+/, 'hensai-next'));
    const headers = { 'Content-Type': TYPES.get(path.extname(file)) ?? 'application/octet-stream', 'Cache-Control': 'no-cache' };
    if (compress && /\bgzip\b/.test(request.headers['accept-encoding'] ?? '') && !name.endsWith('.png')) {
      body = zlib.gzipSync(body);
      headers['Content-Encoding'] = 'gzip';
    }
    response.writeHead(200, headers);
    response.end(body);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ server, state, folder, url: `http://127.0.0.1:${server.address().port}/` }));
  });
}

async function installableAndOffline(launch) {
  const served = await serve(path.dirname(path.resolve(pagePath)));
  // A profile of its own: a browser installs no page from a private window.
  const context = await chromium.launchPersistentContext(fs.mkdtempSync(path.join(scratch, 'profile-')),
    { ...launch, viewport: { width: 1280, height: 900 } });
  try {
    const page = await context.newPage();
    await goTo(page, `${served.url}index.html?method=level&press=level`);
    await waitFor(page, () => Boolean(navigator.serviceWorker.controller), 30);
    // Every file of the build, the engine's among them, kept together.
    const files = fs.readdirSync(served.folder).filter((name) => name !== 'sw.js').sort();
    const kept = (version) => page.evaluate((name) => caches.open(name).then((cache) => cache.keys())
      .then((requests) => requests.map((request) => new URL(request.url).pathname.slice(1)).filter(Boolean).sort()),
    version);
    const [version] = await page.evaluate(() => caches.keys());
    check('served: every file kept', JSON.stringify(await kept(version)) === JSON.stringify(files),
      `${await kept(version)} / ${files}`);
    const client = await context.newCDPSession(page);
    const { installabilityErrors } = await client.send('Page.getInstallabilityErrors');
    check('served: installable', installabilityErrors.length === 0, JSON.stringify(installabilityErrors));
    const manifest = await client.send('Page.getAppManifest');
    check('served: the manifest reads', manifest.errors.length === 0 && /ローン計算/.test(manifest.data),
      JSON.stringify(manifest.errors));
    await context.setOffline(true);
    await page.reload();
    await waitFor(page, () => document.body.dataset.ready === 'yes');
    await page.click('#level');
    check('offline: the page kept and working', await eventually(page, () =>
      /^完了/.test(document.getElementById('progress').textContent)));
    await goTo(page, `${served.url}index.html?method=equal&payments=12&press=equal`);
    check('offline: another plan\'s address', await eventually(page, () =>
      document.getElementById('progress').textContent === '完了: 12 回'));
    await context.setOffline(false);
    served.state.newWorker = true;
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((registration) => registration.update()));
    check('a new version offered', await eventually(page, () => !document.getElementById('update').hidden));
    await Promise.all([page.waitForEvent('load'), page.click('#update-now')]);
    await waitFor(page, () => document.body.dataset.ready === 'yes');
    const cache = await page.evaluate(() => caches.keys());
    check('the new version taken', JSON.stringify(cache) === '["hensai-next"]', JSON.stringify(cache));
    check('the new version keeps every file', JSON.stringify(await kept('hensai-next')) === JSON.stringify(files));
  } finally {
    await context.close();
    served.server.close();
  }
}

// Lighthouse on its desktop preset, against the page served on a loopback
// address: compressed, and as a plain static server sends it.
async function lighthouse() {
  for (const compress of [true, false]) await lighthouseServed(compress);
}

async function lighthouseServed(compress) {
  const served = await serve(path.dirname(path.resolve(pagePath)), { compress });
  const how = compress ? 'compressed' : 'uncompressed';
  const report = path.join(scratch, `lighthouse-${how}.json`);
  const flags = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-default-apps'];
  if (process.getuid?.() === 0) flags.push('--no-sandbox');
  const cli = path.join(__dirname, 'node_modules', 'lighthouse', 'cli', 'index.js');
  const status = await new Promise((resolve) => {
    const run = spawn(process.execPath, [cli, `${served.url}index.html`, '--preset=desktop', '--output=json',
      `--output-path=${report}`, `--chrome-flags=${flags.join(' ')}`, '--quiet',
      '--only-categories=performance,accessibility,best-practices,seo'],
    { env: { ...process.env, CHROME_PATH: process.env.CHROMIUM || '/usr/bin/chromium' }, stdio: ['ignore', 'ignore', 'pipe'] });
    let errors = '';
    run.stderr.on('data', (data) => { errors += data; });
    run.on('close', (code) => resolve({ code, errors }));
  });
  served.server.close();
  if (!check(`Lighthouse ran (${how})`, status.code === 0 && fs.existsSync(report), status.errors.slice(-2000))) return;
  const result = JSON.parse(fs.readFileSync(report, 'utf8'));
  const score = (name) => Math.round(result.categories[name].score * 100);
  console.log(`Lighthouse ${result.lighthouseVersion}, desktop, ${how}: performance ${score('performance')}, ` +
    `accessibility ${score('accessibility')}, best practices ${score('best-practices')}, SEO ${score('seo')}; ` +
    `first contentful paint ${result.audits['first-contentful-paint'].displayValue}, ` +
    `largest ${result.audits['largest-contentful-paint'].displayValue}, ` +
    `blocking ${result.audits['total-blocking-time'].displayValue}`);
  const failing = (name) => result.categories[name].auditRefs
    .filter((ref) => ref.weight > 0 && result.audits[ref.id].score !== null && result.audits[ref.id].score < 1)
    .map((ref) => `${ref.id}: ${result.audits[ref.id].title}`).join('; ');
  check(`Lighthouse (${how}): performance 90 or more`, score('performance') >= 90, failing('performance'));
  check(`Lighthouse (${how}): accessibility 100`, score('accessibility') === 100, failing('accessibility'));
  check(`Lighthouse (${how}): best practices 100`, score('best-practices') === 100, failing('best-practices'));
  check(`Lighthouse (${how}): SEO 100`, score('seo') === 100, failing('seo'));
}

// 2,147,483,647 payments: rows at once, the page answering while the
// worker works, 中止 stopping it.
async function longestListing(page) {
  await goTo(page, address([['method', 'equal'], ['payments', '2147483647'], ['press', 'equal']]));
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
  check('longest: the header in sight far down', await page.evaluate(() =>
    Math.abs(document.querySelector('#listing thead th').getBoundingClientRect().top -
      document.getElementById('listing').getBoundingClientRect().top) < 3));
  await page.click('#stop');
  await waitFor(page, () => document.getElementById('progress').textContent.startsWith('中止'));
  const stopped = await page.textContent('#progress');
  await page.waitForTimeout(500);
  check('longest: 中止 stops it', (await page.textContent('#progress')) === stopped, stopped);
  check('longest: 中止 hidden once stopped', await page.isHidden('#stop'));
  check('longest: the answer so far said to be so', await eventually(page, () =>
    document.getElementById('answer-title').textContent.includes('中止までの途中経過')));
}

// A path of 3,000,000 changes on a loan that a prepayment ends in its 4th
// month: 概要 lists the first hundred of the 2,999,996 skipped and counts the
// rest, and the listing's last line, the last change's, is shown at once.
async function skippedAfterAnEarlyEnd(page) {
  const options = [['method', 'equal'], ['payments', '3000000'], ['rate-path', '2005/10:0.001:1:3000000'],
    ['prepay', '2005/12:100000000:shorten']];
  await openPlan(page, [...options, ['press', 'equal']]);
  const summary = runCli([...cliArguments(options), '--summary']).out;
  const expected = shownSummary(summary);
  check('skipped: hensai-cli lists each', summary.split('\n').filter((line) => line.startsWith('適用されなかった')).length ===
    2999996);
  const shown = await summaryShown(page);
  check('skipped: 概要 lists the first hundred and counts the rest', shown.text === expected,
    firstDifference(shown.text.split('\n'), expected.split('\n')));
  check('skipped: the count in 概要\'s table', shown.rows.some((row) => row[0] === '… ほか 2,999,896 件'));
  // Scrolled to the end, once the listing is in sight again.
  const last = '    * 252005/8 金利上昇 +0.001 %: 返済が終わっているため適用しません';
  check('skipped: the listing\'s last line', await eventually(page, (line) => {
    const box = document.getElementById('listing');
    box.scrollTop = box.scrollHeight;
    const rows = box.querySelectorAll('tbody tr');
    return rows.length > 0 && rows[rows.length - 1].textContent === line;
  }, last));
}

// Under the 5-year rules a payment of 0 yen short of the interest: each of
// 333 reviews holds it to its cap; 概要 counts them and shows the payments
// after the first ten, as hensai-cli's summary does.
async function manyReviews(page) {
  const options = [['method', 'level'], ['principal', '10000'], ['rate', '0.0001'], ['payments', '20000'],
    ['rate-change', '2005/10:1'], ['five-year-rule', 'yes']];
  await openPlan(page, [...options, ['press', 'level']]);
  const summary = runCli([...cliArguments(options), '--summary']).out;
  const shown = await summaryShown(page);
  check('reviews: 概要 is hensai-cli\'s summary', shown.text === summary,
    firstDifference(shown.text.split('\n'), summary.split('\n')));
  const row = (heading) => (shown.rows.find((cells) => cells[0] === heading) || []).slice(1).join(' ');
  check('reviews: counted', collapsed(row('返済額の見直し')) === '333 回', row('返済額の見直し'));
  check('reviews: the first ten payments', collapsed(row('見直し後の返済額')) === `${'0 → '.repeat(10)}…`,
    row('見直し後の返済額'));
}

// 概要's comparisons are worked out between the page's requests for lines:
// at 2,147,483,647 payments the schedule without the events takes minutes
// after a listing a prepayment ends in its 4th month, with 3,000,000 rate
// changes after it (short of rows, long of lines). Meanwhile the listing's
// last line is shown, 概要 says how far it has come, and 中止, a changed plan
// or a new press stops it; at ten million payments it ends as hensai-cli
// --summary writes it.
async function longComparisons(page) {
  const options = [['method', 'equal'], ['payments', '2147483647'], ['rate-path', '2005/10:0.001:1:3000000'],
    ['prepay', '2005/12:100000000:shorten']];
  const plainLine = () => page.evaluate(() => /^繰上返済・金利変更なしの場合 (.*)$/m
    .exec(document.getElementById('summary').dataset.text ?? '')?.[1] ?? '');
  const comparing = () => waitFor(page, () => /^繰上返済・金利変更なしの場合 計算中: 1〜\d+ 回目 の集計$/m
    .test(document.getElementById('summary').dataset.text ?? ''));
  await openPlan(page, [...options, ['press', 'equal']]);
  await comparing();
  check('long comparisons: the listing complete, 概要 worked out', (await page.textContent('#progress')) ===
    '完了: 4 回 (概要を計算中)', await page.textContent('#progress'));
  check('long comparisons: 中止 while 概要 is worked out', await page.isVisible('#stop'));
  check('long comparisons: the answer said to be so far', (await page.textContent('#answer-title')) ===
    '答え (計算中の途中経過)', await page.textContent('#answer-title'));
  // The listing's last line, 3,000,005 lines on, answers while 概要 is still worked out.
  const last = cliTail([...cliArguments(options, true)]);
  await waitFor(page, (line) => {
    const box = document.getElementById('listing');
    box.scrollTop = box.scrollHeight;
    const rows = box.querySelectorAll('tbody tr');
    return rows.length > 0 && rows[rows.length - 1].textContent === line;
  }, last);
  const whileShown = await plainLine();
  check('long comparisons: the last line shown while 概要 is worked out', whileShown.startsWith('計算中: 1〜'), whileShown);
  // 中止 ends the comparison where it stands.
  await page.click('#stop');
  await waitFor(page, () => /^繰上返済・金利変更なしの場合 中止/m.test(document.getElementById('summary').dataset.text));
  const stopped = await plainLine();
  await page.waitForTimeout(500);
  check('long comparisons: 中止 stops 概要', /^中止: 1〜\d+ 回目 の集計$/.test(stopped) && (await plainLine()) === stopped,
    stopped);
  check('long comparisons: 中止 hidden once stopped', await page.isHidden('#stop'));
  check('long comparisons: said to be stopped', (await page.textContent('#progress')) === '完了: 4 回 (概要の比較は中止)' &&
    (await page.textContent('#answer-title')) === '答え (中止までの途中経過)', await page.textContent('#progress'));
  // Pressed again, then the plan changed: the comparison stops.
  await page.click('#equal');
  await waitFor(page, () => document.getElementById('progress').textContent === '完了: 4 回 (概要を計算中)');
  await comparing();
  await page.fill('#payments', '10000000');
  check('long comparisons: a changed plan stops 概要', await eventually(page, () =>
    /^繰上返済・金利変更なしの場合 中止: 1〜\d+ 回目 の集計$/m.test(document.getElementById('summary').dataset.text)));
  // A new press, of ten million payments: 概要 as hensai-cli writes it.
  await page.click('#equal');
  await waitFor(page, () => document.getElementById('progress').textContent.startsWith('完了: 4 回'));
  const moderate = options.map(([key, value]) => [key, key === 'payments' ? '10000000' : value]);
  const expected = shownSummary(runCli([...cliArguments(moderate), '--summary']).out);
  const shown = await summaryShown(page);
  check('long comparisons: 概要 at ten million payments', shown.text === expected,
    firstDifference(shown.text.split('\n'), expected.split('\n')));
  // Costs, a refinance, the deduction and the borrower's age besides.
  const more = [['method', 'equal'], ['principal', '30000000'], ['rate', '1.5'], ['payments', '10000000'],
    ['borrow-year', '2024'], ['borrow-month', '3'], ['borrow-day', '1'], ['first-year', '2024'], ['first-month', '4'],
    ['first-day', '1'], ['prepay', '2030/4:5000000:shorten'], ['refinance', '2034/4:0.8::20000000:cash'],
    ['deduction', 'new:certified'], ['birth', '1990/5'], ['fee', '2%:cash']];
  await openPlan(page, [...more, ['press', 'equal']]);
  const moreExpected = runCli([...cliArguments(more), '--summary']).out;
  const moreShown = await summaryShown(page);
  check('long comparisons: 概要 with a refinance, the deduction, costs and ages', moreShown.text === moreExpected &&
    moreExpected.includes('損益分岐              2148/8 (1493 回目)'),
  firstDifference(moreShown.text.split('\n'), moreExpected.split('\n')));

  // 比較: a refinance never recovered is compared with 案 A to both ends,
  // 3,000,000 rows: its column is shown with 損益分岐 計算中, and a line
  // asked for then is answered before the break-even is.
  const loan = 'method=equal\nprincipal=30000000\nrate=1.5\npayments=3000000\nborrow-year=2005\nborrow-month=8\n' +
    'borrow-day=30\nfirst-year=2005\nfirst-month=9\nfirst-day=25\n';
  const file = path.join(scratch, 'never-recovered.txt');
  fs.writeFileSync(file, `[A]\n${loan}[B]\n${loan}refinance=2005/10:1.6::1:cash\n`);
  await openPlan(page, [['method', 'level'], ['press', 'level']]);
  await page.click('#tab-compare');
  const order = page.evaluate((row) => new Promise((resolve) => {
    const seen = [];
    const breakEven = (message) => message.plans[1]?.state === 'completed' && message.plans[1].figures[row][0];
    const timer = setTimeout(() => resolve(seen), 60000);
    const on = (event) => {
      const message = event.data;
      if (message.type === 'lines' && message.view === 'probe') seen.push('line');
      if (message.type !== 'comparison' || !breakEven(message)) return;
      if (breakEven(message) === '計算中' && !seen.length) {
        seen.push('計算中');
        worker.postMessage({ type: 'lines', view: 'probe', first: 400, count: 20 });
      } else if (breakEven(message) !== '計算中') {
        seen.push(breakEven(message));
        clearTimeout(timer);
        worker.removeEventListener('message', on);
        resolve(seen);
      }
    };
    worker.addEventListener('message', on);
  }), COMPARISON_HEADINGS.indexOf('損益分岐 (案 A に対して)'));
  await page.setInputFiles('#plan-open', file);
  const seen = await order;
  check('long comparisons: 比較\'s break-even worked out between lines', JSON.stringify(seen) ===
    JSON.stringify(['計算中', 'line', '回収できません']), JSON.stringify(seen));
  await page.click('#tab-listing');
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

// The page's file copied without the engine's beside it says so, and what
// is missing, instead of waiting for ever (a page of its own: the missing
// file is an error of the browser's console).
async function engineMissing(page) {
  const alone = fs.mkdtempSync(path.join(scratch, 'alone-'));
  fs.copyFileSync(path.resolve(pagePath), path.join(alone, 'index.html'));
  const own = await page.context().newPage();
  try {
    await own.goto(`file://${alone}/index.html?press=level`);
    check('the engine missing: said', await eventually(own, () =>
      /^計算エンジンのファイル \(engine-[0-9a-f]+\.js\) が読み込めません/.test(document.getElementById('terms-error').textContent)),
    await own.textContent('#terms-error'));
  } finally {
    await own.close();
  }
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
  // axe, as Lighthouse runs it, on every view after a press with events.
  await openPlan(page, [['method', 'level'], ['prepay', '2006/8:1000000'], ['press', 'level']]);
  await page.click('#extras summary');
  await page.click('#solve summary');
  await page.addScriptTag({ content: fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8') });
  for (const tab of ['tab-listing', 'tab-yearly', 'tab-chart', 'tab-summary', 'tab-compare']) {
    await page.click(`#${tab}`);
    await waitFor(page, (id) => !document.getElementById(document.getElementById(id).getAttribute('aria-controls')).hidden, tab);
    const violations = await page.evaluate(() => axe.run(document, { resultTypes: ['violations'] })
      .then((result) => result.violations.map((violation) => `${violation.id}: ${violation.nodes.length}`)));
    check(`axe: no violations with ${tab} shown`, violations.length === 0, violations.join(', '));
  }
  await page.click('#tab-listing');
}

async function main() {
  const launch = {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--disable-gpu', '--disable-quic', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run', '--disable-default-apps', '--disable-domain-reliability',
      ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
  };
  const browser = await chromium.launch(launch);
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
    for (const [name, run] of [['address', address_], ['the engine missing', engineMissing],
      ['accessibility', accessibility], ['refusals', refusals],
      ['forged addresses', forgedAddresses], ['messages', messages], ['corrected boxes', correctedBoxes], ['stale results', staleResults],
      ['typing', typing], ['defaults', defaults], ['layouts', () => layouts(browser)],
      ['wide contents', () => wideContents(browser)], ['chart axes', chartAxes], ['tables', tables],
      ['event entry', eventEntry], ['plans side by side', plansSideBySide], ['rises', rises], ['copying', copying],
      ['installable and offline', () => installableAndOffline(launch)], ['Lighthouse', lighthouse],
      ['solve', solves], ['printing', printing], ['longest listing', longestListing],
      ['skipped after an early end', skippedAfterAnEarlyEnd], ['many reviews', manyReviews],
      ['long comparisons', longComparisons], ['known plans', knownPlans],
      ['random plans', randomPlans]]) {
      if (ONLY && !ONLY.includes(name)) continue;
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
