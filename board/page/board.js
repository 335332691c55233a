// The kitchen board: draws today's courses and the counters from the server's JSON, first
// from /api/today and /api/counters, then from every server-sent event.
"use strict";

const previous = new Map(); // row key -> figures last drawn, to flash what changed

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// Marks a row whose figures changed since it was last drawn, so that the change catches the eye.
function flashIfChanged(row, key, course) {
  const figures = [course.ordered, course.handed_out, course.remaining].join("/");
  if (previous.has(key) && previous.get(key) !== figures) row.classList.add("changed");
  previous.set(key, figures);
  if (course.remaining <= 0) row.classList.add("done");
}

// The totals: one table row per course, by name.
function drawCourses(courses) {
  const tbody = document.querySelector("#today tbody");
  tbody.replaceChildren();
  for (const course of courses) {
    const tr = element("tr");
    tr.dataset.course = course.name;
    tr.append(element("td", "name", course.name), element("td", "ordered", course.ordered),
              element("td", "handed_out", course.handed_out),
              element("td", "remaining", course.remaining));
    flashIfChanged(tr, course.name, course);
    tbody.append(tr);
  }
}

// Each terminal's courses by their code, as its customer display names them.
function drawTerminals(terminals) {
  const section = document.getElementById("terminals");
  section.replaceChildren();
  for (const terminal of terminals) {
    const card = element("div", "terminal");
    card.dataset.terminal = terminal.terminal;
    card.append(element("h2", "", "Výdejní místo " + terminal.terminal));
    const heading = element("div", "item heading");
    for (const label of ["", "Obj.", "Vyd.", "Zbývá"]) heading.append(element("span", "", label));
    card.append(heading);
    for (const course of terminal.courses) {
      const item = element("div", "item");
      item.dataset.code = course.code;
      const code = element("span", "code", course.code);
      code.title = course.name;
      item.append(code, element("span", "ordered", course.ordered),
                  element("span", "handed_out", course.handed_out),
                  element("span", "remaining", course.remaining));
      flashIfChanged(item, terminal.terminal + ":" + course.code, course);
      card.append(item);
    }
    section.append(card);
  }
}

function drawToday(today) {
  const courses = today.courses || [];
  drawCourses(courses);
  drawTerminals(today.terminals || []);
  const database = document.getElementById("database");
  const failed = today.database && !today.database.ok;
  database.hidden = !failed;
  database.textContent = failed ? "Databáze nedostupná, čísla mohou být stará: " +
                                  today.database.error : "";
  // No courses because the database cannot be read is not "nothing ordered".
  document.getElementById("empty").hidden = courses.length > 0 || failed;
}

function drawCounters(data) {
  const counters = data.counters || [];
  const section = document.getElementById("counters");
  section.hidden = counters.length === 0;
  const list = section.querySelector("ul");
  list.replaceChildren();
  for (const counter of counters) {
    const li = element("li", counter.level);
    li.dataset.address = counter.address;
    li.append(element("span", "light"),
              element("span", "", (counter.termid ? "Terminál " + counter.termid
                                                   : counter.address) + " "),
              element("span", "reason", counter.reason));
    list.append(li);
  }
}

function showLink(live) {
  const link = document.getElementById("link");
  link.className = live ? "link-live" : "link-waiting";
  link.textContent = live ? "živě" : "připojuji…";
}

function tick() {
  document.getElementById("clock").textContent =
    new Date().toLocaleTimeString("cs-CZ", { hour: "2-digit", minute: "2-digit" });
}

async function load(url, draw) {
  try {
    const response = await fetch(url, { cache: "no-store" });
    if (response.ok) draw(await response.json());
  } catch (e) {
    // The event stream below brings the figures once the server answers.
  }
}

tick();
setInterval(tick, 10000);
load("/api/today", drawToday);
load("/api/counters", drawCounters);
const events = new EventSource("/events");
events.addEventListener("open", () => showLink(true));
events.addEventListener("error", () => showLink(false));
events.addEventListener("today", (e) => drawToday(JSON.parse(e.data)));
events.addEventListener("counters", (e) => drawCounters(JSON.parse(e.data)));
