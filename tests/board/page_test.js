// The board's page in headless Chromium: the figures in its DOM are the database's, and a
// mark made meanwhile shows within 2 s without a reload. Usage: node page_test.js URL
"use strict";
const { execFileSync } = require("child_process");
const fs = require("fs");
const puppeteer = require("puppeteer-core");

const url = process.argv[2];
const chromium = process.env.CHROMIUM || "/usr/bin/chromium";
const SKIP = 77;

function sql(text) {
  return execFileSync("mariadb", ["--no-defaults", "-S", process.env.HLASATEL_DB_SOCKET, "-uroot",
                                  "--batch", "--skip-column-names", process.env.HLASATEL_DB_NAME,
                                  "-e", text], { encoding: "utf8" });
}

// Today's pieces by course (orders not cancelled, with pieces), and by terminal and course
// of diners valid today (what the terminals' displays count), as the test reads them itself.
const TODAY = `from tobjednavky o join tchody ch on o.chod_id = ch.chod_id
  where o.datum = curdate() and o.platne >= 0 and o.kusu > 0`;
const OWED_AT_TERMINAL = `from tobjednavky o join tchody ch on o.chod_id = ch.chod_id
  join rtr_messes r on r.meal_id = o.chod_id join tstravnici s on o.stravnik_id = s.stravnik_id
  where o.datum = curdate() and o.platne >= 0 and o.kusu > 0 and s.platnostod <= o.datum
  and (s.platnostdo is null or s.platnostdo = '0000-00-00' or s.platnostdo >= o.datum)`;

function rows(text) {
  return text.trim().split("\n").filter(Boolean).map((line) => line.split("\t"));
}

function databaseFigures() {
  const figures = {};
  for (const [name, ordered, handed] of rows(
           sql(`select ch.chodtxt, sum(o.kusu), sum(o.VydanoKusu) ${TODAY} group by ch.chod_id`)))
    figures[name] = [+ordered, +handed, ordered - handed].join("/");
  for (const [terminal, code, ordered, handed] of rows(
           sql(`select r.terminal_id, ch.zkratkachodu, sum(o.kusu), sum(o.VydanoKusu)
                ${OWED_AT_TERMINAL} group by r.terminal_id, ch.chod_id`)))
    figures[`${terminal}:${code}`] = [+ordered, +handed, ordered - handed].join("/");
  return figures;
}

// The page's figures the same way: "name" for the totals' table rows, "terminal:code" for a
// terminal's courses (shown by their code, as its display shows them).
function pageFigures() {
  const figures = {};
  const read = (row, tag) => ["ordered", "handed_out", "remaining"]
                                 .map((c) => row.querySelector(tag + "." + c).textContent.trim())
                                 .join("/");
  for (const tr of document.querySelectorAll("#today tbody tr"))
    figures[tr.querySelector("td.name").textContent.trim()] = read(tr, "td");
  for (const card of document.querySelectorAll(".terminal"))
    for (const item of card.querySelectorAll(".item[data-code]"))
      figures[card.dataset.terminal + ":" + item.querySelector(".code").textContent.trim()] =
          read(item, "span");
  return figures;
}

function sameFigures(a, b) {
  return JSON.stringify(Object.entries(a).sort()) === JSON.stringify(Object.entries(b).sort());
}

async function main() {
  if (!fs.existsSync(chromium)) {
    console.log(`SKIP: no Chromium at ${chromium} (package chromium)`);
    return SKIP;
  }
  let browser;
  try {
    const args = ["--disable-gpu", "--disable-dev-shm-usage"];
    if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
    browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
  } catch (error) {
    console.log(`SKIP: Chromium cannot start: ${error.message}`);
    return SKIP;
  }
  const failures = [];
  const check = (ok, what) => { if (!ok) failures.push(what); };
  const mark = "UPDATE tobjednavky SET VydanoKusu = VydanoKusu + 1 WHERE objednavka_id = 2";
  let marked = false;
  try {
    const page = await browser.newPage();
    await page.goto(url, { waitUntil: "domcontentloaded" });
    check(await page.evaluate(() => document.documentElement.lang) === "cs", "page is Czech");
    const before = databaseFigures();
    await page.waitForFunction(`(${sameFigures})((${pageFigures})(), ${JSON.stringify(before)})`,
                               { timeout: 5000 })
        .catch(() => {});
    const shown = await page.evaluate(pageFigures);
    check(sameFigures(shown, before),
          `figures before the mark: page ${JSON.stringify(shown)}, database ${JSON.stringify(before)}`);
    check(Object.keys(before).length >= 3, "the fixture has today's courses");

    await page.evaluate(() => { window.sameDocument = true; });
    sql(mark);
    marked = true;
    const after = databaseFigures();
    check(!sameFigures(after, before), "the mark changes the figures");
    const shownInTime = await page
        .waitForFunction(`(${sameFigures})((${pageFigures})(), ${JSON.stringify(after)})`,
                         { timeout: 2000, polling: 50 })
        .then(() => true, () => false);
    check(shownInTime, `the mark within 2 s: page ${JSON.stringify(await page.evaluate(pageFigures))}, ` +
                       `database ${JSON.stringify(after)}`);
    check(await page.evaluate(() => window.sameDocument === true), "no reload");
  } finally {
    if (marked) sql(mark.replace("+ 1", "- 1"));
    await browser.close();
  }
  for (const failure of failures) console.error("FAILED: " + failure);
  if (!failures.length) console.log("page figures equal the database's, before and after a mark");
  return failures.length ? 1 : 0;
}

main().then((code) => process.exit(code), (error) => {
  console.error(error);
  process.exit(1);
});
