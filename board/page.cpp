#include "board/page.h"

namespace gulpo::board {

const char* const kBoardPageHtml = R"html(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Gulpo hi-score board</title>
<link rel="stylesheet" href="/board.css">
</head>
<body>
<h1>Gulpo hi-score board</h1>
<p class="note" id="about"><strong>Verified</strong> means that the recorded inputs of each entry play back,
under these rules, to exactly the score shown: the board replayed them when they arrived, and anyone can
download an entry and check it again with <code>gulpo-sim --verify</code>. It does not prove that a person
played those inputs live, by hand, in real time.</p>
<p><a href="/play/">Play Gulpo</a></p>
<p><label for="pace">Games played at</label>
<select id="pace">
<option value="100" selected>full pace (the main lists)</option>
<option value="90">90% pace</option>
<option value="80">80% pace</option>
<option value="70">70% pace</option>
<option value="60">60% pace</option>
<option value="50">50% pace</option>
</select></p>
<section id="normal"><h2>Normal speed</h2></section>
<section id="turbo"><h2>Turbo speed</h2></section>
<section id="expert"><h2>Expert speed</h2></section>
<script src="/board.js"></script>
</body>
</html>
)html";

const char* const kBoardPageStyle = R"css(body { font-family: sans-serif; background: #101018; color: #e8e8f0; margin: 2em auto; max-width: 56em; padding: 0 1em; }
h1 { color: #ffd040; }
h2 { margin-top: 1.5em; }
table { border-collapse: collapse; width: 100%; }
th, td { text-align: left; padding: 0.25em 0.75em; border-bottom: 1px solid #303048; }
td.number { text-align: right; font-variant-numeric: tabular-nums; }
a { color: #80c0ff; }
.empty, .note { color: #a0a0b8; }
.error { color: #ff8080; }
)css";

// Every value from the server goes into the page through textContent or an
// attribute set from a number: a name is never read as markup.
const char* const kBoardPageScript = R"js('use strict';
function cell(row, text, number) {
  const td = document.createElement('td');
  td.textContent = String(text);
  if (number) td.className = 'number';
  row.appendChild(td);
  return td;
}

function link(td, text, href, download) {
  const a = document.createElement('a');
  a.textContent = text;
  a.href = href;
  if (download) a.setAttribute('download', download);
  td.appendChild(a);
  td.appendChild(document.createTextNode(' '));
}

function table(section, board) {
  if (board.entries.length === 0) {
    const p = document.createElement('p');
    p.className = 'empty';
    p.textContent = 'No entries yet.';
    section.appendChild(p);
    return;
  }
  const t = document.createElement('table');
  const head = t.createTHead().insertRow();
  for (const h of ['Rank', 'Name', 'Score', 'Level', 'Date', '']) {
    const th = document.createElement('th');
    th.textContent = h;
    head.appendChild(th);
  }
  const body = t.createTBody();
  for (const e of board.entries) {
    const row = body.insertRow();
    row.dataset.id = String(Number(e.id));
    cell(row, e.rank, true);
    cell(row, e.name).className = 'name';
    cell(row, e.score, true);
    cell(row, e.level, true);
    cell(row, String(e.date).slice(0, 10));
    const recording = '/api/v1/games/' + Number(e.id) + '/recording';
    const actions = cell(row, '');
    link(actions, 'watch', '/play/?watch=' + recording);
    link(actions, 'download', recording, 'gulpo-board-' + Number(e.id) + '.script');
  }
  section.appendChild(t);
  if (board.total > board.entries.length) {
    const p = document.createElement('p');
    p.className = 'note';
    p.textContent = 'The best ' + board.entries.length + ' of ' + board.total + ' entries.';
    section.appendChild(p);
  }
}

// A slower pace makes lists of its own: a game's pace is a claim of its
// stamp, and the main lists are those of full pace.
function pace() {
  return String(Number(document.getElementById('pace').value) || 100);
}

async function show(speed) {
  const section = document.getElementById(speed);
  while (section.lastChild && section.lastChild.nodeName !== 'H2') section.removeChild(section.lastChild);
  try {
    const answer = await fetch('/api/v1/board?speed=' + speed + '&pace=' + pace() + '&limit=100');
    const board = await answer.json();
    if (!answer.ok) throw new Error(board.error || answer.statusText);
    table(section, board);
  } catch (e) {
    const p = document.createElement('p');
    p.className = 'error';
    p.textContent = 'The board could not be read: ' + e.message;
    section.appendChild(p);
  }
}

function showAll() {
  document.body.dataset.ready = 'no';
  return Promise.all(['normal', 'turbo', 'expert'].map(show)).then(() => { document.body.dataset.ready = 'yes'; });
}

document.getElementById('pace').addEventListener('change', showAll);
showAll();
)js";

}  // namespace gulpo::board
