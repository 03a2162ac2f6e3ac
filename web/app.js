// The page: the window's form, the answer, the listing and its views, and
// 比較, over the engine in a worker. The address holds the plan, as
// hensai-cli's long options. The page does no arithmetic: every figure is
// the engine's text.
'use strict';

const $ = (id) => document.getElementById(id);

// ---- The form's names ------------------------------------------------------------

// The boxes, by hensai-cli's options: the terms and the deduction's figures.
const TERMS = ['principal', 'rate', 'payments', 'borrow-year', 'borrow-month', 'borrow-day',
  'first-year', 'first-month', 'first-day'];
// What can be paid, for 借入可能額・返済期間 and 概要's burden ratio.
const BUDGET = ['budget', 'income', 'burden', 'other-repayments'];
const DEDUCTION_FIGURES = ['move-in', 'price', 'deduction-cap', 'deduction-years', 'deduction-rate', 'income-tax',
  'taxable-income'];
// The costs at borrowing, each an amount and how it is paid ('2.2%:loan').
const COSTS = ['fee', 'guarantee', 'other-costs'];

// The kinds of event the list holds, by their option: the name, what the
// entry asks for, and the list's cells of a value as hensai-cli takes it.
// A new kind is one more entry here and its boxes in the entry (data-kinds).
const MODE_NAMES = new Map([['shorten', '期間短縮型'], ['reduce', '返済額軽減型'], ['keep', '期間短縮型（返済額据置）']]);
const EVENT_KINDS = new Map([
  ['prepay', {
    name: '繰上返済',
    valueLabel: '金額 (円)',
    value: (date, amount) => `${date}:${amount}:${$('event-mode').value}`,
    cells: ([amount, mode]) => [`${amount ?? ''} 円`, MODE_NAMES.get(mode ?? 'shorten') ?? mode],
  }],
  ['rate-change', {
    name: '金利変更',
    valueLabel: '利率 (年 %)',
    value: (date, rate) => `${date}:${rate}`,
    cells: ([rate]) => [`${rate ?? ''} %`, ''],
  }],
  ['refinance', {
    name: '借り換え',
    valueLabel: '利率 (年 %)',
    value: (date, rate) => `${date}:${rate}:${$('event-rows').value.trim()}:${$('event-costs').value.trim()}:${$('event-paid').value}`,
    cells: ([rate, rows, costs, paid]) => {
      const terms = [rows ? `${rows} 回` : '残りの回数'];
      if (costs) terms.push(`諸費用 ${costs} 円 (${paid === 'loan' ? '借入に加算' : '現金'})`);
      return [`${rate} %`, terms.join(', ')];
    },
  }],
  ['rate-path', {
    name: '金利上昇',
    valueLabel: '上昇幅 (年 %)',
    value: (date, step) => {
      const limit = $('event-limit').value.trim();
      return `${date}:${step}:${$('event-every').value.trim()}:${$('event-count').value.trim()}${limit ? `:${limit}` : ''}`;
    },
    cells: ([step, every, count, limit]) => {
      const terms = [`${every} か月ごと ${count} 回`];
      if (limit) terms.push(`${step.trim().startsWith('-') ? '下限' : '上限'} ${limit} %`);
      return [`${step} % ずつ`, terms.join(', ')];
    },
  }],
]);

// The options a plan has, in the address and in the engine: nothing else
// of the address is read.
const PLAN_KEYS = new Set(['method', ...TERMS, 'interval', ...EVENT_KINDS.keys(), 'bonus', 'five-year-rule',
  'deduction', 'family', ...DEDUCTION_FIGURES, ...COSTS, 'effective-rate', 'birth']);
const FLAGS = new Set(['five-year-rule', 'family', 'effective-rate']);

// Where a refusal or a warning shows: beside the box it is about.
const PLACES = new Map([
  ['principal', 'principal'], ['rate', 'rate'], ['payments', 'payments'], ['borrow-year', 'borrow'],
  ['borrow-month', 'borrow'], ['borrow-day', 'borrow'], ['first-year', 'first'], ['first-month', 'first'],
  ['first-day', 'first'], ['events', 'events'], ['bonus-amount', 'bonus'], ['terms', 'terms'], ['solve', 'solve'],
  ['plans', 'plans'], ...BUDGET.map((box) => [box, 'solve']), ...['deduction-kind', ...DEDUCTION_FIGURES].map((box) => [box, 'deduction']),
  ...[...COSTS, 'costs', 'effective-rate', 'birth-year', 'birth-month'].map((box) => [box, 'costs']),
  ['stress', 'stress'], ['fixed', 'stress'],
]);
const placeOf = (box) => PLACES.get(box) ?? 'terms';
// What a refused box's text should look like.
const SHAPES = new Map([
  ['principal', '半角数字の円で、区切りなしに (例: 30000000)'],
  ['rate', '年利の百分率を半角数字で (例: 0.5)'],
  ['payments', '回数を半角数字で (例: 420)'],
  ['borrow', '西暦の年・月・日を半角数字で (例: 2026 年 4 月 27 日)'],
  ['first', '西暦の年・月・日を半角数字で (例: 2026 年 5 月 27 日)'],
  ['bonus', 'ボーナス返済分は半角数字の円で (例: 3000000)'],
]);

const state = {
  events: [], // { kind, value } as hensai-cli writes them: 'prepay', '2030/4:1000000:shorten'
  method: null, // 'level' | 'equal', the last pressed
  pressed: null, // the options of the last press that worked out
  lines: 0,
  rows: 0,
  outcome: null,
  comparisons: '', // 概要's, once the listing is complete: 'running', 'stopped' or ''
  serial: 0,
  selection: null, // { anchor, focus }: lines of the listing
  comparison: null,
  selectedPlan: null,
  stress: null, // 金利上昇's date and rises as --stress takes them, once given or compared
  fixed: '',
  stressed: null, // the press whose rises are shown
  stressDateTyped: false, // 金利上昇's date given or typed, not the first payment's
};

// ---- The plan: the form as hensai-cli's options, and back -------------------------

const interval = () => document.querySelector('input[name=interval]:checked').value;

function planOptions() {
  const options = [];
  for (const name of TERMS) options.push([name, $(name).value]);
  options.push(['interval', interval()]);
  for (const event of state.events) options.push([event.kind, event.value]);
  if ($('bonus-amount').value) options.push(['bonus', `${$('bonus-amount').value}:${$('bonus-month').value}`]);
  if ($('five-year-rule').checked) options.push(['five-year-rule', 'yes']);
  if ($('deduction-on').checked) {
    options.push(['deduction', `${$('deduction-kind').value}:${$('deduction-grade').value}`]);
    if ($('family').checked) options.push(['family', 'yes']);
    for (const name of DEDUCTION_FIGURES) if ($(name).value) options.push([name, $(name).value]);
  }
  for (const name of COSTS) if ($(name).value) options.push([name, `${$(name).value}:${$(`${name}-paid`).value}`]);
  if ($('effective-rate').checked) options.push(['effective-rate', 'yes']);
  if (birthGiven()) options.push(['birth', `${$('birth-year').value}/${$('birth-month').value}`]);
  return options;
}

const birthGiven = () => Boolean($('birth-year').value || $('birth-month').value);

const budgetTexts = () => BUDGET.map((name) => $(name).value.trim());

function writeAddress() {
  const params = new URLSearchParams();
  if (state.method) params.append('method', state.method);
  for (const [key, value] of planOptions()) params.append(key, value);
  for (const name of BUDGET) if ($(name).value.trim()) params.append(name, $(name).value.trim());
  if (state.stress) params.append('stress', state.stress);
  if (state.stress && state.fixed) params.append('fixed', state.fixed);
  // A shared link opens with the answer the sender saw.
  if (state.pressed) params.append('press', state.method);
  try {
    history.replaceState(null, '', `${location.pathname}?${params.toString()}`);
  } catch (error) {
    // A page opened from a file may not change its address everywhere.
  }
}

// The form from a plan's options, read already by the engine; what they do
// not give keeps its text, the list and the extras start empty.
function fillForm(options) {
  state.events = [];
  $('bonus-amount').value = '';
  $('bonus-month').value = '6';
  $('five-year-rule').checked = false;
  $('deduction-on').checked = false;
  $('family').checked = false;
  for (const name of DEDUCTION_FIGURES) $(name).value = '';
  for (const name of COSTS) {
    $(name).value = '';
    $(`${name}-paid`).value = 'cash';
  }
  $('effective-rate').checked = false;
  $('birth-year').value = '';
  $('birth-month').value = '';
  for (const [key, value] of options) {
    if (TERMS.includes(key) || DEDUCTION_FIGURES.includes(key)) $(key).value = value;
    else if (key === 'method') state.method = value;
    else if (key === 'interval') document.querySelector(`input[name=interval][value="${value}"]`).checked = true;
    else if (EVENT_KINDS.has(key)) state.events.push({ kind: key, value });
    else if (FLAGS.has(key)) $(key).checked = value === 'yes';
    else if (key === 'bonus') {
      const colon = value.lastIndexOf(':');
      $('bonus-amount').value = value.slice(0, colon);
      // The select names each pair by its first month.
      const month = value.slice(colon + 1);
      $('bonus-month').value = [...$('bonus-month').options].find((option) => option.text.split('・')
        .includes(`${month}月`)).value;
    } else if (key === 'deduction') {
      const [kind, grade] = value.split(':');
      $('deduction-on').checked = true;
      $('deduction-kind').value = kind;
      $('deduction-grade').value = grade;
    } else if (COSTS.includes(key)) {
      // As the engine read it: the amount, then cash or loan when given.
      const colon = value.lastIndexOf(':');
      const paid = colon < 0 ? '' : value.slice(colon + 1);
      const given = paid === 'cash' || paid === 'loan';
      $(key).value = given ? value.slice(0, colon) : value;
      $(`${key}-paid`).value = paid === 'loan' ? 'loan' : 'cash';
    } else if (key === 'birth') {
      const slash = value.indexOf('/');
      $('birth-year').value = value.slice(0, slash);
      $('birth-month').value = value.slice(slash + 1);
    }
  }
  if (state.events.length || $('bonus-amount').value || $('five-year-rule').checked || $('deduction-on').checked ||
      COSTS.some((name) => $(name).value) || $('effective-rate').checked || birthGiven()) {
    $('extras').open = true;
  }
  showEvents();
}

// The address's own parameters: the plan's options, what can be paid, press.
function addressOptions() {
  const params = new URLSearchParams(location.search);
  const options = [...params].filter(([key]) => PLAN_KEYS.has(key) && key !== 'method');
  const method = params.get('method');
  const budget = [...params].filter(([key]) => BUDGET.includes(key));
  return { options, method, budget, press: params.get('press'), stress: params.get('stress'), fixed: params.get('fixed') };
}

// Today's borrowing and the first payment a month on, so a fresh page
// lists a loan that starts now; the address carries the dates it was given.
function startFromToday() {
  const today = new Date();
  const year = today.getFullYear();
  const month = today.getMonth() + 1;
  $('borrow-year').value = String(year);
  $('borrow-month').value = String(month);
  $('borrow-day').value = String(today.getDate());
  $('first-year').value = String(month === 12 ? year + 1 : year);
  $('first-month').value = String(month === 12 ? 1 : month + 1);
  $('first-day').value = String(today.getDate());
}

// ---- The events' list --------------------------------------------------------------

function eventCells(event) {
  const [date, ...rest] = event.value.split(':');
  return [date, ...EVENT_KINDS.get(event.kind).cells(rest)];
}

function showEvents() {
  const body = $('events').tBodies[0];
  body.replaceChildren();
  state.events.forEach((event, index) => {
    const row = body.insertRow();
    row.insertCell().textContent = EVENT_KINDS.get(event.kind).name;
    for (const text of eventCells(event)) row.insertCell().textContent = text;
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = '削除';
    remove.setAttribute('aria-label', `${EVENT_KINDS.get(event.kind).name} ${eventCells(event)[0]} を削除`);
    remove.addEventListener('click', () => {
      state.events.splice(index, 1);
      formChanged();
    });
    row.insertCell().append(remove);
  });
  $('events').hidden = state.events.length === 0;
  const held = state.events.length + ($('bonus-amount').value ? 1 : 0) + ($('five-year-rule').checked ? 1 : 0) +
    ($('deduction-on').checked ? 1 : 0) + (COSTS.some((name) => $(name).value) ? 1 : 0) + (birthGiven() ? 1 : 0);
  $('extras-count').textContent = held ? `(${held} 件)` : '';
}

function showEntryKind() {
  const kind = $('event-kind').value;
  $('event-value-label').textContent = EVENT_KINDS.get(kind).valueLabel;
  // A fall stops at a floor.
  $('event-limit-label').textContent = $('event-value').value.trim().startsWith('-') ? '下限 (年 %)' : '上限 (年 %)';
  for (const pair of document.querySelectorAll('#event-entry [data-kinds]')) {
    const shown = pair.dataset.kinds.split(' ').includes(kind);
    pair.hidden = !shown;
    for (const control of pair.querySelectorAll('input, select')) control.disabled = !shown;
  }
}

// The entry's box a refusal is about, by its words: the date, a path's
// interval, count or limit, a refinance's rows or costs; else the value.
const ENTRY_BOXES = [[/: この年月の返済はありません/, 'event-year'], [/の間隔/, 'event-every'], [/の回数/, 'event-count'],
  [/の(上限|下限)/, 'event-limit'], [/の返済回数/, 'event-rows'], [/の諸費用/, 'event-costs']];

function addEvent() {
  const kind = $('event-kind').value;
  const year = $('event-year').value.trim();
  const month = $('event-month').value.trim();
  const value = $('event-value').value.trim();
  const missing = { prepay: '金額を入れてください', 'rate-path': '上昇幅を入れてください' };
  const problem = !year ? ['event-year', '年を入れてください'] : !month ? ['event-month', '月を入れてください']
    : !value ? ['event-value', missing[kind] ?? '利率を入れてください'] : null;
  clearError('events');
  if (problem) {
    showError('events', problem[1], problem[0], true);
    return;
  }
  const event = { kind, value: EVENT_KINDS.get(kind).value(`${year}/${month}`, value) };
  // The engine reads it as the press will: an entry the press would refuse is refused here.
  read([...planOptions(), [event.kind, event.value]], 'event', (answer) => {
    if (!answer.ok && answer.box === 'events') {
      const box = ENTRY_BOXES.find(([words]) => words.test(answer.message))?.[1] ?? 'event-value';
      showError('events', answer.message, box, true);
      return;
    }
    state.events.push(event);
    $('event-mode').value = 'shorten';
    formChanged();
    $('event-value').focus();
  }, 'try');
}

// ---- Refusals and warnings beside their boxes --------------------------------------

function clearError(place) {
  const error = $(`${place}-error`);
  error.textContent = '';
  for (const box of document.querySelectorAll(`[aria-errormessage="${place}-error"]`)) {
    box.removeAttribute('aria-invalid');
    box.removeAttribute('aria-errormessage');
  }
}

function clearErrors() {
  for (const place of new Set(PLACES.values())) clearError(place);
  clearError('listing');
}

// A value a message quotes, cut after 64 characters as hensai-cli and the
// window cut it: a value pasted whole could fill the screen, and be read out whole.
const SHOWN_VALUE = 64;
const shortened = (message) => message.replace(/'([^']*)'/gu, (quoted, value) =>
  ([...value].length > SHOWN_VALUE ? `'${[...value].slice(0, SHOWN_VALUE).join('')}…'` : quoted));

// The message beside its box, the box marked; `focus` takes the focus there.
// A text the box does not take (`unreadable`) is told what it should look like.
function showError(place, rawMessage, boxId, focus, unreadable = false) {
  const message = shortened(rawMessage);
  const shape = SHAPES.get(place);
  $(`${place}-error`).textContent = unreadable && shape && boxId && PLACES.get(boxId) === place ? `${message} ${shape}` : message;
  const box = boxId ? $(boxId) : null;
  if (!box) return;
  if (box.closest('details')) box.closest('details').open = true;
  box.setAttribute('aria-invalid', 'true');
  box.setAttribute('aria-errormessage', `${place}-error`);
  if (focus) {
    box.focus();
    if (box.select) box.select();
  }
}

// The form's warnings, beside their boxes (比較's cells have warnings of their own).
function showWarnings(warnings) {
  for (const element of $('terms').querySelectorAll('.warning')) element.textContent = '';
  for (const [box, text] of warnings) {
    const element = $(`${placeOf(box)}-warning`);
    element.textContent = element.textContent ? `${element.textContent} ${text}` : `注意: ${text}`;
  }
}

// Full-width digits, signs and spaces, as a Japanese keyboard types them,
// become the ASCII ones calc reads, in the box as they are typed.
const FULL_WIDTH = /[\uFF10-\uFF19\uFF0E\uFF0C\uFF0D\uFF05\u2212\u3000\u00A0]/g;
function normaliseBox(box) {
  if (!FULL_WIDTH.test(box.value)) return;
  const at = box.selectionStart;
  box.value = box.value.replace(FULL_WIDTH, (c) => {
    if (c === '\u3000' || c === '\u00A0') return ' ';
    if (c === '\u2212') return '-';
    return String.fromCharCode(c.charCodeAt(0) - 0xFEE0);
  });
  box.setSelectionRange(at, at);
}

// ---- The worker ----------------------------------------------------------------------

// The engine (calc in WebAssembly, and the worker's script) is most of the
// page's bytes, so its script is asked for once the page is shown. It
// brings the engine's text: workers start from it as a blob, which a page
// opened from a file may do.
const ENGINE_FILE = '/*ENGINE*/';
const engine = new Promise((resolve) => {
  const script = document.createElement('script');
  script.src = ENGINE_FILE;
  script.addEventListener('load', () => {
    resolve(URL.createObjectURL(new Blob([self.hensaiEngine], { type: 'text/javascript' })));
    delete self.hensaiEngine;
  });
  script.addEventListener('error', () => showError('terms',
    `計算エンジンのファイル (${ENGINE_FILE}) が読み込めません。このページと同じフォルダーに置いてください。`));
  // The frame after this one: this one is drawn first.
  requestAnimationFrame(() => setTimeout(() => document.head.append(script)));
});

// A worker over the engine: what is posted to it before the engine has
// come waits for it, in order.
class EngineWorker extends EventTarget {
  constructor() {
    super();
    this.waiting = [];
    engine.then((url) => {
      if (!this.waiting) return;
      this.worker = new Worker(url);
      this.worker.onmessage = (event) => this.dispatchEvent(new MessageEvent('message', { data: event.data }));
      for (const message of this.waiting) this.worker.postMessage(message);
      this.waiting = [];
    });
  }

  postMessage(message) {
    if (this.worker) this.worker.postMessage(message);
    else this.waiting?.push(message);
  }

  terminate() {
    this.worker?.terminate();
    this.waiting = null;
  }
}

const worker = new EngineWorker();

// Asks the engine whether options read (`type` 'read') or would start as a
// press would ('try'); `then` has its answer.
const reading = new Map();
function read(options, purpose, then, type = 'read') {
  state.readSerial = (state.readSerial ?? 0) + 1;
  reading.set(state.readSerial, then);
  worker.postMessage({ type, options, purpose, serial: state.readSerial, method: state.method === 'equal' ? 1 : 2 });
}

function press(method) {
  state.method = method;
  state.serial += 1;
  clearErrors();
  $('progress').textContent = '';
  // What was pressed, for the results to be marked against and the downloads named after.
  state.pressing = { options: planOptions(), texts: Object.fromEntries(TERMS.map((name) => [name, $(name).value])),
    budget: budgetTexts() };
  // 金利上昇's date, typed since an earlier press: kept if this one has a row then too.
  const stressDate = state.pressedSerial !== undefined && state.stressDateTyped ? stressDateOfBoxes() : '';
  worker.postMessage({ type: 'press', options: state.pressing.options, method: method === 'level' ? 2 : 1,
    budget: state.pressing.budget, stressDate, serial: state.serial });
}

// After a press, a changed form marks the results as the last press's.
// What can be paid counts too: 概要's burden ratio is the income's pressed.
// The press's 概要 stops comparing what is no longer the plan.
function markStale() {
  const stale = state.pressed !== null && (JSON.stringify(planOptions()) !== JSON.stringify(state.pressed) ||
    JSON.stringify(budgetTexts()) !== JSON.stringify(state.pressedBudget));
  if (stale && $('stale').hidden) worker.postMessage({ type: 'stale', serial: state.pressedSerial });
  $('stale').hidden = !stale;
  $('results').classList.toggle('is-stale', stale);
}

let warningTimer = 0;
function formChanged() {
  showEvents();
  writeAddress();
  markStale();
  solve();
  clearTimeout(warningTimer);
  warningTimer = setTimeout(() => read(planOptions(), 'warnings', (answer) => {
    if (answer.ok) showWarnings(answer.warnings);
  }), 150);
}

// ---- 借入可能額・返済期間, answered as it is typed ----------------------------------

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
  worker.postMessage({ type: 'solve', options: planOptions(), question: question(), budget: budgetTexts(),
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
  // The answer follows the typing: the message goes beside the box, the focus stays.
  showError(placeOf(message.box), message.message, message.box, false, message.unreadable);
}

function useSolved() {
  if (state.solved === null || state.solved === undefined) return;
  const box = question() === 1 ? 'principal' : 'payments';
  $(box).value = String(state.solved);
  formChanged();
  $(box).focus();
}

// ---- Lines shown a window at a time ----------------------------------------------------

// The width of a text in half-width characters: a full-width one counts two.
const textWidth = (text) => [...text].reduce((width, c) => width + (c.charCodeAt(0) > 0xff ? 2 : 1), 0);

// A view of lines made on demand: the listing or the yearly table. Only the
// lines in sight are elements; a long listing's scroll bar is scaled. Column
// widths only grow, so they never shift while the rows scroll by.
class Lines {
  constructor(id, request) {
    this.box = $(id);
    this.spacer = this.box.querySelector('.spacer');
    this.table = this.box.querySelector('table');
    this.request = request;
    this.count = 0;
    this.whole = true;
    this.shown = -1; // lines shown when whole
    this.first = 0; // the first line shown
    this.pending = false;
    this.generation = 0; // lines asked for before a press are not shown after it
    this.widths = [];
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
    this.table.removeAttribute('style');
    this.widths = [];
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

  // Each column as wide as the widest text it has shown.
  fitColumns(rows) {
    let grown = false;
    for (const row of rows) {
      if (row.cells.length === 1) continue;
      [...row.cells].forEach((cell, i) => {
        const width = textWidth(cell.textContent);
        if (!(this.widths[i] >= width)) {
          this.widths[i] = width;
          grown = true;
        }
      });
    }
    if (!grown) return;
    this.widths.forEach((width, i) => this.table.style.setProperty(`--column-${i + 1}`, `${width}ch`));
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
    const firstLine = first + (headerItem ? 1 : 0);
    const elements = rows.map((item, i) => {
      const row = lineRow(item, false);
      row.dataset.line = String(firstLine + i);
      row.setAttribute('aria-rowindex', String(firstLine + i + 1));
      return row;
    });
    body.replaceChildren(...elements);
    this.fitColumns([...head.rows, ...elements]);
    this.first = firstLine;
    this.table.setAttribute('aria-rowcount', String(this.count + 1));
    // The rows stand where the scroll bar says.
    this.table.style.transform = this.whole ? '' : `translateY(${this.box.scrollTop}px)`;
    // Moved to the scroll bar's place, the header is in sight without sticking.
    this.box.classList.toggle('windowed', !this.whole);
    this.shown = this.whole && first === 0 ? rows.length : -1;
    this.box.dataset.shown = String(rows.length);
    if (this.onShown) this.onShown();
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
  const cells = item.header ?? item.heading ?? item.cells;
  if (cells) {
    cells.forEach((text, i) => {
      const cell = document.createElement(header || i === 0 ? 'th' : 'td');
      if (cell.tagName === 'TH') cell.scope = header ? 'col' : 'row';
      cell.textContent = text;
      row.append(cell);
    });
    return row;
  }
  const cell = document.createElement('td');
  cell.colSpan = 7;
  // An event's line runs past the columns without widening them.
  const text = document.createElement('span');
  text.textContent = item.text;
  cell.append(text);
  row.append(cell);
  row.className = 'event';
  return row;
}

const listing = new Lines('listing', (first, count, generation) => worker.postMessage({ type: 'lines', view: 'listing',
  first, count, generation }));
const yearly = new Lines('yearly', (first, count, generation) => worker.postMessage({ type: 'yearly', view: 'yearly',
  first, count, generation }));

// ---- Selecting and copying the listing's lines ------------------------------------------

function showSelection() {
  const range = selectedRange();
  for (const row of listing.table.tBodies[0].rows) {
    const line = Number(row.dataset.line);
    row.setAttribute('aria-selected', String(Boolean(range) && line >= range[0] && line <= range[1]));
  }
}

function selectedRange() {
  const selection = state.selection;
  if (!selection) return null;
  return [Math.min(selection.anchor, selection.focus), Math.max(selection.anchor, selection.focus)];
}

listing.onShown = showSelection;
listing.table.addEventListener('click', (event) => {
  const row = event.target.closest('tbody tr');
  if (!row) return;
  const line = Number(row.dataset.line);
  selectLines(event.shiftKey && state.selection ? { anchor: state.selection.anchor, focus: line }
    : { anchor: line, focus: line });
});

// The largest copy: as the window's, the clipboard holds its text in memory.
const MOST_COPIED_LINES = 1000000;

function copyText(text) {
  const done = () => { $('copied').textContent = 'コピーしました'; };
  if (navigator.clipboard?.writeText) {
    navigator.clipboard.writeText(text).then(done, () => copyByCommand(text, done));
  } else {
    copyByCommand(text, done);
  }
}

// Where the clipboard's interface is not offered (a page opened from a file
// in some browsers), the old command copies a selected text.
function copyByCommand(text, done) {
  const area = document.createElement('textarea');
  area.value = text;
  area.setAttribute('aria-hidden', 'true');
  area.className = 'hidden';
  document.body.append(area);
  area.select();
  if (document.execCommand('copy')) done();
  else $('copied').textContent = 'コピーできませんでした';
  area.remove();
}

// The selected lines, or all of them, as text (`table` false) or as the
// spreadsheet's tab-separated records.
function copyLines(table) {
  const [first, last] = selectedRange() ?? [1, state.lines - 1];
  $('copied').textContent = '';
  if (last - first + 1 > MOST_COPIED_LINES) {
    $('copied').textContent = `コピーは ${MOST_COPIED_LINES.toLocaleString('ja-JP')} 行までです。保存してください`;
    return;
  }
  if (table) {
    askWorker({ type: 'records', first, last }, 'records').then((message) => copyText(message.text));
    return;
  }
  askWorker({ type: 'lines', view: 'copy', first, count: last - first + 1 }, 'lines', 'copy').then((message) => {
    copyText(message.items.map((item) => (item.cells ? item.cells.join('') : item.text)).join('\n') + '\n');
  });
}

// One answer of the worker's, by its type (and view).
function askWorker(message, type, view) {
  return new Promise((resolve) => {
    const waiting = (event) => {
      if (event.data.type !== type || (view && event.data.view !== view)) return;
      worker.removeEventListener('message', waiting);
      resolve(event.data);
    };
    worker.addEventListener('message', waiting);
    worker.postMessage(message);
  });
}

// ---- The views -----------------------------------------------------------------------------

// The views by their tab: what each asks for when it is shown. A new view
// is a tab, a panel and an entry here.
const VIEWS = new Map([
  ['tab-listing', () => listing.fetch()],
  ['tab-yearly', () => yearly.fetch()],
  ['tab-chart', () => worker.postMessage({ type: 'chart' })],
  ['tab-summary', () => worker.postMessage({ type: 'summary' })],
  ['tab-compare', () => worker.postMessage({ type: 'comparison' })],
  ['tab-rises', () => showRises()],
]);

const shownView = () => document.querySelector('[role=tab][aria-selected=true]').id;

function selectTab(tab) {
  for (const other of document.querySelectorAll('[role=tab]')) {
    const selected = other === tab;
    other.setAttribute('aria-selected', String(selected));
    other.tabIndex = selected ? 0 : -1;
    $(other.getAttribute('aria-controls')).hidden = !selected;
  }
  VIEWS.get(tab.id)();
}

// ---- The answer and 概要 -------------------------------------------------------------------

function showSummary(message) {
  const figures = message.headline.map(({ heading, value, unit }) => {
    const term = document.createElement('dt');
    term.textContent = heading;
    const figure = document.createElement('dd');
    // A line may break before a part in parentheses ("(406 回)"), never inside it or before the unit.
    const [before, ...within] = (unit ? `${value}\u00A0${unit}` : value).split(/ (?=\()/);
    figure.append(before, ...within.flatMap((part) => [' ', Object.assign(document.createElement('span'),
      { className: 'whole', textContent: part })]));
    const pair = document.createElement('div');
    pair.className = /返済額/.test(heading) && !/総/.test(heading) ? 'figure main' : 'figure';
    pair.append(term, figure);
    return pair;
  });
  $('headline').replaceChildren(...figures);
  // Figures so far are said to be so: a listing under way, stopped or failed.
  // The comparisons of a complete listing are so too.
  const sofar = { running: '計算中の途中経過', stopped: '中止までの途中経過', failed: 'エラーまでの途中経過' };
  $('answer-title').textContent = message.complete ? '答え'
    : `答え (${sofar[message.comparisons || state.outcome] ?? '途中経過'})`;
  if (message.comparisons !== undefined && state.outcome === 'completed') {
    state.comparisons = message.comparisons;
    showProgressLine();
  }
  const body = $('summary').tBodies[0];
  body.replaceChildren(...message.cells.map(([heading, value]) => {
    const row = document.createElement('tr');
    const name = document.createElement('th');
    name.scope = 'row';
    name.textContent = heading;
    row.append(name);
    if (value) {
      const cell = document.createElement('td');
      cell.textContent = value;
      row.append(cell);
    } else {
      name.colSpan = 2;
      row.className = 'part';
    }
    return row;
  }));
  $('summary').dataset.text = message.text;
}

// ---- The chart -------------------------------------------------------------------------------

const PLAN_NAMES = ['案 A', '案 B', '案 C', '案 D'];

// Round steps for an axis from `bottom` up to `top`: as many as fit in
// `count` above the bottom, each step 1, 2, 2.5 or 5 times a power of ten,
// and whole; the values multiples of the step.
function axisSteps(top, count, bottom = 0) {
  const span = top - bottom;
  let power = 10 ** Math.max(0, Math.floor(Math.log10(Math.max(span / count, 1))) - 1);
  let step;
  while (!(step = [1, 2, 2.5, 5].map((k) => k * power)
    .find((candidate) => Number.isInteger(candidate) && Math.floor(span / candidate) <= count))) power *= 10;
  const steps = [];
  for (let value = Math.ceil(bottom / step) * step; value <= top; value += step) steps.push(value);
  return steps;
}

// Yen on an axis: 万円 from ten thousand on.
const axisYen = (amount) => (amount >= 10000 ? `${(amount / 10000).toLocaleString('ja-JP')}万` : amount.toLocaleString('ja-JP'));

// The room left of a chart's plot: the widest value of its axes whole, in
// the charts' 12 px type.
const chartType = document.createElement('canvas').getContext('2d');
function axisLeft(labels, narrow) {
  chartType.font = `12px ${getComputedStyle($('chart')).fontFamily}`;
  return Math.max(narrow ? 52 : 70, Math.ceil(8 + Math.max(...labels.map((text) => chartType.measureText(text).width))));
}

// Where a chart's key puts each name after its swatch (`swatch` pixels before the name's
// text), as many a line as fit in `width`, from the line at `top`; and its last line.
function placeKey(names, width, top, swatch) {
  let at = 4;
  let row = top;
  const places = names.map((name) => {
    const room = swatch + textWidth(name) * 7;
    if (at + room > width) {
      at = 4;
      row += 20;
    }
    const place = { at, row };
    at += room + 10;
    return place;
  });
  return { places, lastRow: row };
}

function drawChart(chart) {
  const width = Math.max(320, Math.round($('chart').clientWidth || 760));
  const narrow = width < 560;
  const balance = chart.balance;
  const years = chart.years;
  const label = balance.length
    ? `残高 ${balance[0][1].toLocaleString('ja-JP')} 円から ${balance[balance.length - 1][0]} 回で ${balance[balance.length - 1][1].toLocaleString('ja-JP')} 円まで`
    : '残高なし';
  const body = [];
  // The balance, and 比較's plans' beside it.
  const lines = [{ name: '残高', points: balance, className: 'balance' },
    ...chart.plans.map((plan) => ({ name: `${PLAN_NAMES[plan.slot]} の残高`, points: plan.balance, className: `plan plan-${plan.slot}` }))];
  const top = Math.max(1, ...lines.flatMap((line) => line.points.map((point) => point[1])));
  const last = Math.max(1, ...lines.flatMap((line) => line.points.map((point) => point[0])));
  const most = Math.max(1, ...years.map((year) => year[1] + year[2] + year[3]));
  const balanceSteps = axisSteps(top, 4);
  const barSteps = axisSteps(most, 4);
  const left = axisLeft([...balanceSteps, ...barSteps].map(axisYen), narrow);
  const plot = { left, right: width - 12, top: 34, bottom: narrow ? 250 : 230 };
  const x = (row) => plot.left + ((plot.right - plot.left) * row) / last;
  const y = (amount) => plot.bottom - ((plot.bottom - plot.top) * amount) / top;
  body.push('<text x="4" y="14" class="caption">残高 (円)</text>');
  for (const value of balanceSteps) {
    body.push(`<line x1="${plot.left}" y1="${y(value).toFixed(1)}" x2="${plot.right}" y2="${y(value).toFixed(1)}" class="grid"/>`);
    body.push(`<text x="${plot.left - 4}" y="${(y(value) + 4).toFixed(1)}" text-anchor="end">${axisYen(value)}</text>`);
  }
  for (const row of axisSteps(last, narrow ? 3 : 6)) {
    body.push(`<text x="${x(row).toFixed(1)}" y="${plot.bottom + 16}" text-anchor="middle">${row}</text>`);
  }
  body.push(`<text x="${plot.right}" y="${plot.bottom + 32}" text-anchor="end">返済回 (回目)</text>`);
  body.push(`<line x1="${plot.left}" y1="${plot.bottom}" x2="${plot.right}" y2="${plot.bottom}" class="axis"/>`);
  for (const line of lines) {
    body.push(`<polyline class="${line.className}" fill="none" points="${line.points.map((p) => `${x(p[0]).toFixed(1)},${y(p[1]).toFixed(1)}`).join(' ')}"/>`);
  }
  // The key: a swatch and a name each, the lines, then the bars in the order they are stacked.
  const parts = [['利息', 1, 'interest'], ['元金', 2, 'principal'], ['繰上返済', 3, 'prepaid']];
  const key = [...lines.map((line) => ({ name: line.name, className: line.className, line: true })),
    ...parts.map(([name, , className]) => ({ name, className }))];
  const placed = placeKey(key.map((entry) => entry.name), width, plot.bottom + 56, 26);
  key.forEach((entry, i) => {
    const { at, row } = placed.places[i];
    body.push(entry.line
      ? `<line x1="${at}" y1="${row - 4}" x2="${at + 18}" y2="${row - 4}" class="${entry.className}"/>`
      : `<rect x="${at}" y="${row - 12}" width="14" height="12" class="${entry.className}"/>`);
    body.push(`<text x="${at + 22}" y="${row}">${entry.name}</text>`);
  });
  const keyRow = placed.lastRow;
  // The years: interest, principal and prepayments stacked in that order from the axis.
  const bars = { left, right: width - 12, top: keyRow + 50, bottom: keyRow + 50 + (narrow ? 190 : 170) };
  const height = bars.bottom + 40;
  const slot = (bars.right - bars.left) / Math.max(1, years.length);
  const barY = (amount) => bars.bottom - ((bars.bottom - bars.top) * amount) / most;
  body.push(`<text x="4" y="${bars.top - 18}" class="caption">年ごとの返済額 (円): 利息・元金・繰上返済</text>`);
  for (const value of barSteps) {
    body.push(`<line x1="${bars.left}" y1="${barY(value).toFixed(1)}" x2="${bars.right}" y2="${barY(value).toFixed(1)}" class="grid"/>`);
    body.push(`<text x="${bars.left - 4}" y="${(barY(value) + 4).toFixed(1)}" text-anchor="end">${axisYen(value)}</text>`);
  }
  years.forEach((year, i) => {
    let base = bars.bottom;
    for (const [name, index, className] of parts) {
      const tall = ((bars.bottom - bars.top) * year[index]) / most;
      body.push(`<rect class="${className}" x="${(bars.left + slot * i + slot * 0.15).toFixed(1)}" y="${(base - tall).toFixed(1)}" width="${Math.max(1, slot * 0.7).toFixed(1)}" height="${tall.toFixed(1)}"><title>${year[0]} 年 ${name} ${year[index].toLocaleString('ja-JP')} 円</title></rect>`);
      base -= tall;
    }
  });
  body.push(`<line x1="${bars.left}" y1="${bars.bottom}" x2="${bars.right}" y2="${bars.bottom}" class="axis"/>`);
  const every = Math.max(1, Math.ceil(years.length / (narrow ? 4 : 8)));
  const lastYear = years.length - 1;
  years.forEach((year, i) => {
    // The last year is labelled, and no label stands too near it.
    if ((i % every === 0 && lastYear - i >= every / 2) || i === lastYear) {
      body.push(`<text x="${(bars.left + slot * (i + 0.5)).toFixed(1)}" y="${bars.bottom + 16}" text-anchor="middle">${year[0]}</text>`);
    }
  });
  body.push(`<text x="${bars.right}" y="${bars.bottom + 32}" text-anchor="end">年</text>`);
  $('chart').innerHTML = `<svg xmlns="http://www.w3.org/2000/svg" role="img" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}" aria-label="${label}"><title>${label}</title>${body.join('')}</svg>`;
}

// ---- Progress ---------------------------------------------------------------------------------

// Where the press stands; 中止 while the listing or 概要's comparisons are worked out.
function showProgressLine() {
  const rows = state.rows.toLocaleString('ja-JP');
  const comparisons = { running: ' (概要を計算中)', stopped: ' (概要の比較は中止)' }[state.comparisons] ?? '';
  $('progress').textContent = state.outcome === 'running' ? `計算中: ${rows} 回目まで`
    : state.outcome === 'stopped' ? `中止: ${rows} 回目まで`
      : state.outcome === 'failed' ? `エラー: ${rows} 回目まで` : `完了: ${rows} 回${comparisons}`;
  $('stop').hidden = state.outcome !== 'running' && state.comparisons !== 'running';
}

function showProgress(progress) {
  state.lines = progress.lines;
  state.rows = progress.rows;
  state.outcome = progress.outcome;
  state.comparisons = progress.comparing ? 'running' : '';
  showProgressLine();
  if (progress.outcome === 'failed') showError('listing', progress.error);
  listing.setCount(Math.max(0, progress.lines - 1));
  if (progress.outcome !== 'running') {
    yearly.setCount(0);
    worker.postMessage({ type: 'yearly', view: 'yearly-count', first: 0, count: 1 });
    worker.postMessage({ type: 'summary' });
    if (!$('panel-chart').hidden) worker.postMessage({ type: 'chart' });
  }
}

// A refused press leaves no result of another plan to read or save.
function clearResults() {
  state.pressed = null;
  $('results').hidden = true;
  listing.reset();
  yearly.reset();
  writeAddress();
}

function pressed(message) {
  if (message.serial !== state.serial) return;
  if (!message.ok) {
    clearResults();
    showError(placeOf(message.box), message.message, $(message.box) ? message.box : null, true, message.unreadable);
    return;
  }
  state.pressed = state.pressing.options;
  state.pressedSerial = message.serial;
  state.pressedTexts = state.pressing.texts;
  state.pressedBudget = state.pressing.budget;
  // 金利上昇 starts at the first payment, unless a date was given (by the
  // address, or typed and still a row); worked out when shown.
  stopStress();
  if (!state.stressDateTyped || message.stressDateKept === false) {
    state.stressDateTyped = false;
    state.stressGiven = null;
    fillStress(`${state.pressedTexts['first-year'].trim()}/${state.pressedTexts['first-month'].trim()}`);
    if (state.stress) state.stress = stressOfBoxes();
  }
  if (shownView() === 'tab-rises') compareRises();
  state.selection = null;
  $('results').hidden = false;
  listing.reset();
  yearly.reset();
  $('headline').replaceChildren();
  $('summary').tBodies[0].replaceChildren();
  $('answer-notes').textContent = message.note;
  markStale();
  writeAddress();
  // The answer comes into sight, on a phone above all.
  const answer = $('answer');
  const box = answer.getBoundingClientRect();
  if (box.top < 0 || box.top > window.innerHeight - 80) answer.scrollIntoView({ block: 'start' });
}

// ---- 金利上昇 -----------------------------------------------------------------------------------

// Its schedules are worked out all at once by a worker of their own, so the
// listing's worker goes on answering; 中止 ends it.
let stressWorker = null;

function stressWorkerOf() {
  if (!stressWorker) {
    stressWorker = new EngineWorker();
    stressWorker.addEventListener('message', (event) => {
      if (event.data.type === 'stress') showStress(event.data);
    });
  }
  return stressWorker;
}

// The view's boxes from --stress's value: the date, and the rises when given.
function fillStress(value) {
  const [date, rises] = value.split(/:(.*)/s);
  const [year, month] = date.split('/');
  $('stress-year').value = year ?? '';
  $('stress-month').value = month ?? '';
  if (rises !== undefined) $('stress-rises').value = rises;
}

// What the view's boxes hold, as --stress takes it: the date, then the rises.
const stressDateOfBoxes = () => `${$('stress-year').value.trim()}/${$('stress-month').value.trim()}`;
function stressOfBoxes() {
  const rises = $('stress-rises').value.replace(/\s/g, '');
  return `${stressDateOfBoxes()}${rises ? `:${rises}` : ''}`;
}

// Ends the work under way, if any: its worker with it.
function stopStress() {
  if (!stressWorker || $('stress-stop').hidden) return;
  stressWorker.terminate();
  stressWorker = null;
  $('stress-stop').hidden = true;
  $('stress-progress').textContent = '中止しました';
}

// Works the rises out for the last press, for what the view's boxes hold.
function compareRises() {
  if (!state.pressed) return;
  stopStress();
  clearError('stress');
  // The address's value as it was given, until a box of the view is changed.
  state.stress = state.stressGiven ?? stressOfBoxes();
  state.fixed = $('fixed').value.trim();
  state.stressed = state.pressed;
  state.stressSerial = (state.stressSerial ?? 0) + 1;
  writeAddress();
  $('stress-progress').textContent = '計算中…';
  $('stress-stop').hidden = false;
  stressWorkerOf().postMessage({ type: 'stress', options: state.pressed, method: state.method === 'level' ? 2 : 1,
    stress: state.stress, fixed: state.fixed, serial: state.stressSerial });
}

// Shown, the view has the last press's rises, worked out if they are not.
function showRises() {
  if (state.pressed && state.stressed !== state.pressed) compareRises();
}

function showStress(message) {
  if (message.serial !== state.stressSerial) return;
  $('stress-stop').hidden = true;
  $('stress-progress').textContent = '';
  const table = $('stress');
  if (!message.ok) {
    table.tHead.replaceChildren();
    table.tBodies[0].replaceChildren();
    $('stress-heading').textContent = '';
    $('stress-sentence').textContent = '';
    $('stress-total').textContent = '';
    $('stress-chart').replaceChildren();
    const box = message.box === 'fixed' ? 'fixed' : /上昇幅/.test(message.message) ? 'stress-rises' : 'stress-year';
    showError('stress', message.message, box, false);
    return;
  }
  const [headings, ...rows] = message.cells;
  const head = document.createElement('tr');
  for (const text of [...headings, '比べて']) {
    const cell = document.createElement('th');
    cell.scope = 'col';
    cell.textContent = text;
    head.append(cell);
  }
  table.tHead.replaceChildren(head);
  table.tBodies[0].replaceChildren(...rows.map((cells, i) => {
    const row = document.createElement('tr');
    cells.forEach((text, column) => {
      const cell = document.createElement(column === 0 ? 'th' : 'td');
      if (column === 0) cell.scope = 'row';
      cell.textContent = text;
      // A skipped or failed rise: its message across the figures.
      if (cells.length === 2 && column === 1) {
        cell.colSpan = headings.length - 1;
        cell.className = 'message';
      }
      row.append(cell);
    });
    const words = document.createElement('td');
    words.className = 'words';
    words.textContent = message.words[i];
    row.append(words);
    return row;
  }));
  table.dataset.text = message.text;
  table.dataset.jsonl = message.jsonl;
  $('stress-heading').textContent = message.heading;
  $('stress-sentence').textContent = message.sentence;
  $('stress-total').textContent = message.total;
  drawStressChart(message.lines);
}

// Each row's payments over time, the scenario's line heavier, with its key.
function drawStressChart(lines) {
  const width = Math.max(320, Math.round($('stress-chart').clientWidth || 760));
  const points = lines.flatMap((line) => line.points);
  if (!points.length) {
    $('stress-chart').replaceChildren();
    return;
  }
  const last = Math.max(1, ...points.map((point) => point[0]));
  let top = Math.max(...points.map((point) => point[1]));
  const least = Math.min(...points.map((point) => point[1]));
  // From 0 unless the payments all lie well above it, so that the rises stand apart.
  const span = top - least;
  const step = 10 ** Math.floor(Math.log10(Math.max(span, 1)));
  const bottom = least > 0 && span < least ? Math.floor((least - span * 0.1) / step) * step : 0;
  top += (top - bottom) * 0.08 || 1;
  const ticks = axisSteps(top, 4, bottom);
  const left = axisLeft(ticks.map((value) => value.toLocaleString('ja-JP')), width < 560);
  const plot = { left, right: width - 12, top: 24, bottom: 220 };
  const x = (row) => plot.left + ((plot.right - plot.left) * (row - 1)) / Math.max(1, last - 1);
  const y = (amount) => plot.bottom - ((plot.bottom - plot.top) * (amount - bottom)) / (top - bottom);
  const body = ['<text x="4" y="14" class="caption">返済額 (円) の推移</text>'];
  for (const value of ticks) {
    body.push(`<line x1="${plot.left}" y1="${y(value).toFixed(1)}" x2="${plot.right}" y2="${y(value).toFixed(1)}" class="grid"/>`);
    body.push(`<text x="${plot.left - 4}" y="${(y(value) + 4).toFixed(1)}" text-anchor="end">${value.toLocaleString('ja-JP')}</text>`);
  }
  body.push(`<line x1="${plot.left}" y1="${plot.bottom}" x2="${plot.right}" y2="${plot.bottom}" class="axis"/>`);
  body.push(`<text x="${plot.left}" y="${plot.bottom + 16}">1 回</text>`);
  body.push(`<text x="${plot.right}" y="${plot.bottom + 16}" text-anchor="end">${last.toLocaleString('ja-JP')} 回</text>`);
  // A step where the payment changes, held until the next sample; the scenario's drawn last, on top.
  for (const line of [...lines].reverse()) {
    const path = line.points.map(([row, amount], i) => (i === 0
      ? `M${x(row).toFixed(1)},${y(amount).toFixed(1)}` : `H${x(row).toFixed(1)} V${y(amount).toFixed(1)}`)).join(' ');
    body.push(`<path class="rise rise-${Math.min(line.row, 7)}" d="${path}"><title>${line.name}</title></path>`);
  }
  // The key: a piece of each line and its name, as many a line as fit.
  const placed = placeKey(lines.map((line) => line.name), width, plot.bottom + 40, 30);
  lines.forEach((line, i) => {
    const { at, row } = placed.places[i];
    body.push(`<line x1="${at}" y1="${row - 4}" x2="${at + 22}" y2="${row - 4}" class="rise rise-${Math.min(line.row, 7)}"/>`);
    body.push(`<text x="${at + 26}" y="${row}">${line.name}</text>`);
  });
  const height = placed.lastRow + 12;
  const label = `返済額の推移: ${lines.map((line) => `${line.name} ${line.points[line.points.length - 1][1].toLocaleString('ja-JP')} 円で完済`).join('、')}`;
  $('stress-chart').innerHTML = `<svg xmlns="http://www.w3.org/2000/svg" role="img" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}" aria-label="${label}"><title>${label}</title>${body.join('')}</svg>`;
}

// ---- 比較 ---------------------------------------------------------------------------------------

function showComparison(message) {
  state.comparison = message;
  const table = $('comparison');
  const head = document.createElement('tr');
  head.append(document.createElement('td'));
  message.plans.forEach((plan, slot) => {
    const name = document.createElement('th');
    name.scope = 'col';
    name.textContent = PLAN_NAMES[slot];
    name.dataset.slot = String(slot);
    name.tabIndex = 0;
    name.setAttribute('aria-selected', String(state.selectedPlan === slot));
    if (plan) name.title = plan.options.map(([key, value]) => `${key}=${value}`).join('\n');
    head.append(name);
  });
  table.tHead.replaceChildren(head);
  // Each row as calc gives it: a figure, its difference from 案 A's and its warning, a line each; the last 状態.
  const last = message.headings.length - 1;
  const rows = message.headings.map((heading, index) => {
    const row = document.createElement('tr');
    const name = document.createElement('th');
    name.scope = 'row';
    name.textContent = heading;
    row.append(name);
    for (const plan of message.plans) {
      const cell = document.createElement('td');
      if (!plan) {
        if (index === last) cell.textContent = 'なし';
      } else {
        const [value, difference, warning] = plan.figures[index];
        cell.textContent = value;
        for (const [text, className] of [[difference, 'difference'], [warning, 'warning']]) {
          if (!text) continue;
          const line = document.createElement('span');
          line.className = className;
          line.textContent = text;
          cell.append(document.createElement('br'), line);
        }
      }
      row.append(cell);
    }
    return row;
  });
  table.tBodies[0].replaceChildren(...rows);
  if (!$('panel-chart').hidden) worker.postMessage({ type: 'chart' });
}

function selectPlan(slot) {
  state.selectedPlan = slot;
  $('plan-slot').value = String(slot);
  for (const name of $('comparison').tHead.querySelectorAll('th')) {
    name.setAttribute('aria-selected', String(Number(name.dataset.slot) === slot));
  }
}

function keepPlan() {
  const slot = Number($('plan-slot').value);
  clearError('plans');
  worker.postMessage({ type: 'keep', options: planOptions(), slot, method: (state.method ?? 'level') === 'level' ? 2 : 1 });
  // The next kept goes to the next empty place.
  const plans = state.comparison?.plans ?? [null, null, null, null];
  const next = [0, 1, 2, 3].find((place) => place !== slot && !plans[place]);
  if (next !== undefined) $('plan-slot').value = String(next);
}

function restorePlan() {
  const slot = state.selectedPlan ?? Number($('plan-slot').value);
  const plan = state.comparison?.plans[slot];
  if (!plan) {
    showError('plans', `${PLAN_NAMES[slot]} はありません`);
    return;
  }
  clearError('plans');
  fillForm(plan.options);
  formChanged();
  $('principal').focus();
}

function openPlanFile(file) {
  if (!file) return;
  clearError('plans');
  // A plan file is a few kilobytes: a large file is no plan file.
  if (file.size > 1 << 20) {
    showError('plans', `${file.name} は比較案のファイルではありません (1 MiB を超えています)`);
    return;
  }
  file.text().then((text) => worker.postMessage({ type: 'open-plans', text }));
}

// ---- Downloads --------------------------------------------------------------------------------

// A file named after the plan pressed: 返済予定表_30000000円_0.5%_420回.txt.
function downloadName(kind, suffix) {
  const texts = state.pressedTexts;
  const name = `${texts.principal}円_${texts.rate}%_${texts.payments}回`.replace(/[\\/:*?"<>|\s]/g, '');
  return `${kind === 3 ? '年別' : '返済予定表'}_${name}${suffix}`;
}

function saveDownload(message) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(message.blob);
  link.download = message.name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

worker.addEventListener('message', (event) => {
  const message = event.data;
  switch (message.type) {
    case 'read': {
      const then = reading.get(message.serial);
      reading.delete(message.serial);
      if (then) then(message);
      break;
    }
    case 'pressed':
      pressed(message);
      break;
    case 'progress':
      showProgress(message);
      break;
    case 'lines':
      if (message.view === 'listing') listing.show(message.first, message.items, message.generation);
      else if (message.view === 'yearly-count') yearly.setCount(Math.max(0, message.count - 1));
      else if (message.view === 'yearly') yearly.show(message.first, message.items, message.generation);
      break;
    case 'solved':
      showSolved(message);
      break;
    case 'summary':
      showSummary(message);
      break;
    case 'chart':
      drawChart(message.chart);
      break;
    case 'comparison':
      showComparison(message);
      break;
    case 'plans-refused':
      showError('plans', message.message);
      break;
    case 'download':
      saveDownload(message);
      break;
    default:
      break;
  }
});

// ---- Printing: page 1 the terms and 概要, then the listing with its header ----

const MOST_PRINTED_LINES = 5000;

// The terms as the form names them, for page 1.
function termsLines() {
  const value = (id) => $(id).value;
  const lines = [
    `返済方法        ${state.method === 'level' ? '元利均等返済' : '元金均等返済'}`,
    `借入金額        ${value('principal')} 円`,
    `利率            年 ${value('rate')} %`,
    `返済区分        ${interval() === 'monthly' ? '毎月' : '年２回'}`,
    `返済回数        ${value('payments')} 回`,
    `借入日          ${value('borrow-year')}/${value('borrow-month')}/${value('borrow-day')}`,
    `初回返済        ${value('first-year')}/${value('first-month')}/${value('first-day')}`,
  ];
  for (const event of state.events) lines.push(`${EVENT_KINDS.get(event.kind).name}        ${eventCells(event).join('  ')}`);
  if (value('bonus-amount')) lines.push(`ボーナス返済分  ${value('bonus-amount')} 円 (${$('bonus-month').selectedOptions[0].text})`);
  if ($('five-year-rule').checked) lines.push('5年ルール・125%ルール');
  if ($('deduction-on').checked) {
    lines.push(`住宅ローン控除  ${$('deduction-kind').selectedOptions[0].text}・${$('deduction-grade').selectedOptions[0].text}`);
  }
  for (const name of COSTS) {
    if (value(name)) lines.push(`${$(name).labels[0].textContent}  ${value(name)} (${$(`${name}-paid`).selectedOptions[0].text})`);
  }
  if (birthGiven()) lines.push(`生年月          ${value('birth-year')}/${value('birth-month')}`);
  return lines;
}

$('print').addEventListener('click', () => {
  Promise.all([askWorker({ type: 'summary' }, 'summary'),
    askWorker({ type: 'lines', view: 'print', first: 0, count: Math.min(state.lines, MOST_PRINTED_LINES) }, 'lines', 'print')])
    .then(([summary, lines]) => {
      const pages = $('print-pages');
      const title = document.createElement('h2');
      title.textContent = '返済予定表';
      const terms = document.createElement('pre');
      terms.textContent = termsLines().join('\n');
      const figures = document.createElement('pre');
      figures.textContent = summary.text;
      const table = document.createElement('table');
      table.className = 'listing';
      const head = table.createTHead();
      const body = table.createTBody();
      for (const item of lines.items) (item.header ? head : body).append(lineRow(item, Boolean(item.header)));
      pages.replaceChildren(title, terms, figures, table);
      if (state.lines > MOST_PRINTED_LINES) {
        const more = document.createElement('p');
        more.textContent = `(${MOST_PRINTED_LINES.toLocaleString('ja-JP')} 行まで: 全体は保存してください)`;
        pages.append(more);
      }
      window.print();
    });
});

// ---- Wiring -------------------------------------------------------------------------------------

$('level').addEventListener('click', () => press('level'));
$('equal').addEventListener('click', () => press('equal'));
$('stop').addEventListener('click', () => worker.postMessage({ type: 'stop' }));
document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape' && !$('stop').hidden) worker.postMessage({ type: 'stop' });
  if (event.key === 'Escape' && !$('stress-stop').hidden) stopStress();
});
for (const [kind, { name }] of EVENT_KINDS) $('event-kind').add(new Option(name, kind));
$('event-kind').addEventListener('change', showEntryKind);
$('event-add').addEventListener('click', addEvent);
// Every text box of the page holds figures; caught on the way down, the
// box is ASCII before the form reads it.
document.addEventListener('input', (event) => {
  if (event.target.matches('input:not([type])') && !event.isComposing) normaliseBox(event.target);
}, true);
document.addEventListener('compositionend', (event) => {
  if (event.target.matches('input:not([type])')) normaliseBox(event.target);
}, true);
// A refused box being corrected loses its refusal and its mark; the next press checks it again.
$('terms').addEventListener('input', (event) => {
  const error = event.target.getAttribute('aria-errormessage');
  if (error) clearError(error.replace(/-error$/, ''));
});
for (const happening of ['input', 'change']) {
  $('terms').addEventListener(happening, (event) => {
    if (!event.target.closest('#event-entry')) formChanged();
  });
}
// Enter in a box presses the button last pressed (元利均等返済 at first); in
// the event's entry it adds the entry.
$('terms').addEventListener('keydown', (event) => {
  if (event.key !== 'Enter' || event.isComposing || !event.target.matches('input:not([type=checkbox]):not([type=radio])')) return;
  event.preventDefault();
  if (event.target.closest('#event-entry')) addEvent();
  else if (!event.target.closest('#solve')) press(state.method ?? 'level');
});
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
  const kind = Number(button.dataset.download);
  button.addEventListener('click', () => worker.postMessage({ type: 'download', kind,
    name: downloadName(kind, button.dataset.suffix) }));
}
$('all-columns').addEventListener('change', () => $('listing').classList.toggle('few-columns', !$('all-columns').checked));
$('copy').addEventListener('click', () => copyLines(false));
$('copy-table').addEventListener('click', () => copyLines(true));
$('listing').addEventListener('keydown', (event) => {
  if ((event.ctrlKey || event.metaKey) && event.key === 'c') {
    event.preventDefault();
    copyLines(false);
  } else if ((event.ctrlKey || event.metaKey) && event.key === 'a') {
    event.preventDefault();
    selectLines({ anchor: 1, focus: Math.max(1, state.lines - 1) });
  } else if (['ArrowDown', 'ArrowUp', 'Home', 'End', 'PageDown', 'PageUp'].includes(event.key)) {
    // The arrows move the selected line, Shift extends the selection from where it began.
    event.preventDefault();
    const last = Math.max(1, state.lines - 1);
    const at = state.selection?.focus ?? 0;
    const page = Math.max(1, Math.floor(listing.box.clientHeight / listing.rowHeight()) - 1);
    const steps = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 1, End: last, PageDown: at + page, PageUp: at - page };
    const focus = Math.min(last, Math.max(1, steps[event.key]));
    selectLines({ anchor: event.shiftKey && state.selection ? state.selection.anchor : focus, focus });
    const row = listing.table.querySelector(`tbody tr[data-line="${focus}"]`);
    if (row && !listing.box.classList.contains('windowed')) row.scrollIntoView({ block: 'nearest' });
    else listing.box.scrollTop = ((focus - 1) / last) * (listing.box.scrollHeight - listing.box.clientHeight);
  }
});

// The selection shown, and said to a screen reader.
function selectLines(selection) {
  state.selection = selection;
  showSelection();
  const [first, last] = selectedRange();
  $('copied').textContent = `${(last - first + 1).toLocaleString('ja-JP')} 行を選択`;
}
$('stress-compare').addEventListener('click', compareRises);
$('rises-entry').addEventListener('input', (event) => {
  state.stressGiven = null;
  if (event.target.matches('#stress-year, #stress-month')) state.stressDateTyped = true;
});
$('rises-entry').addEventListener('keydown', (event) => {
  if (event.key === 'Enter' && !event.isComposing && event.target.matches('input')) {
    event.preventDefault();
    compareRises();
  }
});
$('stress-stop').addEventListener('click', stopStress);
$('event-value').addEventListener('input', showEntryKind);
$('plan-keep').addEventListener('click', keepPlan);
$('plan-restore').addEventListener('click', restorePlan);
$('plan-remove').addEventListener('click', () => {
  const slot = state.selectedPlan ?? Number($('plan-slot').value);
  worker.postMessage({ type: 'remove', slot });
});
$('plan-save').addEventListener('click', () => worker.postMessage({ type: 'plan-file', name: '比較案.txt' }));
$('plan-open').addEventListener('change', () => {
  openPlanFile($('plan-open').files[0]);
  $('plan-open').value = '';
});
$('comparison').addEventListener('click', (event) => {
  const name = event.target.closest('th[data-slot]');
  if (name) selectPlan(Number(name.dataset.slot));
});
$('comparison').addEventListener('keydown', (event) => {
  const name = event.target.closest('th[data-slot]');
  if (name && (event.key === 'Enter' || event.key === ' ')) {
    event.preventDefault();
    selectPlan(Number(name.dataset.slot));
  }
});
$('compare-drop').addEventListener('dragover', (event) => event.preventDefault());
$('compare-drop').addEventListener('drop', (event) => {
  event.preventDefault();
  openPlanFile(event.dataTransfer.files[0]);
});

// ---- Start-up: the address's plan, read by the engine ---------------------------------------

function start() {
  showEntryKind();
  for (const box of document.querySelectorAll('input[placeholder]')) {
    box.style.setProperty('--placeholder', String(textWidth(box.placeholder) / 2));
  }
  startFromToday();
  const address = addressOptions();
  for (const [key, value] of address.budget) $(key).value = value;
  // 金利上昇's date, rises and fixed rate: its tab shown once the press has worked out.
  if (address.stress) {
    state.stress = address.stress;
    state.stressGiven = address.stress;
    state.stressDateTyped = true;
    state.fixed = address.fixed ?? '';
    fillStress(address.stress);
    $('fixed').value = state.fixed;
    selectTab($('tab-rises'));
  }
  if (address.method === 'level' || address.method === 'equal') state.method = address.method;
  // A shared link's plan goes into the form once the engine has read it:
  // until then nothing typed would stay.
  $('terms').inert = address.options.length > 0;
  read(address.options, 'address', (answer) => {
    $('terms').inert = false;
    document.body.dataset.ready = 'yes';
    if (!address.options.length) {
      if (address.press === 'level' || address.press === 'equal') press(address.press);
      formChanged();
      return;
    }
    // The form shows the plan as the engine read it.
    if (!answer.ok) {
      // What reads goes into the form; the rest is refused beside its box.
      fillForm(answer.options);
      formChanged();
      showError(placeOf(answer.box), answer.message, $(answer.box) ? answer.box : null, false, answer.unreadable);
      return;
    }
    fillForm(answer.options);
    if (address.method && address.method !== 'level' && address.method !== 'equal') {
      showError('terms', `method の値 '${address.method}' が読めません。level か equal です`);
    } else if (address.press === 'level' || address.press === 'equal') {
      press(address.press);
    }
    formChanged();
  });
}

start();

// ---- Offline: served over http(s), a service worker keeps the page ----------------------------

if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
  navigator.serviceWorker.register('sw.js').then((registration) => {
    // A new page served: offered, not forced on a listing being read.
    const offer = (waiting) => {
      $('update').hidden = false;
      $('update-now').onclick = () => waiting.postMessage({ type: 'skip-waiting' });
    };
    if (registration.waiting && navigator.serviceWorker.controller) offer(registration.waiting);
    registration.addEventListener('updatefound', () => {
      const installing = registration.installing;
      installing.addEventListener('statechange', () => {
        if (installing.state === 'installed' && navigator.serviceWorker.controller) offer(installing);
      });
    });
  }, () => {});
  let reloaded = false;
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (!reloaded && !$('update').hidden) {
      reloaded = true;
      location.reload();
    }
  });
}
