// The client-side date scripts in a JavaScript engine: the text NelvoDate writes into a page, run as
// the page's own script block, and its functions called as form scripts call them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import vm from 'node:vm';

const tool = process.env.TAVRELLE_WRITE_CLIENT_SCRIPTS;
if (!tool) {
  throw new Error('TAVRELLE_WRITE_CLIENT_SCRIPTS must name the write_client_scripts program (ctest sets it)');
}

// A fresh page whose script block holds what the named methods wrote, in call order.
function pageWith(...methods) {
  const text = execFileSync(tool, methods, { encoding: 'latin1' });
  const page = vm.createContext({});
  vm.runInContext(text, page, { filename: `${methods.join('+')}.js` });
  return page;
}

const checkPage = pageWith('GenJsCheckDate');
const normaliserPage = pageWith('GenJsStrToStrDate');

function table(name, fn, cases) {
  test(name, async (t) => {
    for (const [args, want] of cases) {
      await t.test(`${JSON.stringify(args)} -> ${JSON.stringify(want)}`, () => {
        assert.equal(fn(...args), want);
      });
    }
  });
}

table('jsCheckDate: leap years, including two-digit years taken as the number they are', checkPage.jsCheckDate, [
  [['29/02/2004'], true],
  [['29/02/2000'], true],
  [['29/02/00'], true],
  [['29/02/2001'], false],
  [['29/02/1900'], false],
  [['29/02/01'], false],
  [['29/02/2400'], true],
  [['29/02/2100'], false],
  [['29/02/1600'], true],
  [['28/02/2001'], true],
  [['29/02/96'], true],
  [['29/02/98'], false],
  [['02/29/2004'], true],
  [['02/29/2003'], false],
  [['30/02/2004'], false],
]);

table('jsCheckDate: day first or month first, month lengths', checkPage.jsCheckDate, [
  [['31/12/2004'], true],
  [['12/31/2004'], true],
  [['13/13/2004'], false],
  [['31/04/2004'], false],
  [['31/06/2004'], false],
  [['30/06/2004'], true],
  [['31/07/2004'], true],
  [['31/08/2004'], true],
  [['31/09/2004'], false],
  [['31/11/2004'], false],
  [['0/1/2004'], false],
  [['1/0/2004'], false],
  [['32/01/2004'], false],
  [['031/012/2004'], true],
  [['1.5/2/2004'], true], // every "." becomes "/", and the middle part "5/2" reads as 5
]);

table('jsCheckDate: separators', checkPage.jsCheckDate, [
  [['31.12.2004'], true],
  [['31-12-2004'], true],
  [['31.12-2004'], true],
  [['31-12.04'], true],
  [['31 12 2004'], false],
  [['2004/12/31'], false],
  [['2004-12-31'], false],
  [[' 31/12/2004'], true],
  [['31/12/2004 '], false],
  [[''], false],
  [['//'], false],
  [['a/b/2004'], false],
]);

table('jsCheckDate: compact forms of six and eight characters', checkPage.jsCheckDate, [
  [['290200'], true],
  [['311204'], true],
  [['123104'], true],
  [['31122004'], true],
  [['12312004'], true],
  [['29022001'], false],
  [['2902200'], false],
  [['29022'], false],
  [['311320'], false],
]);

table('jsCheckDate: year widths and range', checkPage.jsCheckDate, [
  [['1/2/3'], false],
  [['1/2/04'], true],
  [['1/2/004'], false],
  [['31/12/9999'], true],
  [['1/1/10000'], false],
  [['1/1/0000'], true],
  [['1/1/00'], true],
  [['1/1/-004'], false],
  [['1/1/2004.5'], false],
]);

table('jsCheckDateFormat: dotted and dashed formats accept their separator or "/"', checkPage.jsCheckDateFormat, [
  [['31.12.2004', 'dd.mm.yyyy'], true],
  [['31.12.2004', 'dd/mm/yyyy'], false],
  [['31/12/2004', 'dd.mm.yyyy'], true],
  [['31/12/2004', 'dd-mm-yyyy'], true],
  [['31-12-2004', 'dd.mm.yyyy'], false],
  [['31-12-2004', 'dd-mm-yyyy'], true],
  [['31-12-04', 'dd-mm-yy'], true],
  [['31-12-2004', 'dd-mm-yy'], false],
  [['1.2.04', 'd.m.yy'], true],
  [['2.29.2004', 'm.d.yyyy'], true],
  [['2.29.2003', 'm.d.yyyy'], false],
  [['12-31-04', 'mm-dd-yy'], true],
  [['31.12.2004', 'DD.MM.YYYY'], false], // formats compare exactly, letter case included
]);

table('jsCheckDateFormat: slashed formats choose order and year width', checkPage.jsCheckDateFormat, [
  [['12/31/04', 'mm/dd/yy'], true],
  [['12/31/04', 'dd/mm/yy'], false],
  [['31/12/04', 'd/m/yy'], true],
  [['12/31/2004', 'm/d/yyyy'], true],
  [['12/31/2004', 'mm/dd/yy'], false],
  [['31/12/2004', 'd/m/yyyy'], true],
  [['1/1/0', 'dd/mm/yy'], false],
  [['1/1/00', 'dd/mm/yy'], true],
]);

table('jsCheckDateFormat: compact formats are cut at fixed places', checkPage.jsCheckDateFormat, [
  [['12312004', 'mmddyyyy'], true],
  [['31122004', 'mmddyyyy'], false],
  [['31122004', 'ddmmyyyy'], true],
  [['311204', 'ddmmyy'], true],
  [['123104', 'mmddyy'], true],
  [['31/12/04', 'ddmmyy'], false],
  [['3112200', 'ddmmyyyy'], false],
  [['311220045', 'ddmmyyyy'], false],
]);

table('jsCheckDateFormat: any other format reads day, month and a four-digit year', checkPage.jsCheckDateFormat, [
  [['31/12/2004', 'yyyy-mm-dd'], true],
  [['31/12/2004', ''], true],
  [['31/12/04', 'yyyy-mm-dd'], false],
  [['12/31/2004', 'anything'], false],
]);

test('jsCheckDateFormat leaves its positions in page globals p1, p2 and LenY', () => {
  const page = pageWith('GenJsCheckDate');
  assert.equal(page.jsCheckDateFormat('31/12/2004', 'dd/mm/yyyy'), true);
  assert.deepEqual([page.p1, page.p2, page.LenY], [2, 5, 4]);
  assert.equal(page.jsCheckDate('1.2.04'), true);
  assert.deepEqual([page.p1, page.p2, page.LenY], [1, 3, 2]);
});

table('jsStringReplace copies replace every occurrence', checkPage.jsStringReplacejsCheckDate, [
  [['1.2.3.4', '.', '/'], '1/2/3/4'],
  [['no dots', '.', '/'], 'no dots'],
  [['', '-', '/'], ''],
  [['a--b', '-', '/'], 'a//b'],
]);

table('jsTestCeil is true for whole numbers only', checkPage.jsTestCeiljsCheckDateFormat, [
  [[4], true],
  [[0], true],
  [[-3], true],
  [[2.5], false],
  [[NaN], false],
]);

const strToStrDate = normaliserPage.jsStrToStrDate;

table('jsStrToStrDate: separators become "/" and parts gain two digits', strToStrDate, [
  [['1.2.04', false], '01/02/2004'],
  [['1.2.04', true], '02/01/2004'],
  [['31-12-2004', false], '31/12/2004'],
  [['1.2-2004', false], '01/02/2004'],
  [['1/2/2004', false], '01/02/2004'],
  [['12/31/2004', true], '31/12/2004'],
  [['123/4/2004', false], '23/04/2004'],
  [['31/02/2004', false], '31/02/2004'],
]);

table('jsStrToStrDate: compact forms', strToStrDate, [
  [['311204', false], '31/12/2004'],
  [['311204', true], '12/31/2004'],
  [['31121975', false], '31/12/1975'],
  [['31122004', true], '12/31/2004'],
  [['010100', false], '01/01/2000'],
]);

table('jsStrToStrDate: two-digit years 00-74 are 20xx, 75-99 are 19xx', strToStrDate, [
  [['31/12/74', false], '31/12/2074'],
  [['31/12/75', false], '31/12/1975'],
  [['5/6/00', false], '05/06/2000'],
  [['1/1/08', false], '01/01/2008'],
  [['1/1/09', false], '01/01/2009'],
  [['1/1/99', false], '01/01/1999'],
  [['1/1/50', false], '01/01/2050'],
  [['1/2/123', false], '01/02/12023'],
  // A one-character year: the last two characters "/3" are expanded, then the parts are cut at the
  // positions found before the expansion.
  [['1/2/3', false], '01/0219/3'],
]);

table('jsStrToStrDate: odd shapes come out as the positions make them', strToStrDate, [
  [['12/2004', false], '12/002004'],
  [['12/2004', true], '0012/2004'],
  [['1234567', false], '0000123452067'],
  [['', false], '000019'],
]);

table('jsStrToStrDate: bSwap is taken as true or false by JavaScript rules', strToStrDate, [
  [['1/2/2004', 1], '02/01/2004'],
  [['1/2/2004', 'yes'], '02/01/2004'],
  [['1/2/2004', 0], '01/02/2004'],
  [['1/2/2004', ''], '01/02/2004'],
  [['1/2/2004', undefined], '01/02/2004'],
]);

test('jsStrToStrDate keeps its positions to itself', () => {
  const page = pageWith('GenJsStrToStrDate');
  page.jsStrToStrDate('1.2.04', false);
  assert.equal('p1' in page, false);
  assert.equal('p2' in page, false);
});

test('both scripts in one page define seven distinct functions and work side by side', () => {
  const page = pageWith('GenJsCheckDate', 'GenJsStrToStrDate');
  const functions = Object.keys(page).filter((name) => typeof page[name] === 'function').sort();
  assert.deepEqual(functions, [
    'jsCheckDate',
    'jsCheckDateFormat',
    'jsStrToStrDate',
    'jsStringReplacejsCheckDate',
    'jsStringReplacejsCheckDateFormat',
    'jsStringReplacejsStrToStrDate',
    'jsTestCeiljsCheckDateFormat',
  ]);
  const typed = '1.2.04';
  assert.equal(page.jsCheckDate(typed), true);
  assert.equal(page.jsStrToStrDate(typed, false), '01/02/2004');
  assert.equal(page.jsCheckDateFormat(page.jsStrToStrDate(typed, false), 'dd/mm/yyyy'), true);
});
