// Parses SQL Server texts with node-sql-parser (TransactSQL). Input: a JSON
// file holding [{"name": ..., "sql": ...}, ...]. Prints one line per text
// that does not parse (its name, the parser's message) and exits 1 then;
// prints how many texts parsed and exits 0 otherwise.
//
// Trigger DDL is beyond the parser's grammar (it has no DROP TRIGGER and no
// BEGIN ... END blocks, RETURN or multi-event triggers), so a trigger is
// checked in parts: DROP TRIGGER and the CREATE TRIGGER header against the
// T-SQL forms, and every statement of the body parsed on its own, with the
// block keywords taken out, "IF cond RETURN" parsed as "IF cond SELECT 1",
// and a LIKE pattern that is an expression put in parentheses (T-SQL takes
// any expression there, the parser only a parenthesised one).
'use strict';
const fs = require('fs');
const { Parser } = require('node-sql-parser');

const parser = new Parser();
const opt = { database: 'TransactSQL' };

// Calls f(i) for each position of `s` outside quotes and comments.
function outsideQuotes(s, f) {
  let q = null;
  for (let i = 0; i < s.length; i++) {
    const c = s[i];
    if (q) {
      if (c === q) q = null;
      continue;
    }
    if (c === "'" || c === '"') {
      q = c;
      continue;
    }
    f(i);
  }
}

function splitStatements(body) {
  const parts = [];
  let last = 0;
  outsideQuotes(body, (i) => {
    if (body[i] === ';') {
      parts.push(body.slice(last, i));
      last = i + 1;
    }
  });
  parts.push(body.slice(last));
  return parts;
}

// Replaces whole words (outside quotes) for which repl(word) gives a text.
function replaceWords(s, repl) {
  let out = '';
  let i = 0;
  const isWord = (c) => /[A-Za-z0-9_#@]/.test(c);
  let q = null;
  while (i < s.length) {
    const c = s[i];
    if (q) {
      out += c;
      if (c === q) q = null;
      i++;
      continue;
    }
    if (c === "'" || c === '"') {
      q = c;
      out += c;
      i++;
      continue;
    }
    if (isWord(c)) {
      let j = i;
      while (j < s.length && isWord(s[j])) j++;
      const w = s.slice(i, j);
      const r = repl(w.toUpperCase());
      out += r === undefined ? w : r;
      i = j;
      continue;
    }
    out += c;
    i++;
  }
  return out;
}

// LIKE <expression> -> LIKE (<expression>), up to the next AND, OR or the
// closing parenthesis of the enclosing group.
function parenthesiseLike(s) {
  const re = /\bLIKE\s+/gi;
  let m;
  let out = s;
  let offset = 0;
  while ((m = re.exec(s)) !== null) {
    let i = m.index + m[0].length;
    if (s[i] === '(') continue;
    let depth = 0;
    let j = i;
    let q = null;
    for (; j < s.length; j++) {
      const c = s[j];
      if (q) {
        if (c === q) q = null;
        continue;
      }
      if (c === "'") {
        q = c;
        continue;
      }
      if (c === '(') depth++;
      if (c === ')') {
        if (depth === 0) break;
        depth--;
      }
      if (depth === 0 && /^\s(AND|OR)\b/i.test(s.slice(j, j + 5))) break;
    }
    const expr = s.slice(i, j).trim();
    const start = i + offset;
    const end = j + offset;
    out = out.slice(0, start) + '(' + expr + ') ' + out.slice(end);
    offset += 3 + expr.length - (j - i);
  }
  return out;
}

function parse(sql) {
  parser.astify(sql, opt);
}

const trigger =
  /^\s*CREATE\s+TRIGGER\s+\w+\s+ON\s+\w+\s+(AFTER|FOR|INSTEAD\s+OF)\s+(INSERT|UPDATE|DELETE)(\s*,\s*(INSERT|UPDATE|DELETE))*\s+AS\s+BEGIN\b([\s\S]*)\bEND\s*;?\s*$/i;

function check(sql) {
  if (/^\s*DROP\s+TRIGGER\b/i.test(sql)) {
    if (!/^\s*DROP\s+TRIGGER\s+(\w+\.)?\w+\s*;?\s*$/i.test(sql)) throw new Error('not a DROP TRIGGER of one name');
    return;
  }
  if (/^\s*CREATE\s+TRIGGER\b/i.test(sql)) {
    const m = trigger.exec(sql);
    if (!m) throw new Error('CREATE TRIGGER header or BEGIN ... END body not recognised');
    for (let part of splitStatements(m[5])) {
      part = replaceWords(part, (w) => (w === 'BEGIN' || w === 'END' ? ' ' : undefined)).trim();
      if (!part || /^RETURN$/i.test(part)) continue;
      part = part.replace(/\bRETURN\s*$/i, 'SELECT 1');
      part = parenthesiseLike(part);
      try {
        parse(part);
      } catch (e) {
        throw new Error(String(e.message || e).split('\n')[0] + ' in: ' + part.replace(/\s+/g, ' ').slice(0, 120));
      }
    }
    return;
  }
  parse(sql);
}

const file = process.argv[2];
if (!file) {
  console.error('usage: node check_tsql.js TEXTS.json');
  process.exit(2);
}
const texts = JSON.parse(fs.readFileSync(file, 'utf8'));
let failed = 0;
for (const t of texts) {
  try {
    check(t.sql);
  } catch (e) {
    failed++;
    console.log(`${t.name}: ${String(e.message || e).split('\n')[0]}`);
  }
}
if (failed) {
  console.log(`${failed} of ${texts.length} texts do not parse as T-SQL`);
  process.exit(1);
}
console.log(`${texts.length} texts parse as T-SQL`);
