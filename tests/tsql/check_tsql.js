#!/usr/bin/env node
// Checks the ERP statements (src/*/sql/erp/*.sql) against SQL Server's dialect, which is
// not available here: each file is parsed with the T-SQL grammar after its :name
// parameters become @name, and linted for what both servers must accept but the grammar
// lets through.
//   node check_tsql.js <source root>   checks every ERP statement file
//   node check_tsql.js --self-test     checks the checker against known good and bad statements
'use strict';

const fs = require('fs');
const path = require('path');
let antlr, tsql;
try {
    antlr = require('antlr4ts');
    tsql = require('antlr4ts-sql');
} catch (e) {
    console.error(`the T-SQL grammar is not installed beside this script (${e.message.split('\n')[0]}); run scripts/setup.sh`);
    process.exit(1);
}
const { CharStreams, CommonTokenStream } = antlr;
const { TSqlLexer, TSQLGrammar, CaseChangingStream } = tsql;

// Splits a statement into code, quoted text and comments, the way data/NamedSql.cpp does.
function scan(sql) {
    const parts = [];
    const n = sql.length;
    let i = 0;
    let code = '';
    const flush = () => {
        if (code) parts.push({ kind: 'code', text: code });
        code = '';
    };
    const isNameStart = (c) => /[\p{L}_]/u.test(c);
    const isNameChar = (c) => /[\p{L}\p{N}_]/u.test(c);
    while (i < n) {
        const c = sql[i];
        if (c === "'" || c === '"' || c === '`' || c === '[') {
            const close = c === '[' ? ']' : c;
            let j = i + 1;
            while (j < n) {
                if (sql[j] === close) {
                    if (close !== ']' && j + 1 < n && sql[j + 1] === close) { j += 2; continue; }
                    break;
                }
                if (sql[j] === '\\' && close !== ']' && j + 1 < n) { j += 2; continue; }
                ++j;
            }
            j = Math.min(j + 1, n);
            flush();
            parts.push({ kind: 'quoted', quote: c, text: sql.slice(i, j) });
            i = j;
        } else if (c === '-' && sql[i + 1] === '-') {
            let j = sql.indexOf('\n', i);
            if (j < 0) j = n;
            flush();
            parts.push({ kind: 'comment', text: sql.slice(i, j) });
            i = j;
        } else if (c === '/' && sql[i + 1] === '*') {
            let j = sql.indexOf('*/', i + 2);
            j = j < 0 ? n : j + 2;
            flush();
            parts.push({ kind: 'comment', text: sql.slice(i, j) });
            i = j;
        } else if (c === ':' && sql[i + 1] === ':') {
            code += '::';
            i += 2;
        } else if (c === ':' && i + 1 < n && isNameStart(sql[i + 1])) {
            let j = i + 1;
            while (j < n && isNameChar(sql[j])) ++j;
            code += '@' + sql.slice(i + 1, j);  // same length: lines and columns stay
            i = j;
        } else {
            code += c;
            ++i;
        }
    }
    flush();
    return parts;
}

// The statement as SQL Server would get it: named parameters as @name.
function toTsql(sql) {
    return scan(sql).map((p) => p.text).join('');
}

// The code alone, quoted texts and comments blanked to spaces (line ends kept).
function codeOnly(parts) {
    return parts.map((p) => {
        if (p.kind === 'code') return p.text;
        const blank = p.text.replace(/[^\n]/g, ' ');
        return p.kind === 'quoted' ? p.quote + blank.slice(1) : blank;
    }).join('');
}

function lineCol(text, index) {
    const before = text.slice(0, index);
    const line = (before.match(/\n/g) || []).length + 1;
    return { line, col: index - before.lastIndexOf('\n') };
}

// Index just past the parenthesis that closes the one at `open`, or -1.
function closingParen(code, open) {
    let depth = 0;
    for (let i = open; i < code.length; ++i) {
        if (code[i] === '(') ++depth;
        else if (code[i] === ')' && --depth === 0) return i + 1;
    }
    return -1;
}

// Words that may follow a derived table's ')' without being its alias.
const notAnAlias = new Set(['WHERE', 'GROUP', 'ORDER', 'HAVING', 'UNION', 'EXCEPT', 'INTERSECT', 'ON', 'LEFT',
    'RIGHT', 'INNER', 'FULL', 'CROSS', 'OUTER', 'JOIN', 'WINDOW', 'FOR', 'OPTION']);

// Types both servers' CAST() takes (MariaDB has no NVARCHAR, BIGINT, NUMERIC, MONEY; SQL Server no SIGNED).
const castTypes = new Set(['CHAR', 'NCHAR', 'VARCHAR', 'DECIMAL', 'INT', 'FLOAT', 'DATE', 'DATETIME', 'TIME']);

// What both servers must accept and the grammar does not see. Each rule finds offsets in the code.
const rules = [
    { re: /\|\|/g, msg: "'||' is OR on MariaDB and no operator on SQL Server: use CONCAT()" },
    { re: /\bISNULL\s*\(/gi, msg: 'ISNULL() is SQL Server only (a test on MariaDB): use COALESCE()' },
    { re: /\bIFNULL\s*\(/gi, msg: 'IFNULL() is MariaDB only: use COALESCE()' },
    { re: /\bLIMIT\b/gi, msg: 'LIMIT is MariaDB only' },
    { re: /\bSELECT\s+(?:ALL\s+|DISTINCT\s+)?TOP\b/gi, msg: 'TOP is SQL Server only' },
    { re: /`/g, msg: 'backtick quoting is MariaDB only' },
    { re: /\[/g, msg: 'bracket quoting is SQL Server only' },
    { re: /\bCONVERT\s*\(/gi, msg: 'CONVERT() takes its arguments in opposite orders on the two servers, and a style only on SQL Server: use CAST()' },
    { re: /\bDATENAME\s*\(/gi, msg: 'DATENAME() is SQL Server only: compute the name in the program' },
    { re: /\bNOW\s*\(\s*\)/gi, msg: 'NOW() is MariaDB only: use CURRENT_TIMESTAMP' },
    { re: /\b(?:IIF|GETDATE|LEN|CHARINDEX|DATEADD|DATEPART)\s*\(/gi, msg: 'a SQL Server only function' },
    { re: /\b(?:IF|CURDATE|DATE_FORMAT|STR_TO_DATE|GROUP_CONCAT|SUBSTRING_INDEX|LOCATE|DATE_ADD|DATE_SUB)\s*\(/gi, msg: 'a MariaDB only function' },
    { re: /\bDATEDIFF\s*\(/gi, msg: 'DATEDIFF() takes different arguments on the two servers' },
    {
        msg: `CAST() to a type one of the servers lacks: use one of ${[...castTypes].join(', ')}`,
        find(code) {
            const hits = [];
            const re = /\bCAST\s*\(/gi;
            let m;
            while ((m = re.exec(code))) {
                const open = code.indexOf('(', m.index);
                const end = closingParen(code, open);
                if (end < 0) continue;
                const inner = code.slice(open + 1, end - 1);
                let flat = inner;
                while (/\([^()]*\)/.test(flat)) flat = flat.replace(/\([^()]*\)/g, '<>');
                const type = /\bAS\s+([\p{L}_][\p{L}\p{N}_]*)\s*(?:<>)?\s*$/iu.exec(flat);
                if (!type || !castTypes.has(type[1].toUpperCase()) || /\(\s*MAX\s*\)\s*$/i.test(inner))
                    hits.push(m.index);
            }
            return hits;
        },
    },
    {
        msg: 'a derived table needs an alias on both servers',
        find(code) {
            const hits = [];
            const re = /\b(?:FROM|JOIN|APPLY)\s*\(\s*SELECT\b/gi;
            let m;
            while ((m = re.exec(code))) {
                const open = code.indexOf('(', m.index);
                const end = closingParen(code, open);
                if (end < 0) continue;  // the parser reports the unbalanced text
                const next = /^\s*(AS\b|[\p{L}_@#"][\p{L}\p{N}_@#$"]*)?/u.exec(code.slice(end));
                const word = next && next[1] ? next[1].toUpperCase() : '';
                if (!word || notAnAlias.has(word)) hits.push(end - 1);
            }
            return hits;
        },
    },
];

function lint(sql) {
    const code = codeOnly(scan(sql));
    const problems = [];
    for (const rule of rules) {
        const offsets = rule.find ? rule.find(code) : [...code.matchAll(rule.re)].map((m) => m.index);
        for (const at of offsets) problems.push({ ...lineCol(code, at), msg: rule.msg });
    }
    return problems;
}

function parse(sql) {
    const text = toTsql(sql);
    const lines = text.split('\n');
    const problems = [];
    const listener = {
        syntaxError(_recognizer, _symbol, line, col, msg) {
            // The upper-casing stream shows the parser no text of its own: quote the source instead,
            // and keep the list of expected tokens short.
            const near = (lines[line - 1] || '').slice(col).trim().split(/\s+/)[0] || 'end of text';
            const short = msg.replace(/ expecting .*$/s, '').replace(/ '[^']*'/g, '').replace(/ at(?: input)?:?$/, '');
            problems.push({ line, col: col + 1, msg: `${short} near '${near}'` });
        },
    };
    // The grammar's keywords are upper case; the stream shows it upper-cased text.
    const lexer = new TSqlLexer(new CaseChangingStream(CharStreams.fromString(text), true));
    lexer.removeErrorListeners();
    lexer.addErrorListener(listener);
    const parser = new TSQLGrammar.TSqlParser(new CommonTokenStream(lexer));
    parser.removeErrorListeners();
    parser.addErrorListener(listener);
    parser.tsql_file();
    return problems;
}

function check(sql) {
    return [...parse(sql).map((p) => ({ ...p, msg: 'T-SQL: ' + p.msg })), ...lint(sql)]
        .sort((a, b) => a.line - b.line || a.col - b.col);
}

function erpFiles(root) {
    const src = path.join(root, 'src');
    const files = [];
    for (const sub of fs.readdirSync(src, { withFileTypes: true })) {
        if (!sub.isDirectory()) continue;
        const dir = path.join(src, sub.name, 'sql', 'erp');
        if (!fs.existsSync(dir)) continue;
        for (const f of fs.readdirSync(dir).sort())
            if (f.endsWith('.sql')) files.push(path.join(dir, f));
    }
    return files;
}

function checkTree(root) {
    const files = erpFiles(root);
    if (files.length === 0) {
        console.error(`no ERP statement found under ${path.join(root, 'src/*/sql/erp/*.sql')}`);
        return 1;
    }
    let bad = 0;
    for (const file of files) {
        const rel = path.relative(root, file);
        const problems = check(fs.readFileSync(file, 'utf8').replace(/^\uFEFF/, ''));
        for (const p of problems) console.error(`${rel}:${p.line}:${p.col}: ${p.msg}`);
        if (problems.length) ++bad;
        else console.log(`ok   ${rel}`);
    }
    console.log(`${files.length - bad} passed, ${bad} failed`);
    return bad ? 1 : 0;
}

// Statements the check must accept ('ok'), or that the grammar or the lint must reject.
const samples = [
    ['ok', 'SELECT a.Code, a.Name1 FROM BCItem a WHERE a.Code >= :Code1 AND a.Code <= :Code2'],
    ['ok', "SELECT COALESCE(SUM(Qty), 0) AS q FROM BCAPINVOICESUB WHERE DocDate >= :D1 AND ItemCode = N'ปูน'"],
    ['ok', "SELECT CONCAT(a.DocNo, '-', a.Code) AS k, CASE WHEN a.X = 1 THEN 'y' ELSE 'n' END AS f, YEAR(a.DocDate) AS y FROM T a"],
    ['ok', 'SELECT B.Code FROM (SELECT H.Code FROM BCITEM H) B LEFT JOIN BCItemGroup G ON B.Code = G.Code'],
    ['ok', 'SELECT B.Code FROM (SELECT H.Code FROM BCITEM H) AS B WHERE B.Code > :c'],
    ['ok', 'SELECT a.Code, (SELECT MAX(b.Qty) FROM S b WHERE b.Code = a.Code) FROM T a'],
    ['ok', 'SELECT a.Code FROM T a WHERE a.Code IN (SELECT b.Code FROM S b) GROUP BY a.Code HAVING COUNT(*) > 1 ORDER BY a.Code'],
    ['ok', 'SELECT "a" AS x FROM T'],  // double quotes: the grammar and both servers take them
    ['ok', "SELECT 'it''s :not a parameter -- nor a comment' AS t, RIGHT(Code, 2) AS r FROM T -- :nor here"],
    ['ok', 'SELECT CAST(a.Qty AS DECIMAL(18, 2)) AS q, CURRENT_TIMESTAMP AS n FROM T a /* ISNULL( in a comment */'],
    ['ok', 'select a.code from t a\nunion all\nselect b.code from s b'],
    ['ok', "SELECT CAST(CAST(a.Qty AS INT) AS CHAR(12)) AS c, CAST(CONCAT(a.Y, '-01-01') AS DATE) AS d FROM T a"],
    ['grammar', 'SELECT Code FROM BCItem LIMIT 10'],
    ['grammar', 'SELECT `Code` FROM BCItem'],
    ['grammar', 'INSERT INTO T (a) VALUES (:a) ON DUPLICATE KEY UPDATE a = :a'],
    ['grammar', 'SELECT Code FROM BCItem WHERE'],
    ['grammar', 'SELECT Code, FROM BCItem'],
    ['grammar', 'SELECT Code FROM BCItem WHERE Code = :c)'],
    ['grammar', 'SELECT IF(a = 1, 2, 3) FROM T'],
    ['lint', 'SELECT Code FROM BCItem LIMIT 10'],
    ['lint', 'SELECT `Code` FROM BCItem'],
    ['lint', "SELECT Code || '-' FROM BCItem"],
    ['lint', 'SELECT ISNULL(Qty, 0) FROM T'],
    ['lint', 'SELECT IFNULL(Qty, 0) FROM T'],
    ['lint', 'SELECT TOP 10 Code FROM T'],
    ['lint', 'SELECT DISTINCT TOP (5) Code FROM T'],
    ['lint', 'SELECT CONVERT(varchar(10), DocDate, 120) FROM T'],
    ['lint', 'SELECT CONVERT(INT, Qty) FROM T'],
    ['lint', 'SELECT DATENAME(month, DocDate) FROM T'],
    ['lint', 'SELECT NOW() AS n FROM T'],
    ['lint', 'SELECT [Code] FROM T'],
    ['lint', 'SELECT B.Code FROM (SELECT H.Code FROM BCITEM H) WHERE 1 = 1'],
    ['lint', 'SELECT Code FROM (SELECT Code FROM BCITEM)'],
    ['lint', 'SELECT a.x FROM T a LEFT JOIN (SELECT Code FROM S) ON a.x = Code'],
    ['lint', 'SELECT GETDATE() FROM T'],
    ['lint', "SELECT DATE_FORMAT(DocDate, '%Y') FROM T"],
    ['lint', 'SELECT IF(a = 1, 2, 3) FROM T'],
    ['lint', 'SELECT DATEDIFF(day, a, b) FROM T'],
    ['lint', 'SELECT CAST(Qty AS SIGNED) FROM T'],
    ['lint', 'SELECT CAST(Name AS NVARCHAR(40)) FROM T'],
    ['lint', 'SELECT CAST(Qty AS NUMERIC(18, 2)) FROM T'],
    ['lint', 'SELECT CAST(Name AS VARCHAR(MAX)) FROM T'],
    ['lint', 'SELECT CAST(CAST(Qty AS BIGINT) AS CHAR(20)) FROM T'],
];

function selfTest() {
    let failed = 0;
    for (const [expect, sql] of samples) {
        const problems = expect === 'ok' ? check(sql) : expect === 'grammar' ? parse(sql) : lint(sql);
        const ok = expect === 'ok' ? problems.length === 0 : problems.length > 0;
        if (!ok) ++failed;
        const what = expect === 'ok' ? 'accepted' : `${expect} rejects`;
        const why = problems.length ? `: ${problems[0].msg}` : '';
        console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}  ${sql.replace(/\n/g, ' ')}${why}`);
    }
    // The parameter mapping keeps quoted texts, comments and '::' as they are.
    const mapped = toTsql("SELECT :a, ':b', x::int, [c:d] -- :e\n/* :f */ :G1");
    const expected = "SELECT @a, ':b', x::int, [c:d] -- :e\n/* :f */ @G1";
    if (mapped !== expected) {
        ++failed;
        console.log(`FAIL parameter mapping: ${JSON.stringify(mapped)}`);
    } else {
        console.log('ok   parameter mapping');
    }
    // A fault is reported at its line.
    const at = check('SELECT a\nFROM T\nLIMIT 5');
    if (!at.length || at[0].line !== 3) {
        ++failed;
        console.log(`FAIL line of a fault: ${JSON.stringify(at)}`);
    } else {
        console.log('ok   line of a fault');
    }
    console.log(`${samples.length + 2 - failed} passed, ${failed} failed`);
    return failed ? 1 : 0;
}

const arg = process.argv[2];
if (!arg) {
    console.error('usage: check_tsql.js <source root> | --self-test');
    process.exit(2);
}
process.exit(arg === '--self-test' ? selfTest() : checkTree(path.resolve(arg)));
