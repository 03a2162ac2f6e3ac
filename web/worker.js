// The page's worker: the engine (calc in WebAssembly) works the listing out
// a few chunks at a time, answering the page's questions between them, so
// the page never waits on the arithmetic.
/* global HensaiEngine */
'use strict';

const CHUNKS_A_SLICE = 4; // 4 × 4,096 rows between two looks at the messages

let engine = null;
let running = false;
const waiting = [];

function call(name, returns, types, args) {
  return engine.ccall(name, returns, types, args);
}

function json(name, types = [], args = []) {
  return JSON.parse(call(name, 'string', types, args));
}

function step() {
  if (!running) return;
  const progress = json('hw_compute', ['number'], [CHUNKS_A_SLICE]);
  running = progress.outcome === 'running';
  postMessage({ type: 'progress', ...progress });
  if (running) setTimeout(step, 0);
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

function handle(message) {
  switch (message.type) {
    case 'press': {
      running = false;
      const pressed = json('hw_press', ['string', 'number', 'string', 'string', 'string', 'string'],
        [message.plan, message.method, ...message.budget]);
      postMessage({ type: 'pressed', serial: message.serial, ...pressed });
      if (pressed.ok) {
        running = true;
        step();
      }
      break;
    }
    case 'stop':
      call('hw_stop', null, [], []);
      running = false;
      postMessage({ type: 'progress', ...json('hw_compute', ['number'], [0]) });
      break;
    case 'lines':
      postMessage({ type: 'lines', view: message.view, first: message.first, generation: message.generation,
        items: json('hw_lines', ['number', 'number'], [message.first, message.count]) });
      break;
    case 'yearly': {
      const yearly = json('hw_yearly', ['number', 'number'], [message.first, message.count]);
      postMessage({ type: 'lines', view: message.view, first: message.first, generation: message.generation,
        count: yearly.count,
        items: yearly.lines.map((text, i) => (message.first + i === 0 ? { heading: text } : { text })) });
      break;
    }
    case 'solve':
      postMessage({ type: 'solved', serial: message.serial,
        ...json('hw_solve', ['string', 'number', 'string', 'string', 'string', 'string', 'string'],
          [message.plan, message.question, ...message.budget, '10000']) });
      break;
    case 'summary':
      postMessage({ type: 'summary', text: call('hw_summary', 'string', [], []) });
      break;
    case 'chart':
      postMessage({ type: 'chart', chart: json('hw_chart') });
      break;
    case 'download':
      download(message.kind, message.name);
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
