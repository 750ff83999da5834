// SPDX-License-Identifier: Apache-2.0
// The explorer page: sends the operating point (and edits) to the server, which reruns the engine and
// answers with the charts, drawn by the report's renderers. One request is in flight at a time; moves of a
// control made meanwhile are sent together once it returns.
'use strict';

const $ = (id) => document.getElementById(id);
let steps = [];
let controlInputs = [];  // every control as the server describes it (key, label, group, range, input)
let touched = new Set();  // controls moved since the step was chosen
let queue = Promise.resolve();
let runQueued = false;
let runs = 0;
let inFlight = 0;  // requests asked for and not yet answered

function el(tag, attributes, text) {
  const e = document.createElement(tag);
  Object.entries(attributes || {}).forEach(([k, v]) => e.setAttribute(k, v));
  if (text !== undefined) e.textContent = text;
  return e;
}

// The inputs of every control, as the server describes them; a set of bits (the effects) is a check box per
// bit, in a fieldset of its own.
function buildControls() {
  for (const c of controlInputs) {
    if (c.bits) {
      c.bits.forEach((name, bit) => {
        const label = el('label', {});
        label.append(el('input', { type: 'checkbox', 'data-effect': bit }), ' ' + name);
        $(c.group).append(label);
      });
      continue;
    }
    const label = el('label', {}, c.label + ' ');
    if (c.options) {
      const select = el('select', { 'data-key': c.key });
      c.options.forEach((name, value) => select.append(el('option', { value }, name)));
      label.append(select);
    } else {
      if (c.slider) {
        label.append(el('input', { type: 'range', min: c.slider.min, max: c.slider.max, step: c.step,
          'data-key': c.key, 'aria-label': c.label }));
      }
      const number = { type: 'number', 'data-key': c.key, 'aria-label': c.label };
      Object.assign(number, c.slider ? { step: 'any' } : { min: c.min, max: c.max, step: c.step });
      label.append(el('input', number));
    }
    $(c.group + '-controls').append(label);
  }
  // A range and its number box show one value.
  $('controls').addEventListener('input', (event) => {
    if (event.target.id === 'step') return;  // a new step is loaded on its change
    const key = event.target.dataset.key;
    if (key) {
      document.querySelectorAll(`[data-key="${key}"]`).forEach((c) => { if (c !== event.target) c.value = event.target.value; });
      touched.add(key);
    }
    if (event.target.reportValidity()) schedule('run');
  });
  $('step').addEventListener('change', () => { loadStep(Number($('step').value)); schedule('run'); });
}

function loadStep(index) {
  touched = new Set();
  const controls = steps[index].controls;
  document.querySelectorAll('[data-key]').forEach((c) => {
    const v = controls[c.dataset.key];
    c.value = v === null ? controlInputs.find((s) => s.key === c.dataset.key).shown : v;
  });
  document.querySelectorAll('[data-effect]').forEach((c) => {
    c.checked = (controls.effects >> Number(c.dataset.effect)) & 1;
  });
}

// The controls to send: those the step has, and those moved.
function operatingPoint() {
  const op = { step: Number($('step').value) };
  const controls = steps[op.step].controls;
  document.querySelectorAll('select[data-key], input[type=number][data-key]').forEach((c) => {
    const key = c.dataset.key;
    if (controls[key] !== null || touched.has(key)) op[key] = Number(c.value);
  });
  op.effects = 0;
  document.querySelectorAll('[data-effect]').forEach((c) => { if (c.checked) op.effects |= 1 << Number(c.dataset.effect); });
  return op;
}

function selectedParam() {
  const v = $('param').value;
  if (!v) return null;
  const [block, param] = v.split(':').map(Number);
  return { block, param };
}

async function post(action, body) {
  const response = await fetch('/api/' + action, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
  });
  const reply = await response.json();
  if (!response.ok) {
    const error = new Error(reply.error || response.statusText);
    error.reply = reply;
    throw error;
  }
  return reply;
}

function setStatus(text, error) {
  $('status').textContent = text;
  $('status').classList.toggle('error', !!error);
}

// Runs `action` ("run", "edit", "undo") after the requests before it; runs asked for meanwhile become one.
// `input`: the table cell an edit came from, marked when the edit is refused.
function schedule(action, extra, input) {
  if (action === 'run') {
    if (runQueued) return queue;
    runQueued = true;
  }
  inFlight += 1;
  document.body.dataset.busy = 'true';
  queue = queue.then(async () => {
    if (action === 'run') runQueued = false;
    const body = Object.assign({ op: operatingPoint(), param: selectedParam() }, extra);
    const start = performance.now();
    try {
      const reply = await post(action, body);
      const answered = performance.now();
      show(reply);
      await nextFrame();
      drawn(reply, answered - start, performance.now() - start);
    } catch (error) {
      setStatus(error.message, true);
      if (input) input.classList.add('failed');
    }
    inFlight -= 1;
    document.body.dataset.busy = String(inFlight > 0);
  });
  return queue;
}

// Resolves once the page has laid out and painted what it was given.
const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

// Puts `html` into `container`, replacing only the charts that differ: the page lays out again only what
// the change moved.
function update(container, html) {
  const next = document.createElement('template');
  next.innerHTML = html;
  const merge = (old, fresh) => {
    const a = Array.from(old.children);
    const b = Array.from(fresh.children);
    if (a.length !== b.length) {
      old.replaceChildren(...b);
      return;
    }
    b.forEach((n, i) => {
      if (n.isEqualNode(a[i])) return;
      if (n.classList.contains('charts') && a[i].classList.contains('charts')) merge(a[i], n);
      else a[i].replaceWith(n);
    });
  };
  merge(container, next.content);
}

function show(reply) {
  $('gages').textContent = reply.gages || '(no tuned gages)';
  update($('records'), reply.records);
  showOrigins(reply.origins);
  showChanges(reply);
  showParameters(reply);
  showSinceOpened(reply.since_opened);
  showTuning(reply.tuning);
  setStatus(reply.tuning.undone ? 'edit taken back' : '');
}

// The redraw is complete: its time (request, engine, charts, transfer and drawing) is shown and kept on
// <body> with the number of redraws and the operating point drawn, for the browser test.
function drawn(reply, answeredMs, ms) {
  $('redraw').textContent = `${ms.toFixed(1)} ms: answered in ${answeredMs.toFixed(1)} ms (engine ` +
    `${reply.timing.engine_ms.toFixed(1)} ms, charts ${reply.timing.render_ms.toFixed(1)} ms), drawn in ` +
    `${(ms - answeredMs).toFixed(1)} ms`;
  runs += 1;
  Object.assign(document.body.dataset, { runs: String(runs), roundTrip: ms.toFixed(2), answeredMs: answeredMs.toFixed(2),
    serverMs: reply.timing.total_ms.toFixed(2), op: JSON.stringify(reply.op) });
}

// Where each field the engine's account names came from: per record its note (null, on its defaults) and a
// button per field. A field clicked shows what the account says of it; a field read from a parameter of the
// tuning opens that parameter in the picker.
let origins = [];
let originPicked = null;  // {record, field}
function showOrigins(list) {
  origins = list;
  const box = $('origins');
  box.innerHTML = '';
  for (const k of list) {
    const line = el('div', { class: 'kernel', 'data-record': k.record });
    line.append(el('b', {}, k.record + (k.published ? '' : ' (null)') + ': '));
    if (k.note) line.append(el('span', { class: 'note' }, k.note + ' '));
    const seen = new Set();
    for (const f of k.fields) {
      if (seen.has(f.field)) continue;
      seen.add(f.field);
      const kinds = k.fields.filter((g) => g.field === f.field).map((g) => g.kind);
      const kind = kinds.includes('change') ? 'change' : kinds.includes('tuned') ? 'tuned' : 'default';
      const button = el('button', { type: 'button', class: kind, 'data-field': f.field }, f.field);
      button.addEventListener('click', () => pickOrigin(k.record, f.field));
      line.append(button);
    }
    box.append(line);
  }
  if (originPicked) showOrigin(originPicked.record, originPicked.field);
}

function showOrigin(record, field) {
  const box = $('origin');
  box.innerHTML = '';
  document.querySelectorAll('#origins button.selected').forEach((b) => b.classList.remove('selected'));
  const k = origins.find((o) => o.record === record);
  if (!k) return null;
  const button = document.querySelector(`#origins .kernel[data-record="${record}"] button[data-field="${field}"]`);
  if (button) button.classList.add('selected');
  box.append(el('b', {}, `${record}.${field}`));
  const entries = k.fields.filter((f) => f.field === field);
  for (const f of entries) box.append(el('div', { 'data-kind': f.kind }, f.text));
  return entries.find((f) => f.kind === 'tuned') || null;
}

function pickOrigin(record, field) {
  originPicked = { record, field };
  const read = showOrigin(record, field);
  if (!read) return;
  const value = `${read.block}:${read.param}`;
  if (Array.from($('param').options, (o) => o.value).includes(value) && $('param').value !== value) {
    $('param').value = value;
    schedule('run');
  }
}

function showChanges(reply) {
  const box = $('changes');
  box.innerHTML = '';
  if (reply.first_run) { box.textContent = 'First run: move a control or edit a node to see what changes.'; return; }
  if (!reply.changes.length) { box.textContent = 'No field changed since the last run.'; return; }
  for (const c of reply.changes) {
    const line = el('div');
    line.append(el('b', {}, c.slot + ': '), c.fields.join('; '));
    box.append(line);
  }
}

// The tuning diff from the tuning as opened to the tuning now, as the server computed it: each change of the
// tuning (a changed parameter the picker lists can be shown), the record fields it moves at the operating
// point, and the selected parameter drawn as opened against as edited.
function showSinceOpened(since) {
  const box = $('since-opened');
  box.innerHTML = '';
  if (since.error) { box.textContent = 'Cannot compare with the tuning as opened: ' + since.error; return; }
  if (!since.tuning.length) { box.textContent = 'No change since the tuning was opened.'; return; }
  box.append(el('b', {}, `The tuning: ${since.tuning.length} change(s) since opened`));
  const list = el('ul');
  const listed = Array.from($('param').options, (o) => o.value);
  for (const c of since.tuning) {
    const item = el('li', { 'data-what': c.what }, c.text + (c.reach && c.reach !== 'kernel' ? ` (reaches no kernel: ${c.reach})` : ''));
    const value = `${c.block}:${c.param}`;
    if (c.what === 'parameter' && listed.includes(value) && $('param').value !== value) {
      const show = el('button', { type: 'button' }, 'show');
      show.addEventListener('click', () => { $('param').value = value; schedule('run'); });
      item.append(show);
    }
    list.append(item);
  }
  box.append(list);
  const moves = since.records.fields;
  box.append(el('b', {}, moves.length ? `At the operating point: ${moves.length} record field(s) moved`
    : 'At the operating point: no record field moved'));
  if (moves.length) {
    const lines = el('div', { class: 'moves' });
    for (const m of moves) {
      const name = (m.pipe ? `pipe ${m.pipe} ` : '') + m.slot + (m.field ? '.' + m.field : '');
      lines.append(el('div', { class: 'move' }, m.field ? `${name}[${m.element}]: ${m.old} -> ${m.new}`
        : `${name}: ${m.new ? 'present only as edited' : 'present only as opened'}`));
    }
    box.append(lines);
  }
  if (since.figure) {
    const figure = el('div');
    figure.innerHTML = since.figure;
    box.append(figure);
  }
}

function showParameters(reply) {
  const select = $('param');
  const keep = select.value;
  const options = reply.parameters.map((p) => `${p.block}:${p.param}`);
  if (options.join() !== Array.from(select.options, (o) => o.value).join()) {
    select.innerHTML = '';
    reply.parameters.forEach((p, i) => select.append(el('option', { value: options[i] }, p.label)));
    if (options.includes(keep)) select.value = keep;
    if (select.value !== keep) { schedule('run'); return; }
  }
  const p = reply.parameter;
  $('param-figure').innerHTML = p ? p.figure : '';
  // The operating point is the one point drawn: ringed, as the report rings the selected step's.
  document.querySelectorAll('#param-figure [data-op-step]').forEach((m) => m.classList.add('current'));
  showTable(p && p.table);
}

// The number an edited cell holds; null when it was emptied, which is no value: the cell is put back to what it
// held, and the status says so.
function cellNumber(input, was) {
  if (input.value.trim() !== '') return Number(input.value);
  input.value = was;
  input.classList.add('failed');
  setStatus(`an emptied cell is not a value: it is back at ${was}`, true);
  return null;
}

function showTable(table) {
  const wrap = $('param-table');
  wrap.innerHTML = '';
  if (!table) return;
  const edit = (set, input) => schedule('edit', { set }, input);
  // An edit of a cell to a number; an emptied cell is refused here.
  const onEdit = (input, was, set) => input.addEventListener('change', () => {
    const value = cellNumber(input, was);
    if (value !== null) edit(Object.assign({ value }, set), input);
  });
  // The nodes of each gage.
  for (const axis of table.axes) {
    const line = el('div', { class: 'gage-nodes' }, `${axis.type} nodes (gage ${axis.gage}, ${axis.interpolation}): `);
    axis.nodes.forEach((v, n) => {
      const input = el('input', { class: 'node', value: v, 'data-gage': axis.gage, 'data-node': n });
      onEdit(input, v, { gage: axis.gage, node: n });
      line.append(input, ' ');
    });
    wrap.append(line);
  }
  // The values at each node, a node's elements across.
  const grid = el('table');
  const head = el('tr');
  table.axes.forEach((a) => head.append(el('th', {}, a.type)));
  for (let e = 0; e < table.elements; e++) head.append(el('th', {}, table.elements > 1 ? `[${e}]` : 'value'));
  grid.append(head);
  for (const row of table.rows) {
    const tr = el('tr');
    row.node.forEach((n, k) => tr.append(el('td', {}, String(table.axes[k].nodes[n]))));
    row.values.forEach((v, e) => {
      const td = el('td');
      const input = el('input', { value: v, 'data-index': row.index + e });
      onEdit(input, v, { index: row.index + e });
      td.append(input);
      tr.append(td);
    });
    grid.append(tr);
  }
  const op = el('tr');
  op.append(el('td', { colspan: table.axes.length }, 'at the operating point'));
  table.at_operating_point.forEach((v) => op.append(el('td', { class: 'at-op' }, String(v))));
  grid.append(op);
  wrap.append(grid);
}

function showTuning(tuning) {
  $('tuning-file').classList.toggle('modified', tuning.modified);
  $('undo').disabled = tuning.undo === 0;
  const w = $('warnings');
  const fresh = tuning.warnings.filter((x) => x.new);
  w.classList.toggle('bad', fresh.length > 0);
  if (fresh.length) w.textContent = 'Tuning checker: ' + fresh.map((x) => x.text).join('; ');
  else if (tuning.warnings.length) w.textContent = `Tuning checker: ${tuning.warnings.length} warning(s), as opened`;
  else w.textContent = 'Tuning checker: the kernels can use every tuned parameter';
}

async function save(overwrite) {
  try {
    const reply = await post('save', { overwrite });
    setStatus(reply.saved ? 'saved ' + reply.path : reply.why);
    if (reply.saved) $('tuning-file').classList.remove('modified');
  } catch (error) {
    if (error.reply && error.reply.changed_on_disk && confirm(error.message + '. Overwrite it?')) return save(true);
    setStatus(error.message, true);
  }
}

async function start() {
  const state = await (await fetch('/api/state')).json();
  controlInputs = state.controls;
  buildControls();
  steps = state.steps;
  $('tuning-file').textContent = state.tuning;
  $('summary').textContent = `Scene ${state.scene}, tuning ${state.tuning} (${state.format}), ${state.library} ` +
    'library. Every change reruns the engine on the operating point, as the one frame of a fresh engine.';
  steps.forEach((s) => $('step').append(el('option', { value: s.index }, s.label)));
  loadStep(0);
  $('param').addEventListener('change', () => schedule('run'));
  $('undo').addEventListener('click', () => schedule('undo'));
  $('save').addEventListener('click', () => queue.then(() => save(false)));
  // (the first run fills the list of parameters, selects the first and runs again to draw it)
  await schedule('run');
}

start().catch((error) => setStatus(error.message, true));
