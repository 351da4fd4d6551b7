// Generates Jotpad's compiled-in lunar tables and the reference file that the tests check them against.
//
// Run by hand, never by the build:
//   npm install --prefix /tmp/lunar-npm lunar-javascript@1.7.7 date-chinese@2.2.0 solarlunar@3.1.0
//   node tools/lunar/generate.mjs /tmp/lunar-npm
//
// Sources:
//   - lunar-javascript: derives the tables (lunar months 1900-2099, solar-term days 1900-2100);
//   - date-chinese: an independent astronomical implementation; the reference file
//     tests/jotpad/data/lunar-reference.txt is written from it, and every lunar day and term day of
//     1901-2099 is compared with the tables;
//   - solarlunar: a third, table-based implementation that settles the few days where the first two
//     disagree. A disagreement is resolved only when the other two agree; anything else stops the script.
//
// Outputs (relative to the repository root):
//   jotpad/LunarTables.cpp             the two tables in the engine's encodings
//   tests/jotpad/data/lunar-reference.txt
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';
import { writeFileSync } from 'node:fs';
import path from 'node:path';

const modulesRoot = path.resolve(process.argv[2] || '/tmp/lunar-npm');
const repoRoot = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..', '..');
const require = createRequire(path.join(modulesRoot, 'package.json'));
const importFrom = async (name) => import(pathToFileURL(require.resolve(name)).href);

const lj = require('lunar-javascript');
const slMod = require('solarlunar');
const solarLunar = slMod.default || slMod;
const dcPath = path.join(path.dirname(require.resolve('date-chinese/package.json')), 'src', 'index.js');
const { CalendarChinese } = await import(pathToFileURL(dcPath).href);
const astroPath = path.join(path.dirname(require.resolve('date-chinese/package.json')), '..', 'astronomia');
const { julian } = await importFrom(path.join(astroPath, 'src', 'index.js')).catch(async () =>
  importFrom('astronomia'));

const TERM_NAMES = ['小寒', '大寒', '立春', '雨水', '惊蛰', '春分', '清明', '谷雨', '立夏', '小满', '芒种', '夏至',
  '小暑', '大暑', '立秋', '处暑', '白露', '秋分', '寒露', '霜降', '立冬', '小雪', '大雪', '冬至'];
const DAY_MS = 86400000;
const ymd = (t) => { const d = new Date(t); return [d.getUTCFullYear(), d.getUTCMonth() + 1, d.getUTCDate()]; };
const iso = (y, m, d) => `${y}-${String(m).padStart(2, '0')}-${String(d).padStart(2, '0')}`;
const daysInMonth = (y, m) => new Date(Date.UTC(y, m, 0)).getUTCDate();

// ---- Day-by-day lunar dates of the three sources -------------------------------------------------
const FIRST = Date.UTC(1900, 0, 31);   // lunar new year 1900
const LAST = Date.UTC(2100, 1, 8);     // the day before lunar new year 2100
const dc = new CalendarChinese();
function ljDay(y, m, d) {
  const l = lj.Solar.fromYmd(y, m, d).getLunar();
  return { month: Math.abs(l.getMonth()), leap: l.getMonth() < 0, day: l.getDay() };
}
function dcDay(y, m, d) {
  dc.fromGregorian(y, m, d);
  const [, , month, leap, day] = dc.get();
  return { month, leap: !!leap, day };
}
function slDay(y, m, d) {
  const s = solarLunar.solar2lunar(y, m, d);
  return { month: s.lMonth, leap: !!s.isLeap, day: s.lDay };
}
const same = (a, b) => a.month === b.month && a.leap === b.leap && a.day === b.day;

// Splits a day sequence into lunar years: [{year, newYear:[y,m,d], leap, lengths:[...]}].
function lunarYears(dayOf, fromT, toT) {
  const years = [];
  let cur = null, monthLen = 0, lastMonth = null;
  for (let t = fromT; t <= toT; t += DAY_MS) {
    const [y, m, d] = ymd(t);
    const l = dayOf(y, m, d);
    if (l.day === 1) {
      if (cur && lastMonth) cur.lengths.push(monthLen);
      if (l.month === 1 && !l.leap) {
        cur = { year: y, newYear: [y, m, d], leap: 0, lengths: [] };
        years.push(cur);
      }
      if (cur && l.leap) cur.leap = l.month;
      monthLen = 0;
      lastMonth = l;
    }
    monthLen++;
  }
  if (cur && lastMonth) cur.lengths.push(monthLen);
  return years;
}

// ---- Cross-check of the lunar days ---------------------------------------------------------------
const resolved = [];
const dcResolved = new Map();   // "y-m-d" -> lunar day taken for the reference
for (let t = Date.UTC(1900, 11, 1); t <= LAST; t += DAY_MS) {
  const [y, m, d] = ymd(t);
  const a = ljDay(y, m, d), b = dcDay(y, m, d);
  if (same(a, b)) continue;
  const c = slDay(y, m, d);
  if (!same(a, c)) throw new Error(`no two sources agree on ${iso(y, m, d)}`);
  dcResolved.set(iso(y, m, d), a);
  resolved.push(iso(y, m, d));
}
const dcFixed = (y, m, d) => dcResolved.get(iso(y, m, d)) || dcDay(y, m, d);

const ljYears = lunarYears(ljDay, FIRST, LAST);
const refYears = lunarYears(dcFixed, Date.UTC(1901, 0, 20), LAST);

// ---- Solar terms ---------------------------------------------------------------------------------
function ljTerms(y) {
  const days = [];
  for (let k = 0; k < 24; k++) {
    const m = Math.floor(k / 2) + 1;
    let found = 0;
    for (let d = 1; d <= daysInMonth(y, m); d++)
      if (lj.Solar.fromYmd(y, m, d).getLunar().getJieQi() === TERM_NAMES[k]) found = d;
    if (!found) throw new Error(`lunar-javascript: no ${TERM_NAMES[k]} in ${y}-${m}`);
    days.push(found);
  }
  return days;
}
function dcTerms(y) {
  const days = [];
  for (let k = 0; k < 24; k++) {
    const m = Math.floor(k / 2) + 1;
    const term = ((k + 22) % 24) + 1;          // date-chinese counts from 立春 = 1
    let found = 0;
    for (const gy of [y - 1, y, y + 1]) {
      const jde = dc.solarTerm(term, gy);
      const g = new julian.CalendarGregorian().fromJDE(jde + 0.5);
      if (g.year === y && g.month === m) { found = Math.trunc(g.day); break; }
    }
    if (!found) throw new Error(`date-chinese: no ${TERM_NAMES[k]} in ${y}-${m}`);
    days.push(found);
  }
  return days;
}
function slTerms(y) {
  const days = [];
  for (let k = 0; k < 24; k++) days.push(solarLunar.getTerm(y, k + 1));
  return days;
}
const termRows = new Map();
const refTerms = new Map();
const resolvedTerms = [];
const tableTerms = [];
const ljTermsCopy = (y) => ljTerms(y);
for (let y = 1900; y <= 2100; y++) {
  const a = ljTerms(y);
  termRows.set(y, a);
  if (y < 1901 || y > 2099) continue;
  const b = dcTerms(y);
  const c = slTerms(y);
  const ref = b.slice();
  for (let k = 0; k < 24; k++) {
    if (a[k] === b[k]) continue;
    if (a[k] === c[k]) {            // date-chinese is the odd one out
      ref[k] = a[k];
      resolvedTerms.push(`${y} ${TERM_NAMES[k]}: ${a[k]} (date-chinese ${b[k]})`);
    } else if (b[k] === c[k]) {     // lunar-javascript is the odd one out: the table follows the other two
      a[k] = b[k];
      tableTerms.push(`${y} ${TERM_NAMES[k]}: ${b[k]} (lunar-javascript ${ljTermsCopy(y)[k]})`);
    } else {
      throw new Error(`no two sources agree on ${TERM_NAMES[k]} ${y}`);
    }
  }
  refTerms.set(y, ref);
}

// ---- Encodings -----------------------------------------------------------------------------------
function yearCode(yr) {
  const [ , m, d] = yr.newYear;
  let code = d | ((m === 1 ? 1 : 2) << 5) | (yr.leap << 20);
  yr.lengths.forEach((len, k) => { if (len === 30) code |= 1 << (19 - k); });
  const expected = yr.leap ? 13 : 12;
  if (yr.lengths.length !== expected) throw new Error(`lunar ${yr.year}: ${yr.lengths.length} months`);
  return code;
}
function termRow(days) {
  let hex = '';
  for (let g = 0; g < 6; g++) {
    const [a, b, c, e] = days.slice(4 * g, 4 * g + 4);
    if (a > 9 || c > 9) throw new Error('first term after the 9th');
    const dec = Number(`${a}${String(b).padStart(2, '0')}${c}${String(e).padStart(2, '0')}`);
    hex += dec.toString(16).padStart(5, '0');
  }
  return hex;
}

const codes = new Map(ljYears.map((yr) => [yr.year, yearCode(yr)]));
const known = { 1901: 0x4ae53, 1903: 0x5526bd, 2033: 0xb4aebf, 2099: 0x2d92b5 };
for (const [y, c] of Object.entries(known))
  if (codes.get(Number(y)) !== c) throw new Error(`year code ${y}: ${codes.get(Number(y)).toString(16)}`);
const knownTerms = { 1901: '97b6b97bd19801ec9210c965cc920e', 2024: '977837f0e37f14998082b0787b06bd' };
for (const [y, r] of Object.entries(knownTerms))
  if (termRow(termRows.get(Number(y))) !== r) throw new Error(`term row ${y}: ${termRow(termRows.get(Number(y)))}`);
// Rows 1900 and 2100 are never read by the engine; they keep the long-published values.
const fixedRows = { 1900: '9778397bd097c36b0b6fc9274c91aa', 2100: '7f0e27f1487f531b0b0bb0b6fb0722' };

// Tables versus reference, year by year.
let mismatches = 0;
for (const ref of refYears) {
  if (ref.year > 2099) continue;
  const own = ljYears.find((yr) => yr.year === ref.year);
  if (!own || own.newYear.join() !== ref.newYear.join() || own.leap !== ref.leap || own.lengths.join() !== ref.lengths.join()) {
    console.error('lunar year differs', ref.year); mismatches++;
  }
}
for (let y = 1901; y <= 2099; y++) if (termRows.get(y).join() !== refTerms.get(y).join()) { console.error('terms differ', y); mismatches++; }
if (mismatches) throw new Error(`${mismatches} differences between the tables and the reference`);

// ---- Output --------------------------------------------------------------------------------------
const y1900 = ljYears.find((yr) => yr.year === 1900);
let cpp = `// Generated by tools/lunar/generate.mjs; do not edit by hand.
#include "LunarTables.h"

namespace LunarTables {

// Lunar year 1900 in the year-code layout; only its last months are read (1901-01-01 to 1901-02-18).
const int kYear1900Code = 0x${yearCode(y1900).toString(16)};

const int kYearCodes[kYearCodeCount] = {
`;
for (let y = 1901; y <= 2099; y += 8) {
  const row = [];
  for (let k = y; k < y + 8 && k <= 2099; k++) row.push(`0x${codes.get(k).toString(16).padStart(6, '0')},`);
  cpp += `    ${row.join(' ')} // ${y}-${Math.min(y + 7, 2099)}\n`;
}
cpp += `};

const char *const kSolarTerms[kSolarTermCount] = {
`;
for (let y = 1900; y <= 2100; y++)
  cpp += `    "${fixedRows[y] || termRow(termRows.get(y))}", // ${y}\n`;
cpp += `};

}
`;
writeFileSync(path.join(repoRoot, 'jotpad', 'LunarTables.cpp'), cpp);

let ref = `# Chinese calendar reference 1901-2099, written by tools/lunar/generate.mjs from date-chinese.
# L <lunar year> <Gregorian date of its new year> <leap month, 0 for none> <month lengths in calendar order>
# T <Gregorian year> <day of month of the 24 solar terms, 小寒 first>
# P: the last two months of lunar 1900 (month number, first day, length), for 1901-01-01 to 1901-02-18.
`;
if (resolved.length || resolvedTerms.length) {
  ref += `# Days where date-chinese differs from lunar-javascript and solarlunar, taken from the two that agree:\n`;
  const spans = [];
  for (const dstr of resolved) {
    const last = spans[spans.length - 1];
    const t = Date.parse(dstr);
    if (last && t - last.to === DAY_MS) last.to = t; else spans.push({ from: t, to: t });
  }
  for (const s of spans) ref += `#   ${new Date(s.from).toISOString().slice(0, 10)} .. ${new Date(s.to).toISOString().slice(0, 10)}\n`;
  for (const s of resolvedTerms) ref += `#   term ${s}\n`;
}
if (tableTerms.length) {
  ref += `# Term days where lunar-javascript differs from date-chinese and solarlunar; the tables follow the two:\n`;
  for (const s of tableTerms) ref += `#   term ${s}\n`;
}
ref += `P 11 1900-12-22 ${y1900.lengths[y1900.lengths.length - 2]}\nP 12 1901-01-20 ${y1900.lengths[y1900.lengths.length - 1]}\n`;
for (const yr of refYears) {
  if (yr.year > 2099) continue;
  ref += `L ${yr.year} ${iso(...yr.newYear)} ${yr.leap} ${yr.lengths.join(' ')}\n`;
}
for (let y = 1901; y <= 2099; y++) ref += `T ${y} ${refTerms.get(y).join(' ')}\n`;
writeFileSync(path.join(repoRoot, 'tests', 'jotpad', 'data', 'lunar-reference.txt'), ref);
console.log(`tables written; ${resolved.length} lunar days and ${resolvedTerms.length} term days of date-chinese and ${tableTerms.length} term days of lunar-javascript settled by majority`);
for (const s of tableTerms) console.log('  table term', s);
for (const s of resolvedTerms) console.log('  reference term', s);
