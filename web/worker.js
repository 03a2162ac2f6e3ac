// The page's worker: the engine (calc in WebAssembly) works the listing out
// a few chunks at a time, then 概要's comparisons and 比較's plans (and
// their break-evens) in turn, answering the page's questions between them,
// so the page never waits on the arithmetic. A second one works out
// 金利上昇's schedules, all at once: stopped, it is ended and another started.
/* global HensaiEngine */
'use strict';

const CHUNKS_A_SLICE = 4; // 4 × 4,096 rows between two looks at the messages

// While 概要's comparisons are worked out, it is sent again this often.
const SUMMARY_EVERY_MS = 250;

let engine = null;
let running = false; // the listing
let summarizing = false; // 概要's comparisons, once the listing is complete
let planning = false; // 比較's plans
let findingBreakEvens = false; // their listings complete
let plansTurn = false;
let stepping = false;
let pressSerial = 0; // the press whose listing is worked out
let summarySent = 0;
const waiting = [];

function call(name, returns, types, args) {
  return engine.ccall(name, returns, types, args);
}

function json(name, types = [], args = []) {
  return JSON.parse(call(name, 'string', types, args));
}

// A string and its length in bytes: any character of it, NUL too, reaches the engine.
const withLength = (text) => [text, engine.lengthBytesUTF8(text)];
const TEXT = ['string', 'number'];
// What can be paid: its four texts.
const BUDGET_TYPES = [...TEXT, ...TEXT, ...TEXT, ...TEXT];

// The plan as its options and values, one call each.
function giveOptions(options) {
  call('hw_options_clear', null, [], []);
  for (const [key, value] of options) call('hw_option', null, ['string', 'string', 'number'], [key, ...withLength(value)]);
}

function comparison() {
  postMessage({ type: 'comparison', ...json('hw_comparison') });
}

function summary() {
  postMessage({ type: 'summary', ...json('hw_summary') });
  summarySent = performance.now();
}

// 概要's comparisons stopped: it says where.
function stopSummarizing() {
  summarizing = false;
  summary();
}

function progress(chunks) {
  const answer = json('hw_compute', ['number'], [chunks]);
  running = answer.outcome === 'running';
  summarizing = answer.comparing;
  postMessage({ type: 'progress', ...answer });
}

function step() {
  stepping = false;
  if (running) {
    progress(CHUNKS_A_SLICE);
  } else {
    // 概要's comparisons and 比較's plans take turns.
    plansTurn = !plansTurn;
    if (summarizing && !(planning && plansTurn)) {
      summarizing = call('hw_compute_summary', 'number', ['number'], [CHUNKS_A_SLICE]) === 1;
      if (!summarizing || performance.now() - summarySent >= SUMMARY_EVERY_MS) summary();
    } else if (planning) {
      const worked = call('hw_compute_plans', 'number', ['number'], [CHUNKS_A_SLICE]);
      planning = worked !== 0;
      // The plans' figures go up once their listings are complete, the break-evens once found.
      if (!planning || (worked === 2 && !findingBreakEvens)) comparison();
      findingBreakEvens = worked === 2;
    }
  }
  schedule();
}

// The next slice after the messages waiting: a message to itself, which no
// timer's minimum delay holds back.
const ticks = new MessageChannel();
ticks.port1.onmessage = step;

function schedule() {
  if ((running || summarizing || planning) && !stepping) {
    stepping = true;
    ticks.port2.postMessage(null);
  }
}

// Pieces are gathered into blobs a few MiB at a time: the browser may keep
// a blob on disk, so a long listing's download does not fill the memory.
const PIECES_A_BLOB = 8 << 20;

function download(kind, name) {
  call('hw_download_start', 'number', ['number'], [kind]);
  const blobs = [];
  let pieces = [];
  let held = 0;
  for (;;) {
    const at = call('hw_download_next', 'number', [], []);
    const length = call('hw_download_length', 'number', [], []);
    if (length === 0) break;
    pieces.push(engine.HEAPU8.slice(at, at + length));
    held += length;
    if (held >= PIECES_A_BLOB) {
      blobs.push(new Blob(pieces));
      pieces = [];
      held = 0;
    }
  }
  blobs.push(new Blob(pieces));
  postMessage({ type: 'download', name, blob: new Blob(blobs, { type: 'application/octet-stream' }) });
}

function startPlans() {
  planning = true;
  findingBreakEvens = false;
  comparison();
  schedule();
}

function handle(message) {
  switch (message.type) {
    case 'read':
      giveOptions(message.options);
      postMessage({ type: 'read', purpose: message.purpose, serial: message.serial, ...json('hw_read') });
      break;
    case 'try':
      giveOptions(message.options);
      postMessage({ type: 'read', serial: message.serial, ...json('hw_try', ['number'], [message.method]) });
      break;
    case 'press': {
      running = false;
      summarizing = false;
      pressSerial = message.serial;
      giveOptions(message.options);
      const pressed = json('hw_press', ['number', ...BUDGET_TYPES],
        [message.method, ...message.budget.flatMap(withLength)]);
      // A date typed in 金利上昇 is kept while a row of this press carries it.
      if (pressed.ok && message.stressDate) {
        pressed.stressDateKept = call('hw_stress_date_kept', 'number', TEXT, withLength(message.stressDate)) === 1;
      }
      postMessage({ type: 'pressed', serial: message.serial, ...pressed });
      if (pressed.ok) {
        running = true;
        schedule();
      }
      break;
    }
    case 'stop':
      call('hw_stop', null, [], []);
      if (running || !summarizing) progress(0);
      else stopSummarizing();
      break;
    case 'stale':
      // Only the press whose plan has changed.
      if (message.serial === pressSerial) {
        call('hw_stop_comparisons', null, [], []);
        if (summarizing) stopSummarizing();
      }
      break;
    case 'lines':
      postMessage({ type: 'lines', view: message.view, first: message.first, generation: message.generation,
        items: json('hw_lines', ['number', 'number'], [message.first, message.count]) });
      break;
    case 'records':
      postMessage({ type: 'records', text: call('hw_records', 'string', ['number', 'number'], [message.first, message.last]) });
      break;
    case 'yearly': {
      const yearly = json('hw_yearly', ['number', 'number'], [message.first, message.count]);
      postMessage({ type: 'lines', view: message.view, first: message.first, generation: message.generation,
        count: yearly.count,
        items: yearly.lines.map((line, i) => (message.first + i === 0 ? { heading: line.cells } : line)) });
      break;
    }
    case 'solve':
      giveOptions(message.options);
      postMessage({ type: 'solved', serial: message.serial,
        ...json('hw_solve', ['number', ...BUDGET_TYPES, 'string'],
          [message.question, ...message.budget.flatMap(withLength), '10000']) });
      break;
    case 'summary':
      summary();
      break;
    case 'chart':
      postMessage({ type: 'chart', chart: json('hw_chart') });
      break;
    case 'download':
      download(message.kind, message.name);
      break;
    case 'keep': {
      giveOptions(message.options);
      const kept = json('hw_keep', ['number', 'number'], [message.slot, message.method]);
      if (!kept.ok) postMessage({ type: 'plans-refused', ...kept });
      startPlans();
      break;
    }
    case 'remove':
      call('hw_remove', null, ['number'], [message.slot]);
      comparison();
      break;
    case 'open-plans': {
      const opened = json('hw_open_plans', ['string', 'number'], withLength(message.text));
      if (!opened.ok) postMessage({ type: 'plans-refused', ...opened });
      startPlans();
      break;
    }
    case 'comparison':
      comparison();
      break;
    case 'stress':
      giveOptions(message.options);
      postMessage({ type: 'stress', serial: message.serial,
        ...json('hw_stress', ['number', ...TEXT, ...TEXT],
          [message.method, ...withLength(message.stress), ...withLength(message.fixed)]) });
      break;
    case 'plan-file':
      postMessage({ type: 'download', name: message.name,
        blob: new Blob([call('hw_plan_file', 'string', [], [])], { type: 'text/plain;charset=utf-8' }) });
      break;
    default:
      break;
  }
}

onmessage = (event) => {
  if (engine) handle(event.data);
  else waiting.push(event.data);
};

HensaiEngine().then((module) => {
  engine = module;
  postMessage({ type: 'ready' });
  while (waiting.length) handle(waiting.shift());
});
