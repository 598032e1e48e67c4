// The public results page in headless Chromium, over folders made by the program's own core
// (publicpagefixture): it opens offline, finds winners, verifies the real record folder and
// refuses every tampered copy at the right place; its picks equal the core's.
//   PUBLICPAGE_FIXTURE   the fixture program      LOTTERY_VERIFY   lottery-verify
//   PUBLICPAGE_SCREENSHOTS  a folder for pictures of the page and of its verdict (optional)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const fixture = process.env.PUBLICPAGE_FIXTURE;
const verifier = process.env.LOTTERY_VERIFY;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'publicpage-'));
let browser;
const folders = {}; // mode -> {root, page}

function findChromium() {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('chromium is not on PATH: scripts/install-deps.sh installs it');
}

function makeFolder(mode) {
  const root = path.join(work, mode);
  const page = execFileSync(fixture, [mode, root], { encoding: 'utf8' }).trim();
  folders[mode] = { root, page, records: path.join(root, '数据库', '摇号记录') };
  return folders[mode];
}

before(async () => {
  assert.ok(fixture && verifier, 'PUBLICPAGE_FIXTURE and LOTTERY_VERIFY are set by ctest');
  for (const mode of ['day', 'hostile', 'million', 'crash', 'earlier']) makeFolder(mode);
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--user-data-dir=' + fs.mkdtempSync(path.join(work, 'profile-'))];
  // Chromium's sandbox refuses to run as root (CI runs as root).
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: findChromium(), ignoreDefaultArgs: true, args, protocolTimeout: 300000 });
});

after(async () => {
  if (browser) await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// Opens a page file; every request that is not the file itself is refused and remembered.
async function open(file) {
  const page = await browser.newPage();
  const requests = [];
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (request.url() === pathToFileURL(file).href) request.continue();
    else { requests.push(request.url()); request.abort(); }
  });
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
  return { page, requests, errors };
}

const recordFiles = (dir) => fs.readdirSync(dir).map((name) => path.join(dir, name));

// Chooses files through the page's own file input and runs its check.
async function verify(page, files, typedHashes = []) {
  await page.evaluate(() => { document.getElementById('sheet-hashes').value = ''; });
  if (typedHashes.length) await page.type('#sheet-hashes', typedHashes.join('\n'));
  const input = await page.$('#file-input');
  await input.uploadFile(...files);
  const result = await page.evaluate(async () => {
    const r = await window.publicPage.runVerify();
    return { ok: r.ok, verdict: r.verdict, picks: r.picks, milliseconds: r.milliseconds, report: r.report };
  });
  const shown = await page.$eval('#verdict', (node) => node.textContent);
  assert.equal(shown, result.verdict);
  return result;
}

// ---------- the record as a forger edits it ----------
const sha256 = (text) => createHash('sha256').update(text, 'utf8').digest('hex');
const readLines = (file) => fs.readFileSync(file, 'utf8').split('\n').slice(0, -1);
const writeLines = (file, lines) => { fs.chmodSync(file, 0o644); fs.writeFileSync(file, lines.join('\n') + '\n'); };
// Renumbers every line and recomputes every link, as someone rewriting the whole file would.
function rechain(lines) {
  return lines.reduce((out, line, i) => {
    const object = JSON.parse(line);
    object.seq = i;
    object.prev = i === 0 ? '0'.repeat(64) : sha256(out[i - 1]);
    out.push(JSON.stringify(object));
    return out;
  }, []);
}
// A copy of the day's (or another mode's) record folder to tamper with.
function copyDay(name, mode = 'day') {
  const target = path.join(work, 'tampered-' + name);
  fs.cpSync(folders[mode].records, target, { recursive: true });
  for (const file of fs.readdirSync(target)) fs.chmodSync(path.join(target, file), 0o644);
  return target;
}
const mainRecord = (dir) => path.join(dir, fs.readdirSync(dir).find((f) => /^一居室_.*\.jsonl$/.test(f)));
const lineOf = (lines, event, batch) => lines.findIndex((l) => { const o = JSON.parse(l); return o.event === event && (batch === undefined || o.batch === batch); });
// The page's data block, read and rewritten as someone editing the page file would.
const dataBlock = /(<script type="application\/json" id="page-data">)(.*?)(<\/script>)/s;
const pageData = (html) => JSON.parse(dataBlock.exec(html)[2]);
function editPageData(html, edit) {
  const data = pageData(html);
  edit(data);
  return html.replace(dataBlock, (all, open, json, close) => open + JSON.stringify(data).replace(/</g, '\\u003c') + close);
}
const editLine = (lines, index, edit) => { const o = JSON.parse(lines[index]); edit(o); lines[index] = JSON.stringify(o); };

test('the page opens offline, shows every saved winner masked and nothing else is loaded', async () => {
  const { page, requests, errors } = await open(folders.day.page);
  assert.deepEqual(requests, []);
  assert.deepEqual(errors, []);
  const data = await page.evaluate(() => window.publicPage.data);
  const rows = await page.$$eval('table.winners tbody tr', (trs) => trs.map((tr) => [...tr.cells].map((c) => c.textContent)));
  const published = data.draws.flatMap((d) => d.batches.flatMap((b) => b.rows));
  // 6 + 5 saved in the house draw, 4 in the alternate draw; the discarded batch is not published.
  assert.equal(rows.length, 15);
  assert.equal(published.length, 15);
  for (const row of rows) assert.match(row[2], /^\d{4}\*{8}[\dX]{4}$/);
  const html = fs.readFileSync(folders.day.page, 'utf8');
  const copies = recordFiles(folders.day.records).filter((f) => f.endsWith('.txt'));
  const ids = copies.flatMap((f) => fs.readFileSync(f, 'latin1').split('\r\n')).map((l) => l.split('=')[1]).filter(Boolean);
  assert.ok(ids.length >= 40);
  for (const id of ids) assert.ok(!html.includes(id), 'a full ID number is in the page: ' + id);
  assert.equal(data.records.length, 2);
  assert.deepEqual(data.records[0].batches.map((b) => b.status), ['saved', 'discarded', 'saved']);
  await page.close();
});

test('a winner is found by name and by the last four digits of the ID number', async () => {
  const { page } = await open(folders.day.page);
  const data = await page.evaluate(() => window.publicPage.data);
  const winner = data.draws[0].batches[1].rows[2];
  const visible = () => page.$$eval('table.winners tbody tr', (trs) =>
    trs.filter((tr) => tr.offsetParent !== null).map((tr) => [...tr.cells].map((c) => c.textContent)));
  for (const query of [winner.name, winner.id.slice(-4)]) {
    await page.$eval('#search', (input) => { input.value = ''; });
    await page.type('#search', query);
    const rows = await visible();
    assert.ok(rows.some((r) => r[1] === winner.name && r[0] === winner.number), query);
    for (const r of rows) assert.ok(r[1].includes(query) || r[2].endsWith(query), query + ': ' + r.join(' '));
    assert.ok(rows.length < 15);
    assert.match(await page.$eval('#search-count', (n) => n.textContent), new RegExp('找到' + rows.length + '人'));
  }
  await page.close();
});

test('the real record folder passes, and the picks equal the records that lottery-verify passed', async () => {
  const verdict = spawnSync(verifier, [folders.day.root], { encoding: 'utf8' });
  assert.equal(verdict.status, 0, verdict.stdout);
  const { page } = await open(folders.day.page);
  const input = await page.$('#folder-input');
  // A folder is chosen as a whole, as the reader picks 摇号记录 with 选择文件夹.
  await input.uploadFile(folders.day.records);
  assert.match(await page.$eval('#chosen', (n) => n.textContent), /摇号记录2份，名单副本3份/);
  await page.click('#run-verify');
  await page.waitForFunction(() => /^验证/.test(document.getElementById('verdict').textContent));
  assert.equal(await page.$eval('#verdict', (n) => n.textContent), '验证通过');
  const result = await verify(page, recordFiles(folders.day.records));
  assert.equal(result.verdict, '验证通过');
  for (const record of recordFiles(folders.day.records).filter((f) => /_\d+\.jsonl$/.test(f))) {
    const name = path.basename(record);
    for (const line of readLines(record).map((l) => JSON.parse(l)).filter((l) => l.event === 'batchRevealed')) {
      const picks = result.picks[name][line.batch].map((p) => [p.applicant, p.house || null]);
      assert.deepEqual(picks, line.winners.map((w) => [w.applicant, w.house || null]), name + ' batch ' + line.batch);
    }
  }
  const pictures = process.env.PUBLICPAGE_SCREENSHOTS;
  if (pictures) {
    await page.setViewport({ width: 1100, height: 1020 });
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: path.join(pictures, 'public-page.png') });
    await page.$eval('#report', (node) => { node.style.maxHeight = '16em'; });
    const top = await page.$eval('#verify', (node) => node.getBoundingClientRect().top + window.scrollY);
    await page.screenshot({ path: path.join(pictures, 'public-page-verified.png'), clip: { x: 0, y: top - 8, width: 1100, height: 720 }, captureBeyondViewport: true });
  }
  await page.close();
});

test('each tampering is refused at its place', async () => {
  const cases = [
    { what: 'a winner changed in the record, links recomputed',
      tamper(dir) {
        const file = mainRecord(dir);
        const lines = readLines(file);
        const list = fs.readdirSync(dir).find((f) => f.startsWith(JSON.parse(lines[0]).lists[0].fingerprint));
        const entries = fs.readFileSync(path.join(dir, list), 'latin1').split('\r\n').filter(Boolean);
        const revealed = lineOf(lines, 'batchRevealed', 1);
        editLine(lines, revealed, (o) => {
          const taken = new Set(o.winners.map((w) => w.applicant));
          const other = entries.map((e) => Buffer.from(e, 'latin1')).map((b) => new TextDecoder('gb18030').decode(b)).find((e) => !taken.has(e));
          o.winners[0].applicant = other;
        });
        writeLines(file, rechain(lines));
        return { expected: [path.basename(file) + ' 第' + (revealed + 1) + '行（第1批）', '第1个中签者'] };
      } },
    { what: 'a winner row changed in the page',
      page(html) {
        return editPageData(html, (data) => { data.draws[0].batches[1].rows[0].name = '王某'; });
      },
      expected: ['（第3批）', '本页公示的一居室序号7一行'] },
    { what: "the notary's numbers changed, links recomputed",
      tamper(dir) {
        const file = mainRecord(dir);
        const lines = readLines(file);
        editLine(lines, lineOf(lines, 'notaryNumbers'), (o) => { o.numbers = '6 2 5 1 4'; });
        writeLines(file, rechain(lines));
        return { expected: [path.basename(file) + ' 第' + (lineOf(lines, 'batchStarted', 1) + 1) + '行（第1批）', '公证随机数'] };
      } },
    { what: "the notary's numbers changed everywhere, links recomputed",
      tamper(dir) {
        const file = mainRecord(dir);
        const lines = readLines(file);
        lines.forEach((line, i) => editLine(lines, i, (o) => {
          if (o.event === 'notaryNumbers') o.numbers = '6 2 5 1 4';
          if (o.event === 'batchStarted') o.notaryNumbers = '6 2 5 1 4';
        }));
        writeLines(file, rechain(lines));
        return { expected: [path.basename(file) + ' 第' + (lineOf(lines, 'batchRevealed', 1) + 1) + '行（第1批）', '复算'] };
      } },
    { what: 'a list copy edited',
      tamper(dir) {
        const file = mainRecord(dir);
        const copy = path.join(dir, JSON.parse(readLines(file)[0]).lists[0].fingerprint + '.txt');
        fs.appendFileSync(copy, 'x\r\n');
        return { expected: [path.basename(file) + ' 第1行', '副本', '改动'] };
      } },
    { what: 'a list copy left out',
      tamper(dir) {
        const file = mainRecord(dir);
        fs.rmSync(path.join(dir, JSON.parse(readLines(file)[0]).lists[1].fingerprint + '.txt'));
        return { expected: [path.basename(file) + ' 第' + (lineOf(readLines(file), 'batchStarted', 1) + 1) + '行（第1批）', '副本', '缺失'] };
      } },
    { what: "a line edited and the chain recomputed: the printed sheet's hash in the page pins it",
      tamper(dir) {
        const file = mainRecord(dir);
        const lines = readLines(file);
        editLine(lines, lineOf(lines, 'parametersApplied'), (o) => { o.time = '2000-01-01T00:00:00.000'; });
        writeLines(file, rechain(lines));
        const sheet = lineOf(lines, 'sheetPrinted', 1);
        return { expected: [path.basename(file) + ' 第' + (sheet + 1) + '行（第1批）', '打印单'] };
      } },
    { what: "a line edited, the chain recomputed and the page's hashes rewritten to match: the sheet's hash typed in",
      tamper(dir) {
        const file = mainRecord(dir);
        const lines = readLines(file);
        editLine(lines, lineOf(lines, 'parametersApplied'), (o) => { o.time = '2000-01-01T00:00:00.000'; });
        const forged = rechain(lines);
        writeLines(file, forged);
        const original = pageData(fs.readFileSync(folders.day.page, 'utf8')).records[0].sheets[0].hash;
        const short = original.slice(0, 16).match(/.{4}/g).join(' ');
        return {
          page: (html) => editPageData(html, (data) => {
            const facts = data.records[0];
            facts.lastHash = sha256(forged[forged.length - 1]);
            for (const sheet of facts.sheets) sheet.hash = sha256(forged[sheet.line - 1]);
          }),
          typed: [short],
          expected: ['打印单上的哈希值“' + short + '”'],
        };
      } },
    { what: 'a batch removed, the chain recomputed',
      tamper(dir) {
        const file = mainRecord(dir);
        const lines = readLines(file);
        const second = lines.findIndex((l, i) => i > lineOf(lines, 'batchSaved', 1) && JSON.parse(l).event === 'parametersApplied');
        const end = lineOf(lines, 'batchDiscarded', 2);
        assert.ok(second > 0 && end > second);
        lines.splice(second, end - second + 1);
        writeLines(file, rechain(lines));
        return { expected: [path.basename(file) + ' 第' + (lineOf(lines, 'batchStarted', 3) + 1) + '行（第3批）', '批次编号不连续'] };
      } },
    { what: 'a line edited, links left',
      tamper(dir) {
        const file = mainRecord(dir);
        const lines = readLines(file);
        const at = lineOf(lines, 'batchRevealed', 3);
        editLine(lines, at, (o) => { o.rows[0] = o.rows[0].replace(/社区/, '小区'); });
        writeLines(file, lines);
        return { expected: [path.basename(file) + ' 第' + (at + 2) + '行', '链接'] };
      } },
    { what: 'a record of the page left out',
      tamper(dir) {
        const file = fs.readdirSync(dir).find((f) => /^一居室候补_.*\.jsonl$/.test(f));
        fs.rmSync(path.join(dir, file));
        return { expected: [file, '没有选择'] };
      } },
    { what: 'a hash typed from a sheet that no line has',
      tamper() { return { typed: ['0000 1111 2222 3333'], expected: ['打印单上的哈希值“0000 1111 2222 3333”'] }; } },
  ];
  for (const c of cases) {
    const dir = copyDay(c.what.replace(/\W+/g, '-'));
    const outcome = c.tamper ? c.tamper(dir) : {};
    const expected = outcome.expected || c.expected;
    const typed = outcome.typed;
    const editPage = c.page || outcome.page;
    let pageFile = folders.day.page;
    if (editPage) {
      pageFile = path.join(dir, '..', path.basename(dir) + '.html');
      fs.writeFileSync(pageFile, editPage(fs.readFileSync(folders.day.page, 'utf8')));
    }
    const { page } = await open(pageFile);
    const result = await verify(page, recordFiles(dir), typed || []);
    console.log(c.what + ' → ' + result.verdict);
    assert.equal(result.ok, false, c.what);
    assert.ok(result.verdict.startsWith('验证未通过：'), c.what + ': ' + result.verdict);
    for (const piece of expected) assert.ok(result.verdict.includes(piece), c.what + ': ' + result.verdict + ' lacks ' + piece);
    await page.close();
  }
});

test('a hash typed from a printed sheet, in full or short, pins the record', async () => {
  const { page } = await open(folders.day.page);
  const data = await page.evaluate(() => window.publicPage.data);
  const hash = data.records[0].sheets[1].hash;
  const short = hash.slice(0, 16).match(/.{4}/g).join(' ');
  const result = await verify(page, recordFiles(folders.day.records), [hash, short]);
  assert.equal(result.verdict, '验证通过', result.report.join('\n'));
  await page.close();
});

test('names and titles that hold markup stay text', async () => {
  const { page, requests, errors } = await open(folders.hostile.page);
  assert.deepEqual(errors, []);
  assert.deepEqual(requests, []);
  assert.equal(await page.evaluate(() => window.injected), undefined);
  assert.equal(await page.$$eval('b, i', (nodes) => nodes.length), 0);
  assert.equal(await page.$$eval('script', (nodes) => nodes.length), 2); // the page's data and its own script
  assert.match(await page.title(), /^<script>window\.injected=2<\/script>/);
  const names = await page.$$eval('table.winners tbody tr', (trs) => trs.map((tr) => tr.cells[1].textContent).sort());
  assert.deepEqual(names, ['</script><script>window.injected++</script>', '<b>赵&amp;钱</b>'].sort());
  const result = await verify(page, recordFiles(folders.hostile.records));
  assert.equal(result.verdict, '验证通过', result.report.join('\n'));
  await page.close();
});

test("the worked example: the page's picks are the published table's and the core's", async () => {
  const core = JSON.parse(execFileSync(fixture, ['example'], { encoding: 'utf8' })).picks;
  const { page } = await open(folders.day.page);
  const picks = await page.evaluate(() => window.publicPage.draw('000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f',
    '3 5 1 6', 1, ['A1', 'A2', 'A3', 'A4', 'A5'], ['H1', 'H2', 'H3', 'H4'], 2));
  assert.deepEqual(picks, [{ applicant: 'A5', house: 'H1' }, { applicant: 'A3', house: 'H2' }]);
  assert.deepEqual(picks, core);
  await page.close();
});

test('a draw from a list of 1,000,000 applicants verifies, with the same picks as lottery-verify passed', async () => {
  const began = Date.now();
  const verdict = spawnSync(verifier, [folders.million.root], { encoding: 'utf8' });
  const verifyMs = Date.now() - began;
  assert.equal(verdict.status, 0, verdict.stdout);
  const { page } = await open(folders.million.page);
  const result = await verify(page, recordFiles(folders.million.records));
  assert.equal(result.verdict, '验证通过', result.report.join('\n'));
  const record = recordFiles(folders.million.records).find((f) => /_\d+\.jsonl$/.test(f));
  const revealed = readLines(record).map((l) => JSON.parse(l)).filter((l) => l.event === 'batchRevealed');
  assert.equal(revealed.length, 3);
  for (const line of revealed)
    assert.deepEqual(result.picks[path.basename(record)][line.batch].map((p) => p.applicant), line.winners.map((w) => w.applicant));
  console.log(`1,000,000-line draw (3 batches, 17,000 picks, 2 saves): the page checked it in ${(result.milliseconds / 1000).toFixed(2)} s; lottery-verify in ${(verifyMs / 1000).toFixed(2)} s`);
  await page.close();
});

// ---------- a day with crashes: three openings chained; the first killed and resumed, the second killed and given up ----------
const drawRecords = (dir) => fs.readdirSync(dir).filter((f) => f.endsWith('.jsonl') && f !== '导入记录.jsonl');
// The record of the folder's n-th opening.
const openingRecord = (dir, n) => path.join(dir, drawRecords(dir).find((f) => JSON.parse(readLines(path.join(dir, f))[0]).opening === n));
// Rewrites every record of the folder in opening order, each pinning the one before and the import
// record as they are now: a forger who recomputes the whole folder's chain after an edit.
function rechainFolder(dir) {
  const importFile = path.join(dir, '导入记录.jsonl');
  const imported = readLines(importFile);
  const files = drawRecords(dir).map((f) => path.join(dir, f)).sort((a, b) => JSON.parse(readLines(a)[0]).opening - JSON.parse(readLines(b)[0]).opening);
  let before = null;
  for (const file of files) {
    const lines = readLines(file);
    editLine(lines, 0, (o) => {
      if (o.previousRecord) o.previousRecord.lastLine = sha256(before[o.previousRecord.lines - 1]);
      o.importRecord.lastLine = o.importRecord.lines ? sha256(imported[o.importRecord.lines - 1]) : '0'.repeat(64);
    });
    before = rechain(lines);
    writeLines(file, before);
  }
}

test('a day with a killed batch resumed and one given up passes, and the page states the draw without numbers', async () => {
  const verdict = spawnSync(verifier, [folders.crash.root], { encoding: 'utf8' });
  assert.equal(verdict.status, 0, verdict.stdout);
  const { page, errors } = await open(folders.crash.page);
  assert.deepEqual(errors, []);
  const result = await verify(page, recordFiles(folders.crash.records));
  assert.equal(result.verdict, '验证通过', result.report.join('\n'));
  const report = result.report.join('\n');
  const dir = folders.crash.records;
  const [first, second, third] = [1, 2, 3].map((n) => path.basename(openingRecord(dir, n)));
  for (const piece of ['第2批在程序中断后恢复（已揭晓，未保存，自第12行）', '因程序中断未能保存，已放弃', '本次摇号不使用公证随机数，结果仅由程序随机数决定',
    '导入记录：2行', '共3次打开，无缺失、无重复', '最新一次打开：第3次，' + third])
    assert.ok(report.includes(piece), piece + '\n' + report);
  // Every batch, the given-up one too, is the core's.
  for (const name of [first, second, third]) {
    for (const line of readLines(path.join(dir, name)).map((l) => JSON.parse(l)).filter((l) => l.event === 'batchRevealed'))
      assert.deepEqual(result.picks[name][line.batch].map((p) => [p.applicant, p.house || null]), line.winners.map((w) => [w.applicant, w.house || null]), name + ' ' + line.batch);
  }
  const facts = await page.$$eval('#records .card', (cards) => cards.map((c) => c.textContent));
  assert.match(facts[1], /本文件夹第2次打开摇号界面/);
  assert.match(facts[1], /公证随机数不使用（本次摇号不使用公证随机数，结果仅由程序随机数决定）/);
  assert.match(facts[1], /程序中断，已放弃/);
  assert.match(facts[0], /公证随机数“3 1 4 1 5 9”/);
  const pictures = process.env.PUBLICPAGE_SCREENSHOTS;
  if (pictures) {
    await page.setViewport({ width: 1100, height: 1020 });
    const cards = await page.$$('#records .card');
    await cards[1].screenshot({ path: path.join(pictures, 'public-page-given-up.png') });
  }
  // Without the import record the chain of openings is still checked, the import record's pins are not.
  const withoutImport = await verify(page, recordFiles(dir).filter((f) => !f.endsWith('导入记录.jsonl')));
  assert.equal(withoutImport.verdict, '验证通过', withoutImport.report.join('\n'));
  assert.ok(withoutImport.report.some((l) => l.includes('没有选择导入记录.jsonl')));
  await page.close();
});

test('each tampering of the chain of openings, the numbers and the crashed batches is refused at its place', async () => {
  const cases = [
    { what: 'the middle record left out, and the page exported again without it',
      tamper(dir) {
        const gone = path.basename(openingRecord(dir, 2));
        fs.rmSync(path.join(dir, gone));
        return {
          page: (html) => editPageData(html, (data) => { data.records = data.records.filter((r) => r.file !== gone); }),
          expected: [path.basename(openingRecord(dir, 3)) + ' 第1行', '“' + gone + '”', '第2次', '不在所选文件中'],
        };
      } },
    { what: "the notary's numbers respelled 3,5,1,6 in the record, the folder's chain recomputed",
      tamper(dir) {
        const file = openingRecord(dir, 1);
        const lines = readLines(file);
        lines.forEach((line, i) => editLine(lines, i, (o) => {
          if (o.event === 'notaryNumbers') o.numbers = '3,5,1,6';
          if (o.event === 'batchStarted') o.notaryNumbers = '3,5,1,6';
        }));
        writeLines(file, lines);
        rechainFolder(dir);
        return { expected: [path.basename(file) + ' 第' + (lineOf(lines, 'notaryNumbers') + 1) + '行', '“3,5,1,6”不是规范写法'] };
      } },
    { what: "the notary's numbers moved before the commitment was shown, the folder's chain recomputed",
      tamper(dir) {
        const file = openingRecord(dir, 1);
        const lines = readLines(file);
        const shown = lineOf(lines, 'commitmentShown');
        const numbers = lineOf(lines, 'notaryNumbers');
        assert.equal(numbers, shown + 1);
        [lines[shown], lines[numbers]] = [lines[numbers], lines[shown]];
        writeLines(file, lines);
        rechainFolder(dir);
        return { expected: [path.basename(file) + ' 第' + (shown + 1) + '行', '承诺值展示或摇号公示单打印之前录入'] };
      } },
    { what: "the notary's numbers entered a second time before the first batch, the folder's chain recomputed",
      tamper(dir) {
        const file = openingRecord(dir, 1);
        const lines = readLines(file);
        const numbers = lineOf(lines, 'notaryNumbers');
        lines.splice(numbers + 1, 0, lines[numbers]);
        writeLines(file, lines);
        rechainFolder(dir);
        return { expected: [path.basename(file) + ' 第' + (numbers + 2) + '行', '第二次'] };
      } },
    { what: 'a published row from the given-up batch',
      tamper(dir) {
        const file = openingRecord(dir, 2);
        const lines = readLines(file);
        const revealed = JSON.parse(lines[lineOf(lines, 'batchRevealed', 1)]);
        const started = JSON.parse(lines[lineOf(lines, 'batchStarted', 1)]);
        const row = (w) => { const [name, id, community] = w.applicant.split('='); return { number: String(w.number), name, id: id.slice(0, 4) + '********' + id.slice(-4), community, house: w.house || '' }; };
        return {
          page: (html) => editPageData(html, (data) => {
            data.draws[0].batches.push({ batch: 1, batchNumber: String(started.batchNumber), record: path.basename(file), rows: revealed.winners.slice(0, 1).map(row) });
          }),
          expected: [path.basename(file) + ' 第' + (lineOf(lines, 'batchStarted', 1) + 1) + '行（第1批）', '已放弃'],
        };
      } },
    { what: 'a line after the given-up batch, the folder’s chain recomputed',
      tamper(dir) {
        const file = openingRecord(dir, 2);
        const lines = readLines(file);
        const givenUp = lineOf(lines, 'batchGivenUp');
        lines.splice(givenUp + 1, 0, JSON.stringify({ event: 'sheetPrinted', batch: 1, time: '2027-01-01T00:00:00.000' }));
        writeLines(file, lines);
        rechainFolder(dir);
        return { expected: [path.basename(file) + ' 第' + (givenUp + 2) + '行（第1批）', '只能是“关闭”'] };
      } },
    { what: 'the resumed line naming another line, the folder’s chain recomputed',
      tamper(dir) {
        const file = openingRecord(dir, 1);
        const lines = readLines(file);
        const resumed = lineOf(lines, 'resumed');
        editLine(lines, resumed, (o) => { o.fromLine = lineOf(lines, 'batchStarted', 2) + 1; });
        writeLines(file, lines);
        rechainFolder(dir);
        return { expected: [path.basename(file) + ' 第' + (resumed + 1) + '行（第2批）', '恢复行'] };
      } },
    { what: 'the import record edited and its own chain recomputed',
      tamper(dir) {
        const file = path.join(dir, '导入记录.jsonl');
        const lines = readLines(file);
        editLine(lines, 0, (o) => { o.time = '2000-01-01T00:00:00.000'; });
        writeLines(file, rechain(lines));
        return { expected: [path.basename(openingRecord(dir, 1)) + ' 第1行', '导入记录'] };
      } },
  ];
  for (const c of cases) {
    const dir = copyDay('crash-' + c.what.replace(/\W+/g, '-'), 'crash');
    const outcome = c.tamper(dir);
    let pageFile = folders.crash.page;
    if (outcome.page) {
      pageFile = path.join(dir, '..', path.basename(dir) + '.html');
      fs.writeFileSync(pageFile, outcome.page(fs.readFileSync(folders.crash.page, 'utf8')));
    }
    const { page } = await open(pageFile);
    const result = await verify(page, recordFiles(dir));
    console.log(c.what + ' → ' + result.verdict);
    assert.equal(result.ok, false, c.what);
    for (const piece of outcome.expected) assert.ok(result.verdict.includes(piece), c.what + ': ' + result.verdict + ' lacks ' + piece);
    await page.close();
  }
});

test('a day an earlier version recorded passes, with the picks its records hold', async () => {
  const verdict = spawnSync(verifier, [folders.earlier.root], { encoding: 'utf8' });
  assert.equal(verdict.status, 0, verdict.stdout);
  const { page, errors } = await open(folders.earlier.page);
  const result = await verify(page, recordFiles(folders.earlier.records).filter((f) => !/\.secret$/.test(f)));
  assert.equal(result.verdict, '验证通过', result.report.join('\n'));
  const record = recordFiles(folders.earlier.records).find((f) => /_\d+_\d+\.jsonl$/.test(f));
  const revealed = readLines(record).map((l) => JSON.parse(l)).filter((l) => l.event === 'batchRevealed');
  assert.ok(revealed.length > 0);
  for (const line of revealed) {
    const picks = result.picks[path.basename(record)][line.batch].map((p) => [p.applicant, p.house || null]);
    assert.deepEqual(picks, line.winners.map((w) => [w.applicant, w.house || null]), 'batch ' + line.batch);
  }
  // Its first winner swapped for another applicant and the whole file chained again: the picks say otherwise.
  const tampered = copyDay('earlier-winner', 'earlier');
  const file = path.join(tampered, path.basename(record));
  const lines = readLines(file);
  const at = lineOf(lines, 'batchRevealed');
  const listFile = path.join(folders.earlier.root, '数据库', '摇号数据', '一居室申购名单.txt');
  const other = new TextDecoder('gb18030').decode(fs.readFileSync(listFile)).split('\r\n')
    .map((l) => l.trim()).find((l) => l && !JSON.parse(lines[at]).winners.some((w) => w.applicant === l));
  assert.ok(other, 'an applicant who did not win');
  editLine(lines, at, (o) => { o.winners[0].applicant = other; });
  writeLines(file, rechain(lines));
  const refused = await verify(page, recordFiles(tampered).filter((f) => !/\.secret$/.test(f)));
  assert.notEqual(refused.verdict, '验证通过', refused.report.join('\n'));
  assert.deepEqual(errors, []);
  await page.close();
});
