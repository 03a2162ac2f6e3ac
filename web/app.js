// The page: the window's form, the listing and its views, over the engine
// in a worker. The address holds the plan, as hensai-cli's long options.
'use strict';

const $ = (id) => document.getElementById(id);

// The boxes, by hensai-cli's options: the terms and the deduction's figures.
const TERMS = ['principal', 'rate', 'payments', 'borrow-year', 'borrow-month', 'borrow-day',
  'first-year', 'first-month', 'first-day'];
// What can be paid, for 借入可能額・返済期間 and 概要's burden ratio.
const BUDGET = ['budget', 'income', 'burden', 'other-repayments'];
const DEDUCTION_FIGURES = ['move-in', 'price', 'deduction-cap', 'deduction-years', 'deduction-rate', 'income-tax',
  'taxable-income'];
const KIND_NAMES = { prepay: '繰上返済', 'rate-change': '金利変更', refinance: '借り換え' };
const MODE_NAMES = { shorten: '期間短縮型', reduce: '返済額軽減型', keep: '期間短縮型（返済額据置）' };
// Where a refusal of the press shows: beside the box it is about.
const ERROR_PLACES = {
  principal: 'principal', rate: 'rate', payments: 'payments', 'borrow-year': 'borrow', 'borrow-month': 'borrow',
  'borrow-day': 'borrow', 'first-year': 'first', 'first-month': 'first', 'first-day': 'first', events: 'events',
  bonus: 'bonus', deduction: 'deduction', plan: 'events', terms: 'press', solve: 'solve',
};

const state = {
  events: [], // { kind, value } as hensai-cli writes them: 'prepay', '2030/4:1000000:shorten'
  method: null, // 'level' | 'equal', the last pressed
  lines: 0,
  rows: 0,
  outcome: null,
  serial: 0,
};

// ---- The plan: the form as hensai-cli's options, and back -------------------

function planOptions() {
  const options = [];
  if (state.method) options.push(['method', state.method]);
  for (const name of TERMS) options.push([name, $(name).value]);
  options.push(['interval', document.querySelector('input[name=interval]:checked').value]);
  for (const event of state.events) options.push([event.kind, event.value]);
  if ($('bonus-amount').value) options.push(['bonus', `${$('bonus-amount').value}:${$('bonus-month').value}`]);
  if ($('five-year-rule').checked) options.push(['five-year-rule', 'yes']);
  if ($('deduction-on').checked) {
    options.push(['deduction', `${$('deduction-kind').value}:${$('deduction-grade').value}`]);
    if ($('family').checked) options.push(['family', 'yes']);
    for (const name of DEDUCTION_FIGURES) if ($(name).value) options.push([name, $(name).value]);
  }
  return options;
}

// The plan as the engine reads it: a plan file's lines.
function planText() {
  return planOptions().map(([key, value]) => `${key}=${value}`).join('\n');
}

const budgetTexts = () => BUDGET.map((name) => $(name).value.trim());

function writeAddress() {
  const params = new URLSearchParams();
  for (const [key, value] of planOptions()) params.append(key, value);
  for (const name of BUDGET) if ($(name).value.trim()) params.append(name, $(name).value.trim());
  const address = `${location.pathname}?${params.toString()}`;
  try {
    history.replaceState(null, '', address);
  } catch (error) {
    // A page opened from a file may not change its address everywhere.
  }
}

function readAddress() {
  const params = new URLSearchParams(location.search);
  for (const name of TERMS) if (params.has(name)) $(name).value = params.get(name);
  if (params.get('interval') === 'twice-yearly') document.querySelector('input[value=twice-yearly]').checked = true;
  if (params.has('method')) state.method = params.get('method') === 'level' ? 'level' : 'equal';
  for (const [key, value] of params) {
    if (key in KIND_NAMES) state.events.push({ kind: key, value });
  }
  if (params.has('bonus')) {
    const value = params.get('bonus');
    const colon = value.lastIndexOf(':');
    $('bonus-amount').value = colon < 0 ? value : value.slice(0, colon);
    const month = Number(value.slice(colon + 1));
    if (month >= 1 && month <= 12) $('bonus-month').value = String(month > 6 ? month - 6 : month);
  }
  const flag = (name) => params.has(name) && params.get(name) !== 'no';
  $('five-year-rule').checked = flag('five-year-rule');
  if (params.has('deduction')) {
    $('deduction-on').checked = true;
    const [kind, grade] = params.get('deduction').split(':');
    if (kind) $('deduction-kind').value = kind;
    if (grade) $('deduction-grade').value = grade;
  }
  $('family').checked = flag('family');
  for (const name of DEDUCTION_FIGURES) if (params.has(name)) $(name).value = params.get(name);
  for (const name of BUDGET) if (params.has(name)) $(name).value = params.get(name);
  if (BUDGET.some((name) => params.has(name))) $('solve').open = true;
  showEvents();
  return params.get('press');
}

// ---- The events' list --------------------------------------------------------

function eventCells(event) {
  const [date, ...rest] = event.value.split(':');
  if (event.kind === 'prepay') return [date, `${rest[0] ?? ''} 円`, MODE_NAMES[rest[1] ?? 'shorten'] ?? rest[1]];
  if (event.kind === 'refinance') {
    const [rate, rows, costs, paid] = rest;
    const terms = [rows ? `${rows} 回` : '残りの回数'];
    if (costs) terms.push(`諸費用 ${costs} 円 (${paid === 'loan' ? '借入に加算' : '現金'})`);
    return [date, `${rate} %`, terms.join(', ')];
  }
  return [date, `${rest[0] ?? ''} %`, ''];
}

function showEvents() {
  const body = $('events').tBodies[0];
  body.replaceChildren();
  state.events.forEach((event, index) => {
    const row = body.insertRow();
    const name = row.insertCell();
    name.textContent = KIND_NAMES[event.kind];
    for (const text of eventCells(event)) row.insertCell().textContent = text;
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = '削除';
    remove.setAttribute('aria-label', `${KIND_NAMES[event.kind]} ${eventCells(event)[0]} を削除`);
    remove.addEventListener('click', () => {
      state.events.splice(index, 1);
      showEvents();
      writeAddress();
    });
    row.insertCell().append(remove);
  });
  const held = state.events.length + ($('bonus-amount').value ? 1 : 0) + ($('five-year-rule').checked ? 1 : 0) +
    ($('deduction-on').checked ? 1 : 0);
  $('extras-count').textContent = held ? `(${held} 件)` : '';
}

function showEntryKind() {
  const kind = $('event-kind').value;
  $('event-value-label').textContent = kind === 'prepay' ? '金額 (円)' : '利率 (年 %)';
  $('event-mode').disabled = kind !== 'prepay';
  for (const id of ['event-rows', 'event-costs', 'event-paid']) $(id).disabled = kind !== 'refinance';
}

function addEvent() {
  const kind = $('event-kind').value;
  const year = $('event-year').value.trim();
  const month = $('event-month').value.trim();
  const value = $('event-value').value.trim();
  const problem = !/^-?\d+$/.test(year) ? ['event-year', '年を整数で入れてください']
    : !/^-?\d+$/.test(month) ? ['event-month', '月を整数で入れてください']
      : !value || value.includes(':') ? ['event-value', kind === 'prepay' ? '金額を入れてください' : '利率を入れてください']
        : null;
  clearError('events');
  if (problem) {
    showError('events', problem[1], problem[0]);
    return;
  }
  let text = `${year}/${month}:${value}`;
  if (kind === 'prepay') text += `:${$('event-mode').value}`;
  if (kind === 'refinance') text += `:${$('event-rows').value.trim()}:${$('event-costs').value.trim()}:${$('event-paid').value}`;
  state.events.push({ kind, value: text });
  showEvents();
  writeAddress();
  $('event-value').focus();
}

// ---- Refusals beside their boxes ----------------------------------------------

function clearError(place) {
  const error = $(`${place}-error`);
  error.textContent = '';
  for (const box of document.querySelectorAll(`[aria-describedby="${place}-error"]`)) {
    box.removeAttribute('aria-invalid');
    box.removeAttribute('aria-describedby');
  }
}

function clearErrors() {
  for (const place of new Set(Object.values(ERROR_PLACES))) clearError(place);
  clearError('listing');
}

function showError(place, message, boxId) {
  $(`${place}-error`).textContent = message;
  const box = boxId ? $(boxId) : null;
  if (box) {
    box.setAttribute('aria-invalid', 'true');
    box.setAttribute('aria-describedby', `${place}-error`);
    box.focus();
    if (box.select) box.select();
  }
}

// ---- The worker ---------------------------------------------------------------

const worker = new Worker(URL.createObjectURL(new Blob([$('worker-source').textContent],
  { type: 'text/javascript' })));

function press(method) {
  state.method = method;
  state.serial += 1;
  writeAddress();
  clearErrors();
  worker.postMessage({ type: 'press', plan: planText(), method: method === 'level' ? 2 : 1, budget: budgetTexts(),
    serial: state.serial });
}

// ---- 借入可能額・返済期間, answered as it is typed ----------------------------

const question = () => Number(document.querySelector('input[name=question]:checked').value);

function solve() {
  if (!$('solve').open) return;
  state.solveSerial = (state.solveSerial ?? 0) + 1;
  if (!$('budget').value.trim() && !$('income').value.trim()) {
    $('solve-answer').textContent = '年収か毎月の予算を入れてください。';
    clearError('solve');
    state.solved = null;
    $('solve-use').disabled = true;
    return;
  }
  worker.postMessage({ type: 'solve', plan: planText(), question: question(), budget: budgetTexts(),
    serial: state.solveSerial });
}

function showSolved(message) {
  if (message.serial !== state.solveSerial) return;
  clearError('solve');
  for (const place of ['principal', 'rate', 'payments', 'borrow', 'first']) clearError(place);
  const answer = message.ok ? message.answer : null;
  state.solved = answer && (answer.solve === 'principal' ? answer.principal : answer.payments);
  $('solve-use').textContent = question() === 1 ? '借入金額に入れる' : '返済回数に入れる';
  $('solve-use').disabled = state.solved === null || state.solved === undefined;
  if (message.ok) {
    $('solve-answer').textContent = message.text;
    return;
  }
  $('solve-answer').textContent = '';
  const place = ERROR_PLACES[message.box] ?? 'solve';
  // The answer follows the typing: the message goes beside the box, the focus stays.
  $(`${place}-error`).textContent = message.message;
  const box = $(message.box);
  if (box) {
    box.setAttribute('aria-invalid', 'true');
    box.setAttribute('aria-describedby', `${place}-error`);
  }
}

function useSolved() {
  if (state.solved === null || state.solved === undefined) return;
  $(question() === 1 ? 'principal' : 'payments').value = String(state.solved);
  writeAddress();
  solve();
  $(question() === 1 ? 'principal' : 'payments').focus();
}

// ---- Lines shown a window at a time --------------------------------------------

// A view of lines made on demand: the listing or the yearly table. Only the
// lines in sight are elements; a long listing's scroll bar is scaled.
class Lines {
  constructor(id, request) {
    this.box = $(id);
    this.spacer = this.box.querySelector('.spacer');
    this.table = this.box.querySelector('table');
    this.request = request;
    this.count = 0;
    this.whole = true;
    this.shown = -1; // lines shown when whole
    this.pending = false;
    this.generation = 0; // lines asked for before a press are not shown after it
    this.box.addEventListener('scroll', () => {
      if (!this.whole) this.fetch();
    });
  }

  // Up to this many lines every line is an element, for a screen reader or
  // the browser's search to find; beyond, only the lines in sight.
  static get allShown() { return 10000; }

  // At most this tall a scroll area; beyond, positions are scaled.
  static get tallest() { return 4000000; }

  rowHeight() {
    return this.table.querySelector('tbody tr')?.getBoundingClientRect().height ||
      parseFloat(getComputedStyle(document.documentElement).fontSize) * 1.5;
  }

  reset() {
    this.table.tHead.replaceChildren();
    this.table.tBodies[0].replaceChildren();
    this.box.scrollTop = 0;
    this.count = 0;
    this.shown = -1;
    this.generation += 1;
  }

  setCount(count) {
    this.count = count;
    this.whole = count <= Lines.allShown;
    const height = this.whole ? 0 : Math.min(count * this.rowHeight() + this.rowHeight() * 2, Lines.tallest);
    this.spacer.style.height = `${height}px`;
    this.fetch();
  }

  firstInSight() {
    const row = this.rowHeight();
    const inSight = Math.ceil(this.box.clientHeight / row);
    const scrollable = this.box.scrollHeight - this.box.clientHeight;
    if (this.count * row + row * 2 <= Lines.tallest || scrollable <= 0) return Math.floor(this.box.scrollTop / row);
    return Math.round((this.box.scrollTop / scrollable) * Math.max(0, this.count - inSight + 1));
  }

  fetch() {
    if (this.pending) {
      this.again = true;
      return;
    }
    if (this.whole) {
      if (this.shown === this.count) return;
      this.pending = true;
      this.request(0, this.count + 1, this.generation);
      return;
    }
    const inSight = Math.ceil(this.box.clientHeight / this.rowHeight()) + 2;
    const first = Math.max(0, Math.min(this.firstInSight(), Math.max(0, this.count - inSight + 1)));
    this.pending = true;
    this.request(first, Math.min(inSight + (first === 0 ? 1 : 0), this.count + 1 - first), this.generation);
  }

  show(first, items, generation) {
    this.pending = false;
    if (generation !== this.generation) {
      this.again = false;
      this.fetch();
      return;
    }
    const head = this.table.tHead;
    const body = this.table.tBodies[0];
    const rows = [];
    let headerItem = null;
    for (const item of items) {
      if (item.header || item.heading !== undefined) headerItem = item;
      else rows.push(item);
    }
    if (headerItem && !head.rows.length) head.append(lineRow(headerItem, true));
    body.replaceChildren(...rows.map((item, i) => {
      const row = lineRow(item, false);
      row.setAttribute('aria-rowindex', String(first + i + (headerItem ? 2 : 1)));
      return row;
    }));
    this.table.setAttribute('aria-rowcount', String(this.count + 1));
    // The rows stand where the scroll bar says.
    this.table.style.transform = this.whole ? '' : `translateY(${this.box.scrollTop}px)`;
    this.shown = this.whole && first === 0 ? rows.length : -1;
    this.box.dataset.shown = String(rows.length);
    if (this.again) {
      this.again = false;
      this.fetch();
    }
  }
}

// A line as a table row whose text is the line: a row's cells, the number
// its row header; an event's line across the columns.
function lineRow(item, header) {
  const row = document.createElement('tr');
  if (item.header) {
    for (const text of item.header) {
      const cell = document.createElement('th');
      cell.scope = 'col';
      cell.textContent = text;
      row.append(cell);
    }
    return row;
  }
  if (item.cells) {
    item.cells.forEach((text, i) => {
      const cell = document.createElement(i === 0 ? 'th' : 'td');
      if (i === 0) cell.scope = 'row';
      cell.textContent = text;
      row.append(cell);
    });
    return row;
  }
  const cell = document.createElement(header ? 'th' : 'td');
  if (header) cell.scope = 'col';
  cell.colSpan = 7;
  cell.textContent = item.text ?? item.heading;
  row.append(cell);
  if (!header) row.className = 'event';
  return row;
}

const listing = new Lines('listing', (first, count, generation) => worker.postMessage({ type: 'lines', view: 'listing',
  first, count, generation }));
const yearly = new Lines('yearly', (first, count, generation) => worker.postMessage({ type: 'yearly', view: 'yearly',
  first, count, generation }));

// ---- The views -----------------------------------------------------------------

function selectTab(tab) {
  for (const other of document.querySelectorAll('[role=tab]')) {
    const selected = other === tab;
    other.setAttribute('aria-selected', String(selected));
    other.tabIndex = selected ? 0 : -1;
    $(other.getAttribute('aria-controls')).hidden = !selected;
  }
  if (tab.id === 'tab-yearly') yearly.fetch();
  if (tab.id === 'tab-chart') worker.postMessage({ type: 'chart' });
  if (tab.id === 'tab-summary') worker.postMessage({ type: 'summary' });
  if (tab.id === 'tab-listing') listing.fetch();
}

function drawChart(chart) {
  const width = 760;
  const height = 460;
  const svg = ['<svg xmlns="http://www.w3.org/2000/svg" role="img" viewBox="0 0 760 460"'];
  const balance = chart.balance;
  const label = balance.length
    ? `残高 ${balance[0][1].toLocaleString('ja-JP')} 円から ${balance[balance.length - 1][0]} 回で ${balance[balance.length - 1][1].toLocaleString('ja-JP')} 円まで`
    : '残高なし';
  svg.push(` aria-label="${label}"><title>${label}</title>`);
  const plot = { left: 80, right: width - 10, top: 20, bottom: 240 };
  const top = Math.max(1, ...balance.map((point) => point[1]));
  const last = Math.max(1, ...balance.map((point) => point[0]));
  const x = (row) => plot.left + ((plot.right - plot.left) * row) / last;
  const y = (amount) => plot.bottom - ((plot.bottom - plot.top) * amount) / top;
  svg.push(`<text x="4" y="14">残高 (円)</text><text x="4" y="${plot.top + 10}">${top.toLocaleString('ja-JP')}</text>`);
  svg.push(`<line x1="${plot.left}" y1="${plot.bottom}" x2="${plot.right}" y2="${plot.bottom}" stroke="currentColor"/>`);
  svg.push(`<polyline fill="none" stroke="#1f6fc5" stroke-width="2" points="${balance.map((p) => `${x(p[0]).toFixed(1)},${y(p[1]).toFixed(1)}`).join(' ')}"/>`);
  svg.push(`<text x="${plot.right - 60}" y="${plot.bottom + 16}">${last} 回</text>`);
  // The years: interest, principal and prepayments stacked.
  const years = chart.years;
  const bars = { left: 80, right: width - 10, top: 280, bottom: height - 24 };
  const most = Math.max(1, ...years.map((year) => year[1] + year[2] + year[3]));
  const slot = (bars.right - bars.left) / Math.max(1, years.length);
  svg.push(`<text x="4" y="${bars.top - 6}">年ごとの返済額 (円): 利息・元金・繰上返済</text>`);
  years.forEach((year, i) => {
    let base = bars.bottom;
    [[year[2], '#2e8b57'], [year[1], '#e07b28'], [year[3], '#9b6fc4']].forEach(([amount, colour]) => {
      const tall = ((bars.bottom - bars.top) * amount) / most;
      svg.push(`<rect x="${(bars.left + slot * i + slot * 0.15).toFixed(1)}" y="${(base - tall).toFixed(1)}" width="${(slot * 0.7).toFixed(1)}" height="${tall.toFixed(1)}" fill="${colour}"/>`);
      base -= tall;
    });
  });
  if (years.length) {
    svg.push(`<text x="${bars.left}" y="${height - 6}">${years[0][0]} 年</text>`);
    svg.push(`<text x="${bars.right - 60}" y="${height - 6}">${years[years.length - 1][0]} 年</text>`);
  }
  svg.push('</svg>');
  $('chart').innerHTML = svg.join('');
}

function showProgress(progress) {
  state.lines = progress.lines;
  state.rows = progress.rows;
  state.outcome = progress.outcome;
  const rows = progress.rows.toLocaleString('ja-JP');
  $('progress').textContent = progress.outcome === 'running' ? `計算中: ${rows} 回目まで`
    : progress.outcome === 'stopped' ? `中止: ${rows} 回目まで`
      : progress.outcome === 'failed' ? `エラー: ${rows} 回目まで` : `完了: ${rows} 回`;
  $('stop').hidden = progress.outcome !== 'running';
  if (progress.outcome === 'failed') showError('listing', progress.error);
  listing.setCount(Math.max(0, progress.lines - 1));
  if (progress.outcome !== 'running') {
    yearly.setCount(0);
    worker.postMessage({ type: 'yearly', view: 'yearly-count', first: 0, count: 1 });
    if (!$('panel-summary').hidden) worker.postMessage({ type: 'summary' });
    if (!$('panel-chart').hidden) worker.postMessage({ type: 'chart' });
  }
}

worker.onmessage = (event) => {
  const message = event.data;
  switch (message.type) {
    case 'pressed':
      if (message.serial !== state.serial) break;
      if (!message.ok) {
        showError(ERROR_PLACES[message.box] ?? 'events', message.message, message.box in ERROR_PLACES &&
          $(message.box) ? message.box : null);
        if (message.box === 'bonus') $('extras').open = true, $('bonus-amount').focus();
        if (['events', 'deduction', 'plan'].includes(message.box)) $('extras').open = true;
        break;
      }
      $('results').hidden = false;
      listing.reset();
      yearly.reset();
      $('summary').textContent = '';
      break;
    case 'progress':
      showProgress(message);
      break;
    case 'lines':
      if (message.view === 'listing') listing.show(message.first, message.items, message.generation);
      else if (message.view === 'yearly-count') yearly.setCount(Math.max(0, message.count - 1));
      else yearly.show(message.first, message.items, message.generation);
      break;
    case 'solved':
      showSolved(message);
      break;
    case 'summary':
      $('summary').textContent = message.text;
      break;
    case 'chart':
      drawChart(message.chart);
      break;
    case 'download': {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(message.blob);
      link.download = message.name;
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
      break;
    }
    default:
      break;
  }
};

// ---- Printing: page 1 the terms and 概要, then the listing with its header ----

const MOST_PRINTED_LINES = 5000;

// The terms as the form names them, for page 1.
function termsLines() {
  const value = (id) => $(id).value;
  const lines = [
    `返済方法        ${state.method === 'level' ? '元利均等返済' : '元金均等返済'}`,
    `借入金額        ${value('principal')} 円`,
    `利率            年 ${value('rate')} %`,
    `返済区分        ${document.querySelector('input[name=interval]:checked').value === 'monthly' ? '毎月' : '年２回'}`,
    `返済回数        ${value('payments')} 回`,
    `借入日          ${value('borrow-year')}/${value('borrow-month')}/${value('borrow-day')}`,
    `初回返済        ${value('first-year')}/${value('first-month')}/${value('first-day')}`,
  ];
  for (const event of state.events) lines.push(`${KIND_NAMES[event.kind]}        ${eventCells(event).join('  ')}`);
  if (value('bonus-amount')) lines.push(`ボーナス返済分  ${value('bonus-amount')} 円 (${$('bonus-month').selectedOptions[0].text})`);
  if ($('five-year-rule').checked) lines.push('5年ルール・125%ルール');
  if ($('deduction-on').checked) {
    lines.push(`住宅ローン控除  ${$('deduction-kind').selectedOptions[0].text}・${$('deduction-grade').selectedOptions[0].text}`);
  }
  return lines;
}

function preparePrint() {
  const pages = $('print-pages');
  pages.replaceChildren();
  const title = document.createElement('h2');
  title.textContent = '返済予定表';
  const terms = document.createElement('pre');
  terms.textContent = termsLines().join('\n');
  const summary = document.createElement('pre');
  summary.textContent = $('summary').textContent;
  pages.append(title, terms, summary);
}

$('print').addEventListener('click', () => {
  worker.postMessage({ type: 'summary' });
  const printed = new Promise((resolve) => {
    const waiting = (event) => {
      if (event.data.type !== 'lines' || event.data.view !== 'print') return;
      worker.removeEventListener('message', waiting);
      resolve(event.data.items);
    };
    worker.addEventListener('message', waiting);
  });
  worker.postMessage({ type: 'lines', view: 'print', first: 0, count: Math.min(state.lines, MOST_PRINTED_LINES) });
  printed.then((items) => {
    preparePrint();
    const table = document.createElement('table');
    table.className = 'listing';
    const head = table.createTHead();
    const body = table.createTBody();
    for (const item of items) (item.header ? head : body).append(lineRow(item, Boolean(item.header)));
    $('print-pages').append(table);
    if (state.lines > MOST_PRINTED_LINES) {
      const more = document.createElement('p');
      more.textContent = `(${MOST_PRINTED_LINES.toLocaleString('ja-JP')} 行まで: 全体は保存してください)`;
      $('print-pages').append(more);
    }
    window.print();
  });
});

// ---- Wiring ---------------------------------------------------------------------

$('level').addEventListener('click', () => press('level'));
$('equal').addEventListener('click', () => press('equal'));
$('stop').addEventListener('click', () => worker.postMessage({ type: 'stop' }));
document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape' && state.outcome === 'running') worker.postMessage({ type: 'stop' });
});
$('event-kind').addEventListener('change', showEntryKind);
$('event-add').addEventListener('click', addEvent);
for (const happening of ['input', 'change']) {
  $('terms').addEventListener(happening, () => {
    showEvents();
    writeAddress();
    solve();
  });
}
$('solve').addEventListener('toggle', solve);
$('solve-use').addEventListener('click', useSolved);
for (const tab of document.querySelectorAll('[role=tab]')) {
  tab.addEventListener('click', () => selectTab(tab));
  tab.addEventListener('keydown', (event) => {
    const tabs = [...document.querySelectorAll('[role=tab]')];
    const step = event.key === 'ArrowRight' ? 1 : event.key === 'ArrowLeft' ? -1 : 0;
    if (!step) return;
    const next = tabs[(tabs.indexOf(tab) + step + tabs.length) % tabs.length];
    next.focus();
    selectTab(next);
  });
}
for (const button of document.querySelectorAll('[data-download]')) {
  button.addEventListener('click', () => worker.postMessage({ type: 'download', kind: Number(button.dataset.download),
    name: button.dataset.name }));
}

showEntryKind();
const pressed = readAddress();
if (pressed === 'level' || pressed === 'equal') press(pressed);
else writeAddress();
