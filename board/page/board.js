// The kitchen board: draws today's courses and the counters from the server's JSON, first
// from /api/today and /api/counters, then from every server-sent event.
"use strict";

const previous = new Map(); // row key -> figures last drawn, to flash what changed

function cell(text, className) {
  const td = document.createElement("td");
  td.className = className;
  td.textContent = text;
  return td;
}

function courseRows(tbody, courses, keyPrefix) {
  tbody.replaceChildren();
  for (const course of courses) {
    const tr = document.createElement("tr");
    tr.dataset.course = course.name;
    tr.append(cell(course.name, "name"), cell(course.ordered, "ordered"),
              cell(course.handed_out, "handed_out"), cell(course.remaining, "remaining"));
    if (course.remaining <= 0) tr.classList.add("done");
    const key = keyPrefix + course.name;
    const figures = [course.ordered, course.handed_out, course.remaining].join("/");
    if (previous.has(key) && previous.get(key) !== figures) tr.classList.add("changed");
    previous.set(key, figures);
    tbody.append(tr);
  }
}

function drawToday(today) {
  const courses = today.courses || [];
  courseRows(document.querySelector("#today tbody"), courses, "");

  const section = document.getElementById("terminals");
  section.replaceChildren();
  for (const terminal of today.terminals || []) {
    const div = document.createElement("div");
    div.className = "terminal";
    div.dataset.terminal = terminal.terminal;
    const h2 = document.createElement("h2");
    h2.textContent = "Výdejní místo " + terminal.terminal;
    const table = document.createElement("table");
    const tbody = document.createElement("tbody");
    table.append(tbody);
    courseRows(tbody, terminal.courses, "t" + terminal.terminal + ":");
    div.append(h2, table);
    section.append(div);
  }

  const database = document.getElementById("database");
  const failed = today.database && !today.database.ok;
  database.hidden = !failed;
  // No courses because the database cannot be read is not "nothing ordered".
  document.getElementById("empty").hidden = courses.length > 0 || failed;
  database.textContent = failed ? "Databáze nedostupná, čísla mohou být stará: " +
                                  today.database.error : "";
}

function drawCounters(data) {
  const counters = data.counters || [];
  const section = document.getElementById("counters");
  section.hidden = counters.length === 0;
  const list = section.querySelector("ul");
  list.replaceChildren();
  for (const counter of counters) {
    const li = document.createElement("li");
    li.className = counter.level;
    li.dataset.address = counter.address;
    const light = document.createElement("span");
    light.className = "light";
    const name = document.createElement("span");
    name.textContent = (counter.termid ? "Terminál " + counter.termid : counter.address) + " ";
    const reason = document.createElement("span");
    reason.className = "reason";
    reason.textContent = counter.reason;
    li.append(light, name, reason);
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
