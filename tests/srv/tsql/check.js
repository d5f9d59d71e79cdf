// Parses SQL Server statements: argv[2] is a JSON file [{"name": ..., "sql": ...}].
// Prints "name: error" for each statement that does not parse; exit code 1 then.
const fs = require('fs');
const { Parser } = require('node-sql-parser');

const statements = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const parser = new Parser();
let failures = 0;
for (const s of statements) {
  try {
    parser.astify(s.sql, { database: 'TransactSQL' });
  } catch (e) {
    failures++;
    console.log(`${s.name}: ${String(e.message).slice(0, 300)}`);
  }
}
console.log(`${statements.length - failures} of ${statements.length} statements parse`);
process.exit(failures ? 1 : 0);
