// SPDX-License-Identifier: Apache-2.0
// The explorer in Debian's Chromium, headless, driven as a person would use it: move the gain control, pick a
// parameter and edit a node, save. What the page draws is checked against the tool's other commands: every
// record chart against `velmozel run` of the same frame, the tuned value against `velmozel tuning eval`, and
// the saved file against `velmozel tuning build` of the edited description. The server must refuse requests
// from elsewhere, and the page must log no error. Logs the time of a redraw at 1920x1080.
//
// usage: node explore_test.mjs VELMOZEL SOURCE_DIR WORK_DIR [SCREENSHOT_DIR]
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { chromium } from 'playwright-core';

const [velmozel, sourceDir, work, screenshots] = process.argv.slice(2);
const file = (name) => path.join(work, name);
const tool = (...args) => execFileSync(velmozel, args, { encoding: 'utf8', maxBuffer: 1 << 28 });
const failures = [];
function check(what, fn) {
  try {
    fn();
    console.log(`ok: ${what}`);
  } catch (error) {
    failures.push(what);
    console.error(`FAIL: ${what}\n${error.message}`);
  }
}

// ---- the inputs, and the tool's own answers for them ----------------------------------------------------
const description = JSON.parse(fs.readFileSync(path.join(sourceDir, 'examples/tuning.json'), 'utf8'));
const scene = JSON.parse(fs.readFileSync(path.join(sourceDir, 'examples/scene.json'), 'utf8'));
tool('tuning', 'build', path.join(sourceDir, 'examples/tuning.json'), '-o', file('tuning.bin'));
fs.writeFileSync(file('scene.json'), JSON.stringify(scene));

// The records `velmozel run` gives for the first frame of the scene at analog gain `gain`, with `tuning`.
function runRecords(gain, tuning) {
  const frame = structuredClone(scene.frames[0]);
  frame.exposure.analog_gain = gain;
  fs.writeFileSync(file('one-frame.json'), JSON.stringify({ engine: scene.engine, frames: [frame] }));
  const run = JSON.parse(tool('run', '--scene', file('one-frame.json'), '--tuning', tuning, '--format', 'json',
    '--full'));
  const step = run.steps.find((s) => s.kind === 'frame');
  return step.pipes[0];
}

// The engine's account of the first frame of the scene at analog gain `gain`, as `velmozel run --explain`
// prints it.
function runAccount(gain, tuning) {
  const frame = structuredClone(scene.frames[0]);
  frame.exposure.analog_gain = gain;
  fs.writeFileSync(file('one-frame.json'), JSON.stringify({ engine: scene.engine, frames: [frame] }));
  const run = JSON.parse(tool('run', '--scene', file('one-frame.json'), '--tuning', tuning, '--explain'));
  return run.steps.find((s) => s.kind === 'frame').account[0];
}

// The value `velmozel tuning eval` gives for a parameter at the first frame's inputs with analog gain `gain`.
function evalParam(tuning, kernel, param, gain) {
  const f = scene.frames[0];
  const out = tool('tuning', 'eval', tuning, '--kernel', kernel, '--param', String(param), '--stored', '--gain', String(gain),
    '--digital-gain', String(f.exposure.digital_gain), '--cct', String(f.awb_results.color_temperature),
    '--exposure-time', String(f.exposure.exposure_time));
  return out.trim().split('\n').pop().split(' ').map(Number);
}

// Every record field the page's charts draw equals the record `velmozel run` printed.
function compareCharts(charts, records) {
  let fields = 0;
  for (const chart of charts) {
    if (!chart.slot) continue;
    for (const [name, value] of Object.entries(chart.fields)) {
      const want = records[chart.slot][name];
      const drawn = Array.isArray(value) ? want.slice(0, value.length) : want;  // a table's leading part
      assert.deepEqual(value, drawn, `${chart.slot}.${name}`);
      fields += 1;
    }
  }
  assert.ok(fields >= 20, `only ${fields} fields compared`);
  return fields;
}

// ---- the server ---------------------------------------------------------------------------------------
const server = spawn(velmozel, ['explore', '--tuning', file('tuning.bin'), '--scene', file('scene.json')],
  { stdio: ['ignore', 'pipe', 'inherit'] });
const address = await new Promise((resolve, reject) => {
  let text = '';
  server.stdout.on('data', (chunk) => {
    text += chunk;
    const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(text);
    if (m) resolve(m[0]);
  });
  server.on('exit', (code) => reject(new Error(`velmozel explore exited with ${code}`)));
  setTimeout(() => reject(new Error('velmozel explore printed no address')), 20000);
});
const port = Number(new URL(address).port);
process.on('exit', () => server.kill('SIGTERM'));  // (when the test stops early)
console.log(`velmozel explore serves ${address}`);

// A raw request to the server, with the headers given.
function request(method, urlPath, headers, body) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method, path: urlPath, headers }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode));
    });
    req.on('error', reject);
    req.end(body);
  });
}
const json = { 'Content-Type': 'application/json' };
const own = `127.0.0.1:${port}`;
const refusals = [
  ['a page elsewhere (DNS rebinding)', 'GET', '/', { Host: `evil.example:${port}` }, undefined, 403],
  ['a script on another site', 'POST', '/api/save', { ...json, Host: own, Origin: 'http://evil.example' }, '{}', 403],
  ['a form on another site', 'POST', '/api/save', { 'Content-Type': 'text/plain', Host: own }, '{}', 415],
  ['a body past the bound', 'POST', '/api/run', { ...json, Host: own }, 'x'.repeat(70000), 413],
  ['a file path', 'GET', '/../../etc/passwd', { Host: own }, undefined, 404],
  ['its own page', 'GET', '/', { Host: own }, undefined, 200],
];
const statuses = await Promise.all(refusals.map(([, m, p, h, b]) => request(m, p, h, b)));
refusals.forEach(([what, , , , , status], i) =>
  check(`${what} gets ${status}`, () => assert.equal(statuses[i], status)));

// ---- the page -----------------------------------------------------------------------------------------
// Debian's chromium, headless, with a fresh profile; nothing downloads a browser.
const browser = await chromium.launchPersistentContext(fs.mkdtempSync(file('chromium-')), {
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
  viewport: { width: 1400, height: 1300 },
});
const page = await browser.newPage();
const errors = [];
page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
page.on('pageerror', (e) => errors.push(String(e)));
page.on('dialog', (d) => d.dismiss());

const runs = () => page.evaluate(() => Number(document.body.dataset.runs || 0));
// Waits until the page has drawn the reply to everything asked of it so far.
async function settled(after) {
  await page.waitForFunction((n) => Number(document.body.dataset.runs || 0) > n, after);
  await page.waitForTimeout(300);
  await page.waitForFunction(() => document.body.dataset.busy !== 'true');
}
const charts = (selector) => page.$$eval(`${selector} script.chart-data`, (s) => s.map((e) => JSON.parse(e.textContent)));
const drawnOp = () => page.evaluate(() => JSON.parse(document.body.dataset.op));

await page.goto(address);
await page.waitForFunction(() => Number(document.body.dataset.runs || 0) >= 2 &&
  document.querySelector('#param-figure figure'));

// The check boxes of a set of bits (the effects) and the options of a list (the frame use) are the ones the
// server describes, in its order: the page keeps no list of its own.
const served = (await page.evaluate(async () => (await fetch('/api/state')).json())).controls;
const effects = served.find((c) => c.key === 'effects');
const shownEffects = await page.$$eval('#effects label', (ls) => ls.map((l) => ({
  name: l.textContent.trim(), bit: Number(l.querySelector('input[type=checkbox]').dataset.effect) })));
check('the page shows the effect bits the server sends', () => {
  assert.ok(effects.bits.length > 0);
  assert.deepEqual(shownEffects, effects.bits.map((name, bit) => ({ name, bit })));
});
const frameUse = served.find((c) => c.key === 'frame_use');
const shownUses = await page.$$eval('select[data-key=frame_use] option', (os) => os.map((o) => o.textContent));
check('the page offers the frame uses the server sends', () => {
  assert.ok(frameUse.options.length > 0);
  assert.deepEqual(shownUses, frameUse.options);
});

// Move the gain control with the mouse, as far as about 12.
let before = await runs();
const slider = page.locator('input[type=range][data-key=analog_gain]');
const box = await slider.boundingBox();
await page.mouse.move(box.x + 4, box.y + box.height / 2);
await page.mouse.down();
await page.mouse.move(box.x + 4 + (box.width - 8) * (11 / 63), box.y + box.height / 2, { steps: 12 });
await page.mouse.up();
await settled(before);
const gain = Number(await page.inputValue('input[type=number][data-key=analog_gain]'));
check(`the gain control moved (to ${gain})`, () => assert.ok(gain > 8 && gain < 16));
const op = await drawnOp();
check('the drawn operating point has that gain', () => assert.ok(Math.abs(op.analog_gain - gain) < 1e-4));
const records = runRecords(gain, file('tuning.bin'));
const recordCharts = await charts('#records');
check(`every record chart equals velmozel run at gain ${gain}`, () => compareCharts(recordCharts, records));
const changes = await page.textContent('#changes');
check('the list of changes names the Bayer noise reduction', () => assert.match(changes, /bnr:/));

// A record field clicked shows where it came from, as the engine's account of the frame says, and opens the
// parameter it was read from; a null record says why.
const account = runAccount(gain, file('tuning.bin'));
const blend = account.kernels.find((k) => k.record === 'bnr').reads.find((r) => r.field === 'blend_w0');
before = await runs();
await page.click('#origins .kernel[data-record="bnr"] button[data-field="blend_w0"]');
await settled(before);
const origin = await page.textContent('#origin');
check('a field clicked shows its parameter, nodes and value as velmozel run --explain', () => {
  assert.equal(blend.outcome, 'tuned');
  assert.match(origin, new RegExp(`bnr parameter ${blend.param} of tuning record ${blend.tuning_record}, section 0: ` +
    `total_gain ${blend.gages[0].value} `));
  assert.ok(origin.endsWith(`-> ${blend.written[0]}`), origin);
  assert.equal(blend.written[0], records.bnr.blend_w0);
});
const opened = await page.inputValue('#param');
check('and opens that parameter', () => assert.equal(opened, `${blend.block}:${blend.param}`));
const awbFr = await page.textContent('#origins .kernel[data-record="awb_fr"]');
check('a null record says why', () => assert.match(awbFr, /null: the kernel hands its record over at Reset only/));

// Pick chnr parameter 9 (a filter tap over total gain x colour temperature) and check its value.
before = await runs();
await page.selectOption('#param', '27:9');
await settled(before);
let [tuned] = await charts('#param-figure');
check('the tuned value equals velmozel tuning eval', () =>
  assert.deepEqual(tuned.operating_points[0].value, evalParam(file('tuning.bin'), 'chnr', 9, gain)));

// Edit its node at total gain 16 and 5000 K (the eighth: outer node 2, inner node 1) from 8 to 20.
before = await runs();
await page.fill('#param-table input[data-index="7"]', '20');
await page.press('#param-table input[data-index="7"]', 'Enter');
await settled(before);
const chnr = description.records.find((r) => r.kind === 'cpf').sections[0].records.find((r) => r.kernel === 'chnr');
const tap = chnr.params.find((p) => p.id === 9);
assert.equal(tap.data[2][1], 8);
tap.data[2][1] = 20;
fs.writeFileSync(file('edited.json'), JSON.stringify(description));
tool('tuning', 'build', file('edited.json'), '-o', file('edited.bin'));
[tuned] = await charts('#param-figure');
check('after the edit the tuned value equals velmozel tuning eval of the edited tuning', () =>
  assert.deepEqual(tuned.operating_points[0].value, evalParam(file('edited.bin'), 'chnr', 9, gain)));
check('the edit moved the tuned value', () =>
  assert.notDeepEqual(tuned.operating_points[0].value, evalParam(file('tuning.bin'), 'chnr', 9, gain)));
const edited = await charts('#records');
check('after the edit every record chart equals velmozel run with the edited tuning', () =>
  compareCharts(edited, runRecords(gain, file('edited.bin'))));
const changesAfterEdit = await page.textContent('#changes');
check('the list of changes names the edited tap', () => assert.match(changesAfterEdit, /chnr\.fir_tap1/));
const sinceEdit = await page.textContent('#since-opened');
check('the panel of changes since opened names the edited parameter and the field it moved', () => {
  assert.match(sinceEdit, /chnr parameter 9 \(chnr\.fir_tap1\) changed/);
  assert.match(sinceEdit, /chnr\.fir_tap1\[\d+\]: \d+ -> \d+/);
});
const sinceFigure = await charts('#since-opened');
check('the panel draws the edited parameter as opened against as edited', () => {
  assert.equal(sinceFigure.length, 1);
  assert.equal(sinceFigure[0].chart, 'tuning-change');
  assert.ok(sinceFigure[0].samples.difference.flat().some((d) => d > 0));
});
const marked = await page.getAttribute('#tuning-file', 'class');
check('the tuning is marked as edited', () => assert.match(marked, /modified/));

if (screenshots) {
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: path.join(screenshots, 'explore.png') });
  // The records: lens shading and total colour correction at the operating point.
  await page.evaluate(() => document.querySelector('#records h3:nth-of-type(3)').scrollIntoView());
  await page.screenshot({ path: path.join(screenshots, 'explore-records.png') });
  await page.evaluate(() => window.scrollTo(0, 0));
}

// Save: the container holds what `tuning build` makes of the edited description.
await page.click('#save');
await page.waitForFunction(() => /saved/.test(document.getElementById('status').textContent));
check('the saved container equals velmozel tuning build of the edited description', () =>
  assert.ok(fs.readFileSync(file('tuning.bin')).equals(fs.readFileSync(file('edited.bin')))));

// Undo takes the edit back.
before = await runs();
await page.click('#undo');
await settled(before);
const undone = await page.inputValue('#param-table input[data-index="7"]');
check('undo puts the node value back', () => assert.equal(undone, '8'));
const sinceUndo = await page.textContent('#since-opened');
check('after the undo the panel shows no change since opened', () =>
  assert.equal(sinceUndo.trim(), 'No change since the tuning was opened.'));

// An emptied cell is refused with a message and put back; the value a cell holds is no edit.
await page.fill('#param-table input[data-index="7"]', '');
await page.press('#param-table input[data-index="7"]', 'Enter');
const refused = await page.textContent('#status');
check('an emptied cell is refused with a message', () => assert.match(refused, /emptied cell is not a value/));
const putBack = await page.inputValue('#param-table input[data-index="7"]');
check('an emptied cell is put back', () => assert.equal(putBack, '8'));
// (Written otherwise, so that the cell changes: the same number.)
before = await runs();
await page.fill('#param-table input[data-index="7"]', '8.0');
await page.press('#param-table input[data-index="7"]', 'Enter');
await settled(before);
const nothingToUndo = await page.isDisabled('#undo');
check('setting the value a cell holds adds nothing to undo', () => assert.ok(nothingToUndo));

// The time of a redraw at 1920x1080: engine, charts and transfer, as the page sees it.
const times = [];
const answered = [];
const server_ms = [];
for (const g of [2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13]) {
  before = await runs();
  await page.fill('input[type=number][data-key=analog_gain]', String(g));
  await settled(before);
  times.push(Number(await page.evaluate(() => document.body.dataset.roundTrip)));
  answered.push(Number(await page.evaluate(() => document.body.dataset.answeredMs)));
  server_ms.push(Number(await page.evaluate(() => document.body.dataset.serverMs)));
}
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
console.log(`redraw of the example tuning at 1920x1080 (${times.length} gain changes): median ` +
  `${median(times).toFixed(1)} ms from the change to the page drawn, of which ${median(answered).toFixed(1)} ms to ` +
  `the answer (server ${median(server_ms).toFixed(1)} ms); slowest ${Math.max(...times).toFixed(1)} ms`);

check('the page logged no error', () => assert.deepEqual(errors, []));
await browser.close();
server.kill('SIGTERM');
const code = await new Promise((resolve) => server.on('exit', resolve));
check('velmozel explore stops on SIGTERM with status 0', () => assert.equal(code, 0));

if (failures.length) {
  console.error(`explore browser test: ${failures.length} check(s) failed`);
  process.exit(1);
}
console.log('explore browser test: all checks passed');
