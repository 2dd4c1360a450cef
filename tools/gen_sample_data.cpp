// Prints deterministic sample data as SQL for the ERP stand-in ("zel63", "tarnbeck63") and
// the exchange databases ("kr_report", "zel"). The same arguments always give the same bytes.
//
//   gen_sample_data [--items N] [--documents N] [--lines N] [--seed S] [--today YYYY-MM-DD]
//                   [--only erp|exchange] [--line-token TEXT] [--slack-url URL]
//                   [--db-prefix P] [--stats] [--days N] [--main-erp-only]
//                   [--deposits N] [--deposit-uses N] [--gr-lines N] [--ir-lines N]
//
// --documents is per document kind; --lines is the number of movement lines of the main ERP,
// shared by BCAPINVOICESUB, BCIRSUB, BCARINVOICESUB, BCCreditNoteSub, BCStkIssueSub and
// BCSTKAdjustSub. Either one follows from the other when only one is given (about four lines
// per document). The second ERP gets the same items and half the documents and lines.
// --days is the span of the document dates back from --today (547, eighteen months, unless
// given). The report benchmarks scale their own tables: --deposits and --deposit-uses set
// BCARDeposit and the number of BCARDepositUse rows spread over them; --gr-lines sets about how
// many lines of BCAPINVOICESUB belong to goods receipts (four to a document; a quarter as many
// again go to other supplier documents) and --ir-lines the BCIRSUB lines against them, split
// into as many parts as it takes.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------
// Determinism: our own generator, since std distributions differ between libraries.

class Rng {
public:
    // The seed is taken as it comes, so nearby seeds start from nearby states; stream() spreads
    // them before it builds a generator.
    explicit Rng(uint64_t seed) : s_(seed) {}
    // The state is a plain counter moved on by a fixed odd step, and the mixing works on the copy
    // z, so a draw depends only on the seed and on how many draws came before it. The overflow is
    // unsigned and wraps by definition, which keeps the sequence equal on every platform.
    uint64_t next()
    {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Inclusive range.
    int64_t range(int64_t lo, int64_t hi) { return lo + int64_t(next() % uint64_t(hi - lo + 1)); }
    // Takes one draw whatever p is: 0 gives false for all draws and 100 gives true for all.
    // Adding, removing or moving such a call shifts every later draw of the same stream, and with
    // it the rest of that part of the data.
    bool percent(int p) { return range(0, 99) < p; }
    bool permille(int p) { return range(0, 999) < p; }
    // The vector must not be empty, since range(0, -1) would take a remainder by zero. The result
    // refers into the vector and costs one draw. As the draw is reduced by the size, adding one
    // entry to a name table changes the picks made from it for the same seed.
    template <class T>
    const T &pick(const std::vector<T> &v) { return v[size_t(range(0, int64_t(v.size()) - 1))]; }

private:
    uint64_t s_;
};

// Each part of the data draws from its own stream, so one part does not shift another.
Rng stream(uint64_t seed, uint64_t part, uint64_t erp)
{
    // Multiplying by an odd constant keeps different seeds different. The part goes in from bit 32
    // up and the ERP index from bit 48 up; with the parts used here (1 to 80) and the indexes 0
    // and 1 the two do not overlap. Give a new part of the data a number of its own, or it will
    // repeat the draws of another.
    Rng r(seed * 0x2545F4914F6CDD1Dull ^ (part << 32) ^ (erp << 48) ^ 0x5A17ull);
    r.next();
    return r;
}

// ---------------------------------------------------------------------------------------
// Calendar (days since 1970-01-01, proleptic Gregorian).

int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March, so the leap day falls at its end: January and February
    // become months 10 and 11 of the year before. Traced for 1970-01-01: year 1969, era 4, yoe
    // 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    // Integer division cuts towards zero, so years below zero are moved down first to land in the
    // era that holds them; yoe then stays within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// The inverse of daysFromCivil, through the same March-based year. Day 0 becomes 719468, which is
// era 4 and doe 135080; that gives yoe 369, doy 306 and mp 10, and so the first of January, with
// the year raised by one to 1970.
void civilFromDays(int64_t z, int &y, int &m, int &d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Taking out the leap days counted so far leaves years of 365 days, so that a plain division
    // finds the year of the era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(int64_t(yoe) + era * 400 + (m <= 2));
}

// A moment: a day and milliseconds into it.
struct Stamp {
    int64_t day = 0;
    // Expected to stay below 86400000: stampText() does not carry a larger value over into the
    // day.
    int64_t ms = 0;
};

std::string dateText(int64_t day)
{
    int y, m, d;
    civilFromDays(day, y, m, d);
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, m, d);
    return b;
}

// Works the clock out of the milliseconds by division alone. 86399500 ms gives 23 hours, 59
// minutes, 59 seconds and 500 ms, written as 23:59:59.500.
std::string stampText(Stamp s)
{
    char b[40];
    const int64_t h = s.ms / 3600000, mi = s.ms / 60000 % 60, se = s.ms / 1000 % 60, ms = s.ms % 1000;
    std::snprintf(b, sizeof b, "%s %02d:%02d:%02d.%03d", dateText(s.day).c_str(), int(h), int(mi), int(se), int(ms));
    return b;
}

// Document numbers carry the Buddhist-era year and the month: "6806" for June 2025.
std::string yymm(int64_t day)
{
    int y, m, d;
    civilFromDays(day, y, m, d);
    char b[8];
    std::snprintf(b, sizeof b, "%02d%02d", (y + 543) % 100, m);
    return b;
}

// ---------------------------------------------------------------------------------------
// Money in ten-thousandths, as SQL Server's money keeps it.

using Money = int64_t;
// Quantities use this scale as well: one piece is 10000 and two and a half are 25000. A bare
// integer passed where a Money is wanted would therefore count ten-thousandths.
constexpr Money kUnit = 10000;

// A satang is 100 of the units kept. The function also builds quantities, where baht(3, 50) is
// 35000 and stands for 3.5 units.
Money baht(int64_t b, int64_t satang = 0) { return b * kUnit + satang * 100; }
// Halves go away from zero. Division cuts towards zero, so the 50 is added with the sign of the
// amount: 12350 becomes 12400 and -12350 becomes -12400.
Money roundToSatang(Money m) { return (m >= 0 ? (m + 50) / 100 : (m - 50) / 100) * 100; }
// Both factors carry the scale of 10000, so one of them is divided out again. 2.5 units at 145
// baht are 25000 * 1450000 / 10000 = 3625000, or 362.5000. The product is formed in 64 bits before
// the division, which bounds how large quantity times price may get.
Money times(Money qty, Money price) { return roundToSatang(qty * price / kUnit); }
Money percentOf(Money m, int64_t pct) { return roundToSatang(m * pct / 100); }
// Works in thousandths: 1000 leaves the amount as it is and 1300 adds thirty percent. 145 baht at
// 1300 is 1450000 * 1300 / 1000 = 1885000, or 188.50.
Money scaled(Money m, int64_t permille) { return roundToSatang(m * permille / 1000); }

std::string moneyText(Money m)
{
    char b[40];
    // The sign is written separately because the whole part of a small negative amount is zero and
    // would lose it: -5000 has to come out as -0.5000.
    const char *sign = m < 0 ? "-" : "";
    const int64_t a = m < 0 ? -m : m;
    std::snprintf(b, sizeof b, "%s%" PRId64 ".%04" PRId64, sign, a / kUnit, a % kUnit);
    return b;
}

// ---------------------------------------------------------------------------------------
// SQL output: multi-row INSERTs of at most kBatch rows.

constexpr int kBatch = 1000;

class Out {
public:
    std::string buf;
    void put(const std::string &s) { buf += s; }
    // Writes once four mebibytes have gathered. put() does not test the size itself;
    // Insert::finish() and Erp::commit() call this after whole statements, and main() writes out
    // the remainder with flush().
    void maybeFlush()
    {
        if (buf.size() >= (size_t(4) << 20))
            flush();
    }
    void flush()
    {
        // A short write ends the program with status 1, as the SQL would be cut off. Standard
        // output has a buffer of its own, so a failure may also show only later, at the fflush()
        // in main().
        if (!buf.empty() && std::fwrite(buf.data(), 1, buf.size(), stdout) != buf.size()) {
            std::fprintf(stderr, "gen_sample_data: write failed: %s\n", std::strerror(errno));
            std::exit(1);
        }
        buf.clear();
    }
};

// Rows per table, counted in Insert::end() under the name with its database, so that the two ERPs
// are kept apart. Being a map, it gives the --stats listing a fixed, sorted order.
std::map<std::string, long long> g_counts;

// Rows collect in the statement's own buffer, so statements of several tables may be
// filled side by side; a full statement goes to the output whole.
class Insert {
public:
    // Keeps a reference to the output, which must outlive the statement. The head is built once
    // and written again at the start of each batch.
    Insert(Out &out, const std::string &table, const std::string &columns)
        : out_(out), table_(table), head_("INSERT INTO " + table + " (" + columns + ") VALUES\n")
    {
        // The number of columns comes from the commas in the list, so the list must hold plain
        // names with no comma inside one. end() checks each row against it.
        columns_ = 1 + int(std::count(columns.begin(), columns.end(), ','));
    }
    // The rows of the last, partly filled batch reach the output here. The scope of an Insert
    // therefore decides where its final statement stands among the others; call finish() earlier
    // when something must follow it.
    ~Insert() { finish(); }
    Insert(const Insert &) = delete;
    Insert &operator=(const Insert &) = delete;

    // Starts a row with the statement head if the batch is empty and with a comma otherwise. One
    // value call per column and then end() must follow; without end() the bracket stays open and
    // the row is not counted.
    Insert &row()
    {
        buf_ += rows_ == 0 ? head_ : std::string(",\n");
        buf_ += '(';
        values_ = 0;
        return *this;
    }
    // Escapes with backslashes, which MySQL reads only while NO_BACKSLASH_ESCAPES is off; the
    // sql_mode that main() sets does not include it. Thai text passes unchanged, since the bytes
    // of a multi-byte UTF-8 character are all above the ASCII range and cannot equal a quote or a
    // backslash.
    Insert &s(const std::string &text)
    {
        sep();
        buf_ += '\'';
        for (const char c : text) {
            switch (c) {
            case '\'': buf_ += "''"; break;
            case '\\': buf_ += "\\\\"; break;
            case '\n': buf_ += "\\n"; break;
            case '\r': buf_ += "\\r"; break;
            case '\0': buf_ += "\\0"; break;
            default: buf_ += c;
            }
        }
        buf_ += '\'';
        return *this;
    }
    Insert &sn(const std::string &text) { return text.empty() ? null() : s(text); }  // empty as NULL
    Insert &i(int64_t v)
    {
        sep();
        buf_ += std::to_string(v);
        return *this;
    }
    Insert &m(Money v)
    {
        sep();
        buf_ += moneyText(v);
        return *this;
    }
    Insert &dt(Stamp v) { return s(stampText(v)); }
    Insert &d(int64_t day) { return s(dateText(day)); }
    Insert &null()
    {
        sep();
        buf_ += "NULL";
        return *this;
    }
    void end()
    {
        // A row with a value too many or too few stops the program with status 2 and names the
        // table, before the row is closed or counted. This is what finds a value chain that no
        // longer matches its column list after an edit.
        if (values_ != columns_) {
            std::fprintf(stderr, "gen_sample_data: %s: %d values for %d columns\n", table_.c_str(), values_, columns_);
            std::exit(2);
        }
        buf_ += ')';
        ++g_counts[table_];
        if (++rows_ == kBatch)
            finish();
    }
    void finish()
    {
        // Makes a second call harmless: after a full batch, or an explicit finish(), the
        // destructor finds no rows and adds no stray semicolon.
        if (rows_ == 0)
            return;
        buf_ += ";\n";
        out_.put(buf_);
        buf_.clear();
        rows_ = 0;
        out_.maybeFlush();
    }

private:
    void sep()
    {
        // row() sets the count back to zero, so the first value of a row gets no comma. The same
        // count is what end() compares with the number of columns.
        if (values_++ > 0)
            buf_ += ',';
    }
    Out &out_;
    std::string table_, head_, buf_;
    int columns_ = 0, values_ = 0, rows_ = 0;
};

// ---------------------------------------------------------------------------------------
// Master data: the same catalogue in both ERPs.

struct Unit {
    const char *code, *name;
};
// Products and items hold the Thai name from this table, not the code, and that text is what goes
// into the unit columns of items and lines. quantity() and the exchange side compare with some of
// these names, so a changed spelling has to be changed there too.
const std::vector<Unit> kUnits = {
    {"BAG", "ถุง"},
    {"BAR", "เส้น"},
    {"SHT", "แผ่น"},
    {"CUM", "คิว"},
    {"KG", "กก."},
    {"M", "ม."},
    {"PCS", "ชิ้น"},
    {"BOX", "กล่อง"},
    {"ROLL", "ม้วน"},
    {"GAL", "แกลลอน"},
    {"SET", "ชุด"},
    {"EA", "อัน"},
    {"TON", "ตัน"},
    {"BLD", "ใบ"},
    {"PR", "คู่"},
    {"CAN", "กระป๋อง"},
    {"LTR", "ลิตร"},
};
// Items may name a unit the unit table does not hold; the report then shows no unit.
const char *const kMissingUnit = "โหล";

struct Group {
    const char *code, *name;
};
const std::vector<Group> kGroups = {
    {"01", "วัสดุก่อสร้าง"},
    {"02", "เหล็กและโลหะ"},
    {"03", "ไม้และแผ่นไม้"},
    {"04", "อุปกรณ์ไฟฟ้า"},
    {"05", "ประปาและสุขภัณฑ์"},
    {"06", "สีและเคมีภัณฑ์"},
    {"07", "เครื่องมือช่าง"},
    {"08", "กระเบื้องและฝ้าเพดาน"},
    {"09", "อุปกรณ์เซฟตี้"},
    {"10", "วัสดุสิ้นเปลือง ฯลฯ"},
};
// Absent from the group table above. One fixed item carries it, and writeMasters() gives it to
// about fifteen in a thousand of the generated ones.
const char *const kMissingGroup = "99";

struct Product {
    const char *name, *group, *unit;
    int price;    // baht
    bool kerrow;  // concrete and aggregates, what Kerrow sells
};
// makeItems() draws from this list, so its length and order are part of what a seed produces:
// adding, removing or moving a product changes the generated items. Each unit is a name from
// kUnits except kMissingUnit, and each group is a code from kGroups.
const std::vector<Product> kProducts = {
    {"ปูนซีเมนต์ปอร์ตแลนด์", "01", "ถุง", 145, true},
    {"ปูนฉาบสำเร็จรูป", "01", "ถุง", 120, false},
    {"ทรายหยาบ", "01", "คิว", 450, true},
    {"ทรายละเอียด", "01", "คิว", 520, true},
    {"หินคลุก", "01", "คิว", 480, true},
    {"หิน 3/4\"", "01", "คิว", 600, true},
    {"อิฐมอญ", "01", "ชิ้น", 2, false},
    {"อิฐมวลเบา 7.5 ซม.", "01", "ชิ้น", 22, false},
    {"คอนกรีตผสมเสร็จ 240 ksc.", "01", "คิว", 2150, true},
    {"คอนกรีตผสมเสร็จ 280 ksc.", "01", "คิว", 2300, true},
    {"คอนกรีตหยาบ", "01", "คิว", 1700, true},
    {"เสาเข็มไอ 0.18x6 ม.", "01", "ชิ้น", 850, true},
    {"เหล็กเส้นข้ออ้อย DB12 ยาว 10 ม.", "02", "เส้น", 260, false},
    {"เหล็กเส้นกลม RB9", "02", "เส้น", 110, false},
    {"เหล็กกล่อง 2\"x2\" หนา 2.3 มม.", "02", "เส้น", 420, false},
    {"เหล็กฉาก 1 1/2\"", "02", "เส้น", 310, false},
    {"ลวดผูกเหล็ก", "02", "กก.", 45, false},
    {"ตะแกรงไวร์เมช", "02", "แผ่น", 380, false},
    {"ไม้อัดยาง 4 มม.", "03", "แผ่น", 190, false},
    {"ไม้แบบ 1x6\"", "03", "เส้น", 95, false},
    {"ไม้เต็ง 2x4\"", "03", "เส้น", 320, false},
    {"แผ่นไม้ฝาเฌอร่า", "03", "แผ่น", 150, false},
    {"ไม้พาเลท", "03", "อัน", 120, false},
    {"สายไฟ THW 1x2.5 ตร.มม.", "04", "ม้วน", 1450, false},
    {"สายไฟ VAF 2x1.5", "04", "ม้วน", 980, false},
    {"โคมไฟ LED 18W", "04", "ชุด", 220, false},
    {"หลอดไฟแอลอีดี 9W", "04", "อัน", 65, false},
    {"เบรกเกอร์ 32A", "04", "อัน", 280, false},
    {"ปลั๊กกราวด์คู่", "04", "อัน", 85, false},
    {"ไฟฉายคาดหัว", "04", "อัน", 150, false},
    {"ท่อ PVC 1/2\" ชั้น 8.5", "05", "เส้น", 55, false},
    {"ข้องอ 90° PVC", "05", "ชิ้น", 8, false},
    {"วาล์วน้ำ 1/2\"", "05", "อัน", 120, false},
    {"ก๊อกน้ำสนาม", "05", "อัน", 95, false},
    {"ถังเก็บน้ำ 1000 ลิตร", "05", "ใบ", 4500, false},
    {"โถสุขภัณฑ์ชักโครก", "05", "ชุด", 3200, false},
    {"โอริง O'Ring 2\"", "05", "ชิ้น", 12, false},
    {"สีน้ำอะครีลิก สีขาว", "06", "แกลลอน", 650, false},
    {"สีรองพื้นปูนใหม่", "06", "แกลลอน", 720, false},
    {"น้ำยากันซึม", "06", "แกลลอน", 540, false},
    {"ซิลิโคนยาแนว", "06", "ชิ้น", 95, false},
    {"ทินเนอร์", "06", "ลิตร", 60, false},
    {"ใบเลื่อยวงเดือน 7\"", "07", "ใบ", 180, false},
    {"ดอกสว่านเจาะปูน 6 มม.", "07", "อัน", 45, false},
    {"ค้อนหงอน", "07", "อัน", 160, false},
    {"แปรงทาสี 4\"", "07", "อัน", 55, false},
    {"เทปวัดระยะ 5 ม.", "07", "อัน", 120, false},
    {"สว่านไฟฟ้า 13 มม.", "07", "ชุด", 1890, false},
    {"กระเบื้องปูพื้น 60x60 ซม.", "08", "กล่อง", 420, false},
    {"แผ่นยิปซัม 9 มม.", "08", "แผ่น", 165, false},
    {"แผ่นฝ้าทีบาร์", "08", "แผ่น", 60, false},
    {"กระเบื้องหลังคาลอนคู่", "08", "แผ่น", 48, false},
    {"หมวกนิรภัย สีเหลือง", "09", "ใบ", 120, false},
    {"แว่นตานิรภัย", "09", "อัน", 65, false},
    {"ถุงมือผ้าเคลือบยาง", "09", "คู่", 25, false},
    {"เข็มขัดนิรภัยเต็มตัว", "09", "ชุด", 1350, false},
    {"ไส้กรองหน้ากาก", "09", "คู่", 180, false},
    {"รองเท้าเซฟตี้", "09", "คู่", 890, false},
    {"ตะปู 2\"", "10", "กก.", 48, false},
    {"สกรูยิงฝ้า", "10", "กล่อง", 150, false},
    {"พุกพลาสติก", "10", "ถุง", 35, false},
    {"เทปกาวย่น", "10", "ม้วน", 30, false},
    {"ถุงขยะดำ", "10", kMissingUnit, 60, false},
    {"เชือกฟาง", "10", "ม้วน", 25, false},
};

const std::vector<std::string> kBrands = {
    "ตราเสือ",
    "ตราช้าง",
    "ตราอินทรี",
    "ตราเพชร",
    "SCG",
    "TOA",
    "ไทยเหล็ก",
    "Panasonic",
    "ตราเจ๋ง",
    "(นำเข้า)",
    "เกรด A",
    "เกรด B",
    "สีเทา",
    "ใหญ่พิเศษ",
    "แพ็ค 10 ๆ",
    "รุ่นประหยัด",
    "ตรากุ๊กไก่",
    "ชนิดพิเศษ ฯลฯ",
    "โรงงานใหม่",
    "แบบเก๋",
    "ไม่มีตรา",
};

struct Item {
    std::string code, name, group, unit;
    Money price = 0;  // list price
    // Puts the item among those that purchase orders to Kerrow are drawn from.
    bool kerrow = false;
};

// Codes are text: their text order differs from their numeric order ("9" > "10" > "0012").
struct FixedItem {
    const char *code, *name, *group, *unit;
    int price;
    bool kerrow;
};
// These stand first in the item list, and their place there counts: the Erp constructor lets all
// of them move, and writeMasters() spares them the random missing groups and missing costs. Each
// code occurs once, which makeItems() takes for granted when it adds them.
const std::vector<FixedItem> kFixedItems = {
    {"9", "ปูนซีเมนต์ตราเสือ 50 กก.", "01", "ถุง", 145, true},
    {"10", "เหล็กเส้น DB12 ยาว 10 ม.", "02", "เส้น", 260, false},
    {"0012", "ไม้อัด ๆ", "03", "แผ่น", 190, false},
    {"1-001", "คอนกรีตผสมเสร็จ 240 ksc. (Kerrow)", "01", "คิว", 2150, true},
    {"1-002", "คอนกรีตผสมเสร็จ 280 ksc.", "01", "คิว", 2300, true},
    {"1", "หินคลุก ฯ", "01", "คิว", 480, true},
    {"2", "ทรายหยาบ แม่น้ำ", "01", "คิว", 450, true},
    {"100", "โคมไฟ LED 18W แสงเดย์ไลท์", "04", "ชุด", 220, false},
    {"0100", "แผ่นยิปซัม 9 มม. ขอบลาด", "08", "แผ่น", 165, false},
    {"A-01", "ใบเลื่อยวงเดือน 7\" ตราช้าง", "07", "ใบ", 180, false},
    {"O-RING", "โอริง O'Ring 2\" (แพ็คละ 10 ๆ)", "05", "ชิ้น", 12, false},
    {"MDB-1", "ตู้ไฟ MDB\\ชั้น 1 ใหม่", "04", "ชุด", 15500, false},
    {"99", "เบ็ดเตล็ด ฯลฯ", kMissingGroup, kMissingUnit, 10, false},
    {"KR-280", "คอนกรีตผสมเสร็จ 280 ksc. ไม่ผสมหิน", "01", "คิว", 2250, true},
    {"0009", "แว่นตานิรภัย ใส", "09", "อัน", 65, false},
    {"10-1", "เหล็กกล่อง 2\"x2\" หนา 2.3 มม.", "02", "เส้น", 420, false},
    {"ST-0001", "สีน้ำอะครีลิก TOA สีขาว", "06", "แกลลอน", 650, false},
    {"1-010", "แผ่นไม้ฝาเฌอร่า ๆ แบบเรียบ", "03", "แผ่น", 150, false},
};

std::vector<Item> makeItems(int count, uint64_t seed)
{
    // Items, customers and suppliers use ERP index 0 in their streams and are made once in main(),
    // so both ERPs share one catalogue.
    Rng r = stream(seed, 1, 0);
    std::vector<Item> items;
    std::set<std::string> codes;
    // A small --items cuts the fixed list short: with 5 only the first five are made and the loop
    // below adds nothing.
    for (const FixedItem &f : kFixedItems) {
        if (int(items.size()) == count)
            break;
        items.push_back({f.code, f.name, f.group, f.unit, baht(f.price), f.kerrow});
        codes.insert(f.code);
    }
    for (int i = int(items.size()); i < count; ++i) {
        const Product &p = r.pick(kProducts);
        char b[32];
        // Five shapes of code in turn. Item 20 becomes 220, item 21 becomes 00021, item 22 becomes
        // 2-022, item 23 takes its group in front, as in 05-0023, and item 24 becomes CM24.
        switch (i % 5) {
        case 0: std::snprintf(b, sizeof b, "%d", 200 + i); break;
        case 1: std::snprintf(b, sizeof b, "%05d", i); break;
        case 2: std::snprintf(b, sizeof b, "%d-%03d", 2 + i / 1000, i % 1000); break;
        case 3: std::snprintf(b, sizeof b, "%s-%04d", p.group, i); break;
        default: std::snprintf(b, sizeof b, "CM%d", i); break;
        }
        std::string code = b;
        // A code that is already taken gets -1, -2 and so on until it is free. Documents and stock
        // rows refer to items by code alone, so two items must not share one.
        for (int n = 1; codes.count(code); ++n)
            code = std::string(b) + "-" + std::to_string(n);
        codes.insert(code);
        std::string name = p.name;
        if (r.percent(70))
            name += " " + r.pick(kBrands);
        if (r.percent(25)) {
            name += " ขนาด " + std::to_string(r.range(1, 12));
            name += r.percent(50) ? " นิ้ว" : " ม.";
        }
        // Each generated item has its own list price, between 80 and 130 percent of the product's:
        // a product at 100 baht gives items from 80 to 130 baht. Purchase, sales and stock prices
        // are all scaled from this one.
        const Money price = scaled(baht(p.price), r.range(800, 1300));
        items.push_back({code, name, p.group, p.unit, price > 0 ? price : baht(1), p.kerrow});
    }
    return items;
}

struct Party {
    std::string code, name;
    bool lomar = false;  // an account of the construction customer
};

// The customer lookup lists names containing "Lomarก่อสร้าง"; the near misses must not show,
// except the lower-case one, which a case-insensitive collation (as the ERP's) lets through.
const std::vector<Party> kLomar = {
    {"AR-L001", "บริษัท Lomarก่อสร้าง จำกัด (สำนักงานใหญ่)", true},
    {"AR-L002", "บริษัท Lomarก่อสร้าง จำกัด (สาขา 1)", true},
    {"AR-L003", "บริษัท Lomarก่อสร้าง จำกัด (สาขา 2)", true},
    {"AR-L004", "Lomarก่อสร้าง โครงการ เดอะ ริเวอร์ไซด์", true},
};
const std::vector<Party> kLomarNearMisses = {
    {"AR-L101", "บริษัท Lomar ก่อสร้าง จำกัด", false},
    {"AR-L102", "Lomarก่อสร้ (ชื่อไม่ครบ)", false},
    {"AR-L103", "lomarก่อสร้าง ไซต์งานเก่า", false},
    {"AR-L104", "บริษัท Lomarกอสร้าง จำกัด", false},
    {"AR-L105", "บริษัท Lomar Construction จำกัด", false},
};

const std::vector<std::string> kCompanyCores = {
    "เจริญชัย",
    "ศรีสยาม",
    "ไทยรุ่งเรือง",
    "โชคดีการช่าง",
    "แสงทอง",
    "เมืองใหม่",
    "ไพศาลพาณิชย์",
    "ใจดี",
    "โกลเด้นแลนด์",
    "Smart Home",
    "เอเชียโฮม",
    "แก้วมณี",
    "ธนาทรัพย์",
    "ไทยวัฒนา",
    "โอ๊ค & เมเปิ้ล",
    "เก้าเก้า",
    "ฟ้าใส",
    "ใหม่เอี่ยม",
    "ไร่ส้ม",
    "แม่กลอง",
};
const std::vector<std::string> kCompanyTrades = {
    "วัสดุภัณฑ์",
    "การโยธา",
    "เอ็นจิเนียริ่ง",
    "คอนสตรัคชั่น",
    "ค้าไม้",
    "ค้าเหล็ก",
    "ดีเวลลอปเมนท์",
    "",
};

std::string companyName(Rng &r)
{
    // The parts of one declaration are initialised from left to right, so the core is drawn before
    // the trade whatever the compiler. Two draws among the arguments of one call would have no
    // such order.
    const std::string core = r.pick(kCompanyCores), trade = r.pick(kCompanyTrades);
    const std::string body = trade.empty() ? core : core + trade;
    switch (r.range(0, 3)) {
    case 0: return "บริษัท " + body + " จำกัด";
    case 1: return "ห้างหุ้นส่วนจำกัด " + body;
    case 2: return "ร้าน" + body;
    default: return "บริษัท " + body + " จำกัด (สาขา " + std::to_string(r.range(1, 9)) + ")";
    }
}

// Generic customers with the Lomar accounts and the near misses spread among them.
std::vector<Party> makeCustomers(int items, uint64_t seed)
{
    Rng r = stream(seed, 2, 0);
    std::vector<Party> out;
    // Grows with the catalogue: 60 items give 15 generic customers, and the nine special accounts
    // make it 24.
    const int generic = 12 + items / 20;
    std::vector<Party> lomarAccounts = kLomar;
    lomarAccounts.insert(lomarAccounts.end(), kLomarNearMisses.begin(), kLomarNearMisses.end());
    // The distance between special accounts. With 1000 items there are 62 generic customers, so
    // every is 62 / 9 = 6 and an account follows customers 3, 9, 15 and so on, counted from zero.
    const int every = std::max(1, generic / int(lomarAccounts.size()));
    size_t next = 0;
    for (int i = 0; i < generic; ++i) {
        char b[16];
        std::snprintf(b, sizeof b, "AR-%05d", i + 1);
        out.push_back({b, companyName(r), false});
        if (i % every == every / 2 && next < lomarAccounts.size())
            out.push_back(lomarAccounts[next++]);
    }
    // Whatever the even spacing did not place goes to the end, so no special account is lost.
    while (next < lomarAccounts.size())
        out.push_back(lomarAccounts[next++]);
    return out;
}

// Marks Kerrow's orders: the constructor of Erp keeps this code out of the other suppliers,
// buildPurchaseOrders() gives it to the flagged orders, and the upload repeats it in each line.
const char *const kKerrow = "10-KR-0001";

std::vector<Party> makeSuppliers(int items, uint64_t seed)
{
    Rng r = stream(seed, 3, 0);
    std::vector<Party> out = {
        {kKerrow, "บริษัท เคอร์โรว์ คอนกรีต จำกัด"},
        {"10-SC-0002", "บริษัท ปูนซีเมนต์ไทย จำกัด (มหาชน)"},
        {"10-TS-0003", "บริษัท ไทยเหล็กกล้า จำกัด"},
        {"20-EL-0004", "ห้างหุ้นส่วนจำกัด แสงไฟฟ้า"},
        {"20-WD-0005", "ร้านไม้ใหญ่ค้าไม้"},
        {"30-PT-0006", "บริษัท ทีโอเอ เพ้นท์ (ประเทศไทย) จำกัด"},
    };
    const int more = 4 + items / 200;
    for (int i = 0; i < more; ++i) {
        char b[20];
        // The first two digits run from 40 to 89 and then repeat, but the serial number goes on
        // rising, so the codes stay different: 40-VS-0007 for the first and 40-VS-0057 for the
        // fifty-first. No prefix reaches the 99 of the unknown supplier.
        std::snprintf(b, sizeof b, "%02d-VS-%04d", 40 + i % 50, 7 + i);
        out.push_back({b, companyName(r)});
    }
    return out;
}
// Receipts from a supplier the supplier table lacks: the report shows no name.
const char *const kUnknownSupplier = "99-ZZ-0099";

// ---------------------------------------------------------------------------------------
// Documents.

struct Options {
    int items = 60;
    // Negative means not given. parse() works out documents and lines, so the generators find both
    // set; the four numbers for the report benchmarks may stay negative, and Erp then uses its
    // ordinary sizes.
    int documents = -1;
    long long lines = -1;
    uint64_t seed = 1;
    // A fixed day rather than the clock, so that a run without --today also gives the same output
    // each time.
    int64_t today = daysFromCivil(2026, 12, 20);
    bool erp = true, exchange = true;
    std::string lineToken = "sandbox-line-token";
    std::string slackUrl = "http://127.0.0.1:8089/slack/webhook";
    std::string prefix;
    bool stats = false;
    int days = 547;
    bool secondErp = true;
    int deposits = -1;
    long long depositUses = -1, grLines = -1, irLines = -1;
};

// Spreads `total` lines over `docs` documents, unevenly but summing exactly.
std::vector<int> spreadLines(Rng &r, long long total, int docs)
{
    // Each document gets a weight from 1 to 7 and takes the difference between two running totals,
    // which is why the rounding never adds up. Ten lines with weights 1, 3 and 1 give totals of 2,
    // 8 and 10, hence 2, 6 and 2 lines. A document may get no line at all. With no documents the
    // result is empty and nothing is divided.
    std::vector<int64_t> w(static_cast<size_t>(docs));
    int64_t sum = 0;
    for (auto &x : w)
        sum += (x = r.range(1, 7));
    std::vector<int> out(static_cast<size_t>(docs));
    int64_t acc = 0;
    long long given = 0;
    for (int i = 0; i < docs; ++i) {
        acc += w[size_t(i)];
        const long long upto = (long long)((__int128)total * acc / sum);
        out[size_t(i)] = int(upto - given);
        given = upto;
    }
    return out;
}

// Sorted document days within the last `span` days (eighteen months unless told).
std::vector<int64_t> documentDays(Rng &r, int docs, int64_t today, int span = 547)
{
    // Both ends count, so a span of 547 can give 548 different days.
    std::vector<int64_t> days(static_cast<size_t>(docs));
    for (auto &d : days)
        d = r.range(today - span, today);
    // The order matters beyond looks: document numbers then rise with the date, and the invoice
    // searches in Erp rely on invoices stored by ascending day.
    std::sort(days.begin(), days.end());
    return days;
}

// Most documents carry midnight, some a time of day, a few the last half second of the day.
Stamp documentStamp(Rng &r, int64_t day)
{
    // One stamp in two hundred is 23:59:59.500, the case that a report period ending at 23:59:59
    // would miss. Of the others sixty percent are midnight, and the rest are whole seconds from
    // 08:00:00 to 18:59:59. The day itself is never changed, so the sorting by day holds, though
    // not by time within a day.
    if (r.permille(5))
        return {day, 86399500};
    if (r.percent(60))
        return {day, 0};
    return {day, r.range(8 * 3600, 19 * 3600 - 1) * 1000};
}

// Numbers documents per prefix and month, starting from 1: PO6806-0001, PO6806-0002, then
// PO6807-0001. Uniqueness holds within one object, so all documents of a kind in one database must
// draw from the same one. Past 9999 the number simply gets a fifth digit.
class Numbers {
public:
    std::string next(const std::string &prefix, int64_t day)
    {
        const std::string key = prefix + yymm(day);
        char b[40];
        std::snprintf(b, sizeof b, "%s-%04d", key.c_str(), ++seq_[key]);
        return b;
    }

private:
    std::map<std::string, int> seq_;
};

// Keeps dates worked out from another date, such as an invoice some weeks after a receipt, from
// passing the day given as today.
int64_t capDay(int64_t day, int64_t today) { return std::min(day, today); }

struct Line {
    // Points into the item list owned by main(), which must neither change nor go away while
    // orders are kept.
    const Item *item = nullptr;
    Money qty = 0, price = 0, discount = 0, amount = 0;
    bool cancelled = false;
    // Runs on through all orders of one ERP rather than starting again in each. The exchange
    // upload repeats it, so a line there can be traced to its line in the ERP.
    int64_t roworder = 0;
};

struct StoredPo {
    int64_t roworder = 0;
    std::string docno, apcode, ordertoarcode, description, sorefno;
    Stamp date;
    int postatus = 0;
    // The total leaves out cancelled lines, the discount belongs to the whole order, and the net
    // is what remains after that discount with seven percent tax added.
    Money total = 0, discount = 0, net = 0;
    bool cancelled = false;
    std::vector<Line> lines;
};

Money quantity(Rng &r, const Item &it)
{
    // Goods sold by volume or weight come in halves about three times in ten, from 1.5 to 30.5,
    // and otherwise in whole units up to 40. Everything else is counted in whole pieces from 1 to
    // 60. The comparison is with the Thai unit names.
    if (it.unit == "คิว" || it.unit == "กก." || it.unit == "ตัน")
        return r.percent(30) ? baht(r.range(1, 30), 50) : baht(r.range(1, 40));
    return baht(r.range(1, 60));
}

class Erp {
public:
    Erp(const Options &o, int index, const std::vector<Item> &items, const std::vector<Party> &customers,
        const std::vector<Party> &suppliers, Out &out)
        : o_(o), e_(index), items_(items), customers_(customers), suppliers_(suppliers), out_(out)
    {
        // Index 0 is the main ERP, which the scaling options and the exchange side refer to; index
        // 1 is the second one.
        db_ = o.prefix + (index == 0 ? "zel63" : "tarnbeck63");
        // Halved for the second ERP but never below one document. Both figures must already be
        // filled in by parse().
        docs_ = index == 0 ? o.documents : std::max(1, o.documents / 2);
        lines_ = index == 0 ? o.lines : o.lines / 2;
        // One item in twenty never moves, so the report shows items with their opening only.
        for (size_t i = 0; i < items.size(); ++i)
            if (i < kFixedItems.size() || i % 20 != 19)
                moving_.push_back(&items[i]);
        for (const Item &it : items)
            if (it.kerrow)
                kerrowItems_.push_back(&it);
        // pick() cannot draw from an empty list, so without any marked item Kerrow's orders fall
        // back on the moving ones.
        if (kerrowItems_.empty())
            kerrowItems_ = moving_;
        // These lists hold pointers into the vectors passed in, so those must stay unchanged for
        // the life of the object. Only the true Lomar accounts enter here; the near misses are
        // drawn as ordinary customers.
        for (const Party &c : customers)
            if (c.lomar)
                lomar_.push_back(&c);
        for (const Party &p : suppliers)
            if (p.code != kKerrow)
                otherSuppliers_.push_back(&p);
    }

    // Purchase orders are built first and kept: the exchange side mirrors some of them.
    void buildPurchaseOrders()
    {
        // Run this once, before write() or writeExchange(), as both read the orders kept here. Its
        // draws come from a stream of their own, so the exchange data is the same whether or not
        // the ERP's SQL is written.
        Rng r = stream(o_.seed, 10, uint64_t(e_));
        const std::vector<int64_t> days = documentDays(r, docs_, o_.today, o_.days);
        // Orders get four lines each on average, apart from the budget of --lines, which covers
        // other tables.
        const std::vector<int> counts = spreadLines(r, (long long)docs_ * 4, docs_);
        Numbers numbers;
        int64_t lineRow = 0;
        for (int i = 0; i < docs_; ++i)
            kerrowFlag_.push_back(r.percent(40));
        // The two newest orders go to Kerrow today, so the exchange list has something to show.
        std::vector<int64_t> dayOf(days);
        // The days are sorted, so moving the last two to today keeps them in ascending order. With
        // a single document only that one is moved.
        for (int i = std::max(0, docs_ - 2); i < docs_; ++i) {
            kerrowFlag_[size_t(i)] = true;
            dayOf[size_t(i)] = o_.today;
        }
        for (int i = 0; i < docs_; ++i) {
            StoredPo po;
            const bool kerrow = kerrowFlag_[size_t(i)];
            po.roworder = i + 1;
            po.apcode = kerrow ? std::string(kKerrow) : r.pick(otherSuppliers_)->code;
            po.date = documentStamp(r, dayOf[size_t(i)]);
            // Places today's Kerrow orders between 08:00 and 11:00, ahead of the upload times,
            // which writeExchange() starts at 13:00.
            if (dayOf[size_t(i)] == o_.today && kerrow)
                po.date = {o_.today, r.range(8 * 3600, 11 * 3600) * 1000};
            po.docno = numbers.next("PO", po.date.day);
            // The draw stands before the fixed case, so it is made for the middle order too and
            // the draws after it keep their place.
            po.cancelled = r.percent(4) || i == docs_ / 2;  // at least one cancelled order
            // Sixty percent get status 0. The second roll is made only for the others and splits
            // them into about 24 percent with 1 and 16 percent with 2. Status 2 later shows as
            // nothing remaining on the lines.
            po.postatus = r.percent(60) ? 0 : r.percent(60) ? 1
                                                            : 2;
            const Party &site = (kerrow && !lomar_.empty() && r.percent(50)) ? *r.pick(lomar_) : r.pick(customers_);
            po.ordertoarcode = site.code;
            if (kerrow) {
                po.description = "สั่งคอนกรีตผสมเสร็จ ส่งหน้างาน " + site.name;
                if (r.percent(10))
                    po.description += " (ห้ามเทช่วงฝนตก 'ด่วน')";
                if (r.percent(50)) {
                    char b[24];
                    std::snprintf(b, sizeof b, "SO%s-%04d", yymm(po.date.day).c_str(), int(r.range(1, 999)));
                    po.sorefno = b;
                }
            } else {
                static const std::vector<std::string> texts = {
                    "สั่งซื้อสินค้าเข้าสต็อก",
                    "สั่งซื้อตามใบขอซื้อ เลขที่ PR-",
                    "เติมสต็อกคลังใหญ่ ๆ",
                    "สั่งซื้อด่วน ไซต์งานถนนเพชรเกษม",
                    "ของแถมโปรโมชั่น ฯลฯ",
                };
                po.description = r.pick(texts);
                // Only the text that ends in a hyphen gets a number after it, completing its
                // reference.
                if (po.description.back() == '-')
                    po.description += std::to_string(r.range(100, 999));
            }
            po.lines.resize(size_t(counts[size_t(i)]));
            // A few orders keep an open header while all their lines are cancelled. A report that
            // looks at the header alone would count them, and the exchange side has to pass over
            // them.
            const bool allCancelled = !po.cancelled && r.percent(2);
            Money sum = 0;
            for (Line &l : po.lines) {
                l.item = kerrow ? r.pick(kerrowItems_) : r.pick(moving_);
                l.roworder = ++lineRow;
                l.qty = quantity(r, *l.item);
                l.price = scaled(l.item->price, r.range(900, 1050));
                const Money gross = times(l.qty, l.price);
                l.discount = r.percent(5) ? percentOf(gross, 5) : 0;
                l.amount = gross - l.discount;
                // The last roll is made only if neither the order nor all its lines are cancelled
                // already. A cancelled order thus has cancelled lines throughout, and its total
                // comes to zero.
                l.cancelled = po.cancelled || allCancelled || r.percent(3);
                if (!l.cancelled)
                    sum += l.amount;
            }
            po.total = sum;
            po.discount = r.percent(20) ? percentOf(sum, 2) : 0;
            // Seven percent tax on what the header discount leaves. A total of 1000 baht with 20
            // off gives 980 + 68.60 = 1048.60.
            po.net = (sum - po.discount) + percentOf(sum - po.discount, 7);
            pos_.push_back(std::move(po));
        }
    }

    void write()
    {
        // The truncation stands before the transaction because TRUNCATE commits by itself in
        // MySQL. The steps below depend on order: purchases refer to the kept orders, and credit
        // notes and deposit uses look up the invoices that writeSales() records.
        truncateAll();
        begin();
        writeMasters();
        writeOpeningStock();
        writePurchaseOrders();
        // Invoice receipts follow the goods receipts; what their share leaves over goes to sales.
        const long long ap = lines_ * 24 / 100, ir = lines_ * 14 / 100, cn = lines_ * 6 / 100,
                        is = lines_ * 16 / 100, aj = lines_ * 12 / 100;
        // The benchmark sizes apply to the main ERP only; the second keeps its ordinary shares.
        const bool grScaled = o_.grLines >= 0 && e_ == 0;
        // Four in five supplier documents are goods receipts: --gr-lines counts their lines.
        const long long irWritten = grScaled ? writePurchases(o_.grLines * 5 / 4, o_.irLines >= 0 ? o_.irLines : o_.grLines * 7 / 10, true)
                                             : writePurchases(ap, ir, false);
        const long long ar = std::max(0LL, lines_ - ap - cn - is - aj - (grScaled ? ir : irWritten));
        writeSales(ar);
        writeCreditNotes(cn);
        writeIssues(is);
        writeAdjustments(aj);
        writeDeposits();
        commit();
    }

    const std::vector<StoredPo> &purchaseOrders() const { return pos_; }
    const std::vector<bool> &kerrowFlags() const { return kerrowFlag_; }
    const Party *findCustomer(const std::string &code) const
    {
        for (const Party &c : customers_)
            if (c.code == code)
                return &c;
        return nullptr;
    }

private:
    std::string t(const char *table) const { return db_ + "." + table; }

    void truncateAll()
    {
        for (const char *table : {"BCItemUnit", "BCItemGroup", "BCItem", "BCSTKLocationPeriod", "BCAR", "BCAP",
                                  "BCPurchaseOrder", "BCPurchaseOrderSub", "BCARINVOICE", "BCARINVOICESUB",
                                  "BCCreditNoteSub", "BCARDeposit", "BCARDepositUse", "BCAPINVOICE",
                                  "BCAPINVOICESUB", "BCIRSUB", "BCStkIssueSub", "BCSTKAdjustSub"})
            out_.put("TRUNCATE TABLE " + t(table) + ";\n");
    }
    void begin() { out_.put("START TRANSACTION;\n"); }
    // Each writer's statements are local to it and were finished when it returned, so all rows
    // stand before the COMMIT.
    void commit()
    {
        out_.put("COMMIT;\n");
        out_.maybeFlush();
    }

    void writeMasters()
    {
        // The stream differs per ERP: codes and names agree in both, while costs, prices, phone
        // and tax numbers are drawn anew.
        Rng r = stream(o_.seed, 20, uint64_t(e_));
        const Stamp created{o_.today - 900, 9 * 3600000};
        {
            // The inner blocks end each statement before the next table begins, so the masters
            // come out one table after another.
            Insert u(out_, t("BCItemUnit"), "roworder,Code,Name");
            int n = 0;
            for (const Unit &x : kUnits)
                u.row().i(++n).s(x.code).s(x.name).end();
        }
        {
            Insert g(out_, t("BCItemGroup"), "roworder,Code,Name");
            int n = 0;
            for (const Group &x : kGroups)
                g.row().i(++n).s(x.code).s(x.name).end();
        }
        {
            Insert it(out_, t("BCItem"),
                      "roworder,Code,Name1,Name2,GroupCode,TypeCode,DefStkUnitCode,DefSaleUnitCode,DefBuyUnitCode,"
                      "StockType,ActiveStatus,AverageCost,LastBuyPrice,SalePrice1,MyDescription,CreateDateTime");
            int n = 0;
            for (const Item &x : items_) {
                const bool fixed = n < int(kFixedItems.size());
                it.row().i(++n).s(x.code).s(x.name).null();
                // About 1.5 percent of the generated items name a group that does not exist, and
                // one percent of the others have none at all. The second roll is made only when
                // the first fails. Fixed items skip both and keep the group they were given.
                if (!fixed && r.permille(15))
                    it.s(kMissingGroup);
                else if (!fixed && r.permille(10))
                    it.null();
                else
                    it.s(x.group);
                it.null().s(x.unit).s(x.unit).s(x.unit).i(0).i(r.percent(95) ? 1 : 0);
                // Roughly three in a hundred generated items have no average cost. The others cost
                // 78 to 100 percent of the list price, and the second ERP lies four points higher,
                // so the same item has different costs in the two databases.
                if (!fixed && r.percent(3))
                    it.null();  // never costed
                else
                    it.m(scaled(x.price, r.range(780, 1000) + e_ * 40));
                it.m(scaled(x.price, r.range(900, 1100))).m(scaled(x.price, 1300));
                it.null().dt(created).end();
            }
        }
        {
            Insert c(out_, t("BCAR"),
                     "roworder,Code,Name1,Name2,Address,Telephone,TaxNo,BranchNo,SaleCode,CreditDay,DebtLimit1,"
                     "ActiveStatus,CreateDateTime");
            int n = 0;
            for (const Party &x : customers_) {
                // One draw per statement: C++ leaves the order of argument evaluation open.
                char tax[16], tel[20];
                std::snprintf(tax, sizeof tax, "0105%09d", int(r.range(0, 999999999)));
                const int exchange = int(r.range(100, 999));
                std::snprintf(tel, sizeof tel, "02-%03d-%04d", exchange, int(r.range(0, 9999)));
                const std::string address = std::to_string(r.range(1, 999)) + " ถ.เพชรเกษม แขวงบางแค เขตบางแค กรุงเทพฯ 10160";
                const Money limit = baht(r.range(1, 50) * 100000);
                ++n;
                // Lomar accounts get a branch number from the running number and sixty days of
                // credit, the others 00000 and thirty days. With n = 5 that is branch 00001 for a
                // Lomar account and sales code S-00.
                c.row().i(n).s(x.code).s(x.name).null().s(address).s(tel).s(tax).s(x.lomar ? "0000" + std::to_string(n % 4) : "00000").s("S-0" + std::to_string(n % 5)).i(x.lomar ? 60 : 30).m(limit).i(1).dt(created).end();
            }
        }
        {
            Insert s(out_, t("BCAP"), "roworder,Code,Name1,Name2,Address,Telephone,TaxNo,CreditDay,ActiveStatus,CreateDateTime");
            int n = 0;
            for (const Party &x : suppliers_) {
                char tax[16];
                std::snprintf(tax, sizeof tax, "0107%09d", int(r.range(0, 999999999)));
                s.row().i(++n).s(x.code).s(x.name).null().s("นิคมอุตสาหกรรมบางปู สมุทรปราการ").s("02-709-0000").s(tax).i(30).i(1).dt(created).end();
            }
        }
    }

    // Most items have an opening row, a few one per warehouse, some none; some rows are empty.
    void writeOpeningStock()
    {
        Rng r = stream(o_.seed, 21, uint64_t(e_));
        Insert p(out_, t("BCSTKLocationPeriod"), "roworder,ITEMCODE,WHCODE,SHELFCODE,UNITCODE,QTY00,AMOUNT00");
        int n = 0;
        for (size_t i = 0; i < items_.size(); ++i) {
            const Item &x = items_[i];
            // The two-row rule goes first. Item 7 gets a row in each warehouse and item 5 none;
            // item 53 meets both conditions and still gets its two rows, because only single rows
            // are left out.
            const int rows = (i % 23 == 7) ? 2 : 1;
            if (rows == 1 && i % 6 == 5)
                continue;
            for (int k = 0; k < rows; ++k) {
                p.row().i(++n).s(x.code).s(k == 0 ? "WH01" : "WH02").s("").s(x.unit);
                // About three rows in a hundred hold NULL for quantity and amount, so a sum over
                // opening stock has to cope with NULL as well as with a missing row.
                if (r.percent(3)) {
                    p.null().null().end();
                    continue;
                }
                const Money q = baht(r.range(0, 400)) + (r.percent(10) ? baht(0, 50) : 0);
                p.m(q).m(times(q, x.price)).end();
            }
        }
    }

    void writePurchaseOrders()
    {
        // Makes no draws: it only writes out what buildPurchaseOrders() kept. Header and lines are
        // filled side by side, and since each Insert has its own buffer their batches do not mix.
        Insert h(out_, t("BCPurchaseOrder"),
                 "roworder,DocNo,DocDate,APCode,OrderToArCode,DepartCode,CreditDay,DueDate,TaxType,TaxRate,"
                 "MyDescription,SumOfItemAmount,DiscountWord,DiscountAmount,AfterDiscount,BeforeTaxAmount,"
                 "TaxAmount,TotalAmount,NetAmount,PoStatus,SOREFNO,IsConfirm,IsCancel,CreatorCode,CreateDateTime");
        Insert s(out_, t("BCPurchaseOrderSub"),
                 "roworder,DocNo,DocDate,APCode,MyDescription,ItemCode,ItemName,WHCode,ShelfCode,Qty,RemainQty,"
                 "Price,DiscountWord,DiscountAmount,Amount,NetAmount,UnitCode,SOREFNO,LineNumber,IsCancel");
        for (const StoredPo &po : pos_) {
            const std::string &ap = po.apcode;
            const Money after = po.total - po.discount;
            h.row().i(po.roworder).s(po.docno).dt(po.date).s(ap).s(po.ordertoarcode).s("D01").i(30).dt({po.date.day + 30, 0}).i(1).m(baht(7)).s(po.description).m(po.total);
            if (po.discount)
                h.s("2%");
            else
                h.null();
            // Before-tax repeats the amount after discount, and the tax is the net less that
            // amount, so the three agree to the satang without rounding again. A cancelled order
            // counts as not confirmed.
            h.m(po.discount).m(after).m(after).m(po.net - after).m(po.total).m(po.net).i(po.postatus).sn(po.sorefno).i(po.cancelled ? 0 : 1).i(po.cancelled ? 1 : 0).s("U001").dt(po.date).end();
            int ln = 0;
            for (const Line &l : po.lines) {
                // An order with status 2 has nothing remaining on any line; with the other two the
                // whole quantity is still open. Partly delivered lines do not occur.
                s.row().i(l.roworder).s(po.docno).dt(po.date).s(ap).s(po.description).s(l.item->code).s(l.item->name).s("WH01").s("").m(l.qty).m(po.postatus == 2 ? 0 : l.qty).m(l.price);
                if (l.discount)
                    s.s("5%");
                else
                    s.null();
                s.m(l.discount).m(l.amount).m(l.amount).s(l.item->unit).sn(po.sorefno).i(ln++).i(l.cancelled ? 1 : 0).end();
            }
        }
    }

    // Goods receipts (GLFormat 'GR', numbered "05/00001") and direct purchase invoices, with
    // invoice receipts against the receipts: full, partial, split, late, missing.
    // Scaled: the lines of their own number of documents, and invoice lines split to meet the budget.
    long long writePurchases(long long apLines, long long irBudget, bool scaledUp)
    {
        Rng r = stream(o_.seed, 30, uint64_t(e_));
        // When scaled, the number of documents follows from the lines, four to each, so 1250 lines
        // make 312 documents. Otherwise it is the document count of the ERP.
        const int docs = scaledUp ? int(std::max(1LL, apLines / 4)) : docs_;
        const std::vector<int64_t> days = documentDays(r, docs, o_.today, o_.days);
        const std::vector<int> counts = spreadLines(r, apLines, docs);
        // About 0.58 invoice lines per receipt line come of the rolls below; more are split in.
        const double parts = scaledUp ? std::max(1.0, double(irBudget) / std::max(1.0, apLines * 0.58)) : 1.0;
        Insert h(out_, t("BCAPINVOICE"),
                 "roworder,DocNo,DocDate,ApCode,GLFormat,TaxNo,TaxType,TaxRate,PORefNo,MyDescription,SumOfItemAmount,"
                 "DiscountAmount,BeforeTaxAmount,TaxAmount,TotalAmount,NetDebtAmount,BillBalance,IsCancel,"
                 "CreatorCode,CreateDateTime");
        Insert s(out_, t("BCAPINVOICESUB"),
                 "roworder,DocNo,DocDate,ApCode,ItemCode,ItemName,WHCode,ShelfCode,Qty,Price,DiscountWord,"
                 "DiscountAmount,Amount,NetAmount,HomeAmount,BalanceAmount,UnitCode,PORefNo,IRRefNo,LineNumber,IsCancel");
        Insert ir(out_, t("BCIRSUB"),
                  "roworder,DocNo,DocDate,ApCode,ItemCode,ItemName,Qty,Price,DiscountWord,DiscountAmount,Amount,"
                  "NetAmount,HomeAmount,BalanceAmount,UnitCode,GRRefNo,LineNumber,IsCancel");
        Numbers numbers;
        // Receipt numbers run on across months, unlike those from Numbers. The part before the
        // slash is 05 in the main ERP and 06 in the second.
        int grSeq = 0;
        int64_t lineRow = 0, irRow = 0;
        long long irLeft = irBudget;
        for (int d = 0; d < docs; ++d) {
            const bool gr = r.percent(80);
            const Stamp date = documentStamp(r, days[size_t(d)]);
            std::string docno;
            if (gr) {
                char b[32];
                std::snprintf(b, sizeof b, "%02d/%05d", 5 + e_, ++grSeq);
                docno = b;
            } else {
                docno = numbers.next("PI", date.day);
            }
            const std::string ap = r.permille(15) ? std::string(kUnknownSupplier) : r.pick(suppliers_).code;
            const bool cancelled = r.percent(3) || d == docs / 2;
            // The reference is any kept order, drawn without regard to its supplier or date; about
            // half the documents have none.
            const std::string poRef = pos_.empty() || r.percent(50) ? std::string() : r.pick(pos_).docno;
            // One invoice receipt document per goods receipt, some days later.
            const Stamp irDate{capDay(date.day + r.range(0, 45), o_.today), 0};
            // Taken for each receipt before it is known whether any invoice line will follow, so
            // the IR numbers in the table may have gaps.
            const std::string irNo = gr ? numbers.next("IR", irDate.day) : std::string();
            // The lines of one document wait here until its header is written. The invoice
            // receipts are then made from them, since a kind is rolled for each line but the rows
            // go to another table.
            struct Pending {
                const Item *item;
                Money qty, price, net;
                bool cancelled;
                int kind;  // 0 none, 1 full, 2 partial, 3 split
            };
            std::vector<Pending> pend;
            Money sum = 0;
            const int n = counts[size_t(d)];
            for (int k = 0; k < n; ++k) {
                const Item *item = r.pick(moving_);
                Stamp lineDate = date;
                // Now and then one item arrives twice on one receipt, a day apart.
                if (gr && k == n - 1 && n >= 2 && r.percent(10)) {
                    // Repeats the first item of the receipt under a later line date, while the
                    // header keeps its own day. There are at least two lines here and this is the
                    // last, so pend already holds one.
                    item = pend.front().item;
                    lineDate.day = capDay(date.day + 1, o_.today);
                }
                const Money qty = quantity(r, *item);
                // Two lines in a hundred come free of charge. Their amount is zero, so they get no
                // invoice receipt below.
                const Money price = r.percent(2) ? 0 : scaled(item->price, r.range(750, 950));
                const Money amount = times(qty, price);
                const bool lineCancelled = cancelled || r.percent(3);
                int kind = 0;
                // Only open goods-receipt lines with a value can be invoiced: 55 percent in full,
                // 15 in part, 10 split in two, and 20 left without an invoice.
                if (gr && !lineCancelled && amount > 0) {
                    const int roll = int(r.range(0, 99));
                    kind = roll < 55 ? 1 : roll < 70 ? 2
                                       : roll < 80   ? 3
                                                     : 0;
                }
                pend.push_back({item, qty, price, amount, lineCancelled, kind});
                if (!lineCancelled)
                    sum += amount;
                s.row().i(++lineRow).s(docno).dt(lineDate).s(ap).s(item->code).s(item->name).s("WH01").s("").m(qty).m(price).null().m(0).m(amount).m(amount).m(amount).m(kind == 0 ? amount : 0).s(item->unit).sn(poRef).sn(kind && irLeft > 0 ? irNo : std::string()).i(k).i(lineCancelled ? 1 : 0).end();
            }
            const Money tax = percentOf(sum, 7);
            h.row().i(d + 1).s(docno).dt(date).s(ap).s(gr ? "GR" : "AP").null().i(1).m(baht(7)).sn(poRef).s(gr ? "รับสินค้าเข้าคลัง WH01" : "ซื้อสินค้าเงินเชื่อ").m(sum).m(0).m(sum).m(tax).m(sum + tax).m(sum + tax).m(sum + tax).i(cancelled ? 1 : 0).s("U002").dt(date).end();
            if (!gr || cancelled)
                continue;
            int irLine = 0;
            // All invoice receipt rows go through here. It lowers the remaining budget by one per
            // row, and the return value of the method rests on that. It does not test the budget
            // itself: callers must see that irLeft is above zero first.
            auto irRowOut = [&](const Item &item, Money qty, Money price, Stamp when, bool c) {
                const Money amount = times(qty, price);
                ir.row().i(++irRow).s(irNo).dt(when).s(ap).s(item.code).s(item.name).m(qty).m(price).null().m(0).m(amount).m(amount).m(amount).m(0).s(item.unit).s(docno).i(irLine++).i(c ? 1 : 0).end();
                --irLeft;
            };
            for (const Pending &p : pend) {
                if (irLeft <= 0 || p.kind == 0)
                    continue;
                // The very first invoice row is cancelled, so a budget that writes any rows has at
                // least one such case, however small the data. Later ones are cancelled three
                // times in a hundred.
                const bool c = r.percent(3) || irRow == 0;
                // parts tells how many invoice rows a receipt line needs on average to reach the
                // budget. 1250 lines give about 725 by the ordinary rolls, so a budget of 2900
                // asks for four each. A fraction is met by chance: 2.5 means two pieces, and a
                // third half of the time.
                if (parts > 1.0) {
                    // As many parts as the budget asks, some days apart; a partial one stops short.
                    const int pieces = std::max(1, int(parts) + (r.range(0, 99) < int((parts - int(parts)) * 100) ? 1 : 0));
                    // A partial line covers half the whole units, rounded down, but at least one:
                    // 7.5 gives 3, and 1 stays 1.
                    const Money whole = p.kind == 2 ? std::max<Money>(baht(1), p.qty / kUnit / 2 * kUnit) : p.qty;
                    Money given = 0;
                    for (int k = 0; k < pieces && irLeft > 0; ++k) {
                        // The last piece takes what is left, so the pieces add up exactly: 10
                        // units in three parts are 3.33, 3.33 and 3.34. If the budget runs out
                        // earlier the line stays partly invoiced.
                        const Money q = k == pieces - 1 ? whole - given : roundToSatang(whole / pieces);
                        given += q;
                        // Pieces follow ten days apart, none later than today, and only the first
                        // can be cancelled.
                        irRowOut(*p.item, q, p.price, {capDay(irDate.day + 10 * k, o_.today), 0}, c && k == 0);
                    }
                } else if (p.kind == 1) {
                    irRowOut(*p.item, p.qty, p.price, irDate, c);
                } else if (p.kind == 2) {
                    irRowOut(*p.item, std::max<Money>(baht(1), p.qty / kUnit / 2 * kUnit), p.price, irDate, c);
                } else {
                    // The first invoice covers half the whole units and the second the remainder
                    // twenty days on: 7.5 becomes 3 and 4.5. A quantity of 1 is covered by the
                    // first alone, and the test below keeps out a second row of zero.
                    const Money first = std::max<Money>(baht(1), p.qty / kUnit / 2 * kUnit);
                    irRowOut(*p.item, first, p.price, irDate, c);
                    if (irLeft > 0 && p.qty > first)
                        irRowOut(*p.item, p.qty - first, p.price, {capDay(irDate.day + 20, o_.today), 0}, false);
                }
            }
            // An invoice line naming an item the receipt does not hold.
            if (irLeft > 0 && irLine > 0 && r.percent(2))
                irRowOut(*r.pick(moving_), baht(1), baht(100), irDate, false);
        }
        // The rows really written. write() compares the ordinary shares with this and hands the
        // unused rest to sales.
        return irBudget - irLeft;
    }

    void writeSales(long long lines)
    {
        Rng r = stream(o_.seed, 40, uint64_t(e_));
        const std::vector<int64_t> days = documentDays(r, docs_, o_.today, o_.days);
        const std::vector<int> counts = spreadLines(r, std::max(0LL, lines), docs_);
        Insert h(out_, t("BCARINVOICE"),
                 "ROWORDER,DocNo,DocDate,ArCode,TaxNo,SaleCode,CreditDay,DueDate,TaxType,TaxRate,MyDescription,"
                 "SumOfItemAmount,DiscountWord,DiscountAmount,AfterDiscount,BeforeTaxAmount,TaxAmount,TotalAmount,"
                 "NetDebtAmount,BillBalance,SORefNo,IsCancel,CreatorCode,CreateDateTime");
        Insert s(out_, t("BCARINVOICESUB"),
                 "ROWORDER,DocNo,DocDate,ArCode,ItemCode,ItemName,WHCode,ShelfCode,Qty,Price,DiscountWord,"
                 "DiscountAmount,Amount,NetAmount,HomeAmount,UnitCode,LineNumber,IsCancel");
        static const std::vector<std::string> texts = {
            "ขายสินค้าเงินเชื่อ",
            "ส่งของหน้างาน อาคาร 'A'",
            "ขายสินค้าตามใบสั่งซื้อลูกค้า",
            "งานถนน ซ.5\\2 (ส่วนต่อขยาย)",
            "เบิกของตามสัญญา ฯ",
            "ขายปลีก ๆ หน้าร้าน",
            "ใบกำกับภาษีเต็มรูป",
            "",
        };
        Numbers numbers;
        int64_t lineRow = 0;
        for (int d = 0; d < docs_; ++d) {
            const Stamp date = documentStamp(r, days[size_t(d)]);
            const std::string docno = numbers.next("IV", date.day);
            // The days are sorted, so this list is in ascending order of day. Credit notes and
            // deposit uses search it by halving, which needs that order, and it has to be filled
            // before either of them runs.
            arDocs_.push_back({docno, date.day});
            // One invoice in five goes to a Lomar account, and the newest one does so in any case
            // when there is such an account.
            const bool toLomar = r.percent(20) || d == docs_ - 1;
            const Party &c = (!lomar_.empty() && toLomar) ? *r.pick(lomar_) : r.pick(customers_);
            const bool cancelled = r.percent(4) || d == docs_ / 2;
            const bool allLinesCancelled = !cancelled && r.percent(2);
            Money sum = 0;
            const int n = counts[size_t(d)];
            for (int k = 0; k < n; ++k) {
                const Item &it = *r.pick(moving_);
                const Money qty = quantity(r, it);
                const Money price = scaled(it.price, r.range(1150, 1400));
                const Money gross = times(qty, price);
                const Money lineDisc = r.percent(8) ? percentOf(gross, 3) : 0;
                const bool lc = cancelled || allLinesCancelled || r.percent(3);
                // The header sums open lines only. Where all lines are cancelled under an open
                // header, the invoice stands with a total of zero.
                if (!lc)
                    sum += gross - lineDisc;
                s.row().i(++lineRow).s(docno).dt(date).s(c.code).s(it.code).s(it.name).s("WH01").s("").m(qty).m(price);
                if (lineDisc)
                    s.s("3%");
                else
                    s.null();
                s.m(lineDisc).m(gross - lineDisc).m(gross - lineDisc).m(gross - lineDisc).s(it.unit).i(k).i(lc ? 1 : 0).end();
            }
            const Money tax = percentOf(sum, 7);
            const std::string text = r.pick(texts);
            h.row().i(d + 1).s(docno).dt(date).s(c.code).null().s("S-01").i(30).dt({date.day + 30, 0}).i(1).m(baht(7)).sn(text).m(sum).null().m(0).m(sum).m(sum).m(tax).m(sum + tax).m(sum + tax).m(r.percent(60) ? 0 : sum + tax).null().i(cancelled ? 1 : 0).s("U003").dt(date).end();
        }
    }

    void writeCreditNotes(long long lines)
    {
        Rng r = stream(o_.seed, 50, uint64_t(e_));
        const std::vector<int64_t> days = documentDays(r, docs_, o_.today, o_.days);
        const std::vector<int> counts = spreadLines(r, lines, docs_);
        Insert s(out_, t("BCCreditNoteSub"),
                 "roworder,DocNo,DocDate,ArCode,InvoiceNo,ItemCode,ItemName,WHCode,ShelfCode,DiscQty,Price,"
                 "DiscountAmount,Amount,NetAmount,UnitCode,LineNumber,IsCancel");
        Numbers numbers;
        int64_t row = 0;
        for (int d = 0; d < docs_; ++d) {
            const Stamp date = documentStamp(r, days[size_t(d)]);
            const std::string docno = numbers.next("CN", date.day);
            const Party &c = r.pick(customers_);
            // Names the newest invoice up to the day of the note, of whichever customer. If none
            // is that old the column is NULL.
            const std::string inv = invoiceOnOrBefore(date.day);
            const bool cancelled = r.percent(4) || d == docs_ / 2;
            for (int k = 0; k < counts[size_t(d)]; ++k) {
                const Item &it = *r.pick(moving_);
                const Money qty = baht(r.range(1, 5));
                const Money price = scaled(it.price, 1250);
                const Money amount = times(qty, price);
                // The or is worked out before the choice, so a line is cancelled with its whole
                // note or, failing that, by a roll of three in a hundred. That roll is not made
                // for a cancelled note.
                s.row().i(++row).s(docno).dt(date).s(c.code).sn(inv).s(it.code).s(it.name).s("WH01").s("").m(qty).m(price).m(0).m(amount).m(amount).s(it.unit).i(k).i(cancelled || r.percent(3) ? 1 : 0).end();
            }
        }
    }

    void writeIssues(long long lines)
    {
        Rng r = stream(o_.seed, 60, uint64_t(e_));
        const std::vector<int64_t> days = documentDays(r, docs_, o_.today, o_.days);
        const std::vector<int> counts = spreadLines(r, lines, docs_);
        Insert s(out_, t("BCStkIssueSub"),
                 "roworder,DocNo,DocDate,ItemCode,ItemName,WHCode,ShelfCode,Qty,Price,Amount,UnitCode,MyDescription,"
                 "LineNumber,IsCancel");
        static const std::vector<std::string> texts = {
            "เบิกใช้หน้างาน โครงการบ้านเดี่ยว",
            "เบิกใช้ซ่อมบำรุงโกดัง",
            "เบิกตัวอย่างให้ลูกค้า ๆ",
            "เบิกใช้ภายใน ฯ",
        };
        Numbers numbers;
        int64_t row = 0;
        for (int d = 0; d < docs_; ++d) {
            const Stamp date = documentStamp(r, days[size_t(d)]);
            const std::string docno = numbers.next("IS", date.day);
            const std::string text = r.pick(texts);
            const bool cancelled = r.percent(4) || d == docs_ / 2;
            for (int k = 0; k < counts[size_t(d)]; ++k) {
                const Item &it = *r.pick(moving_);
                const Money qty = baht(r.range(1, 20));
                // Valued at the plain list price, not at the cost in BCItem, so issue amounts and
                // item costs will not agree.
                s.row().i(++row).s(docno).dt(date).s(it.code).s(it.name).s("WH01").s("").m(qty).m(it.price).m(times(qty, it.price)).s(it.unit).s(text).i(k).i(cancelled || r.percent(3) ? 1 : 0).end();
            }
        }
    }

    // MyType 10 counts up and 11 down; 12 (a transfer between warehouses) leaves the total alone.
    void writeAdjustments(long long lines)
    {
        Rng r = stream(o_.seed, 70, uint64_t(e_));
        const std::vector<int64_t> days = documentDays(r, docs_, o_.today, o_.days);
        const std::vector<int> counts = spreadLines(r, lines, docs_);
        Insert s(out_, t("BCSTKAdjustSub"),
                 "roworder,DocNo,DocDate,MyType,ItemCode,ItemName,WHCode,ShelfCode,Qty,Price,Amount,UnitCode,"
                 "MyDescription,LineNumber,IsCancel");
        Numbers numbers;
        int64_t row = 0;
        for (int d = 0; d < docs_; ++d) {
            const Stamp date = documentStamp(r, days[size_t(d)]);
            const int roll = int(r.range(0, 99));
            // 45 percent count up, 43 percent down and 12 percent are transfers.
            const int type = roll < 45 ? 10 : roll < 88 ? 11
                                                        : 12;
            const std::string docno = numbers.next(type == 12 ? "TF" : "AJ", date.day);
            const char *text = type == 10 ? "ปรับยอดเพิ่มจากการตรวจนับ" : type == 11 ? "ตัดชำรุด/สูญหาย"
                                                                                 : "โอนย้ายคลัง WH01 ไป WH02";
            const bool cancelled = r.percent(4) || d == docs_ / 2;
            for (int k = 0; k < counts[size_t(d)]; ++k) {
                const Item &it = *r.pick(moving_);
                const Money qty = baht(r.range(1, 10));
                // The quantity is positive in all three cases, so the direction lies in MyType
                // alone and a reader must subtract type 11 itself. A transfer is a single row that
                // names the receiving warehouse.
                s.row().i(++row).s(docno).dt(date).i(type).s(it.code).s(it.name).s(type == 12 ? "WH02" : "WH01").s("").m(qty).m(it.price).m(times(qty, it.price)).s(it.unit).s(text).i(k).i(cancelled || r.percent(3) ? 1 : 0).end();
            }
        }
    }

    // Deposits ("DR6806-0001") with uses spread after them: used up, partly used, unused.
    void writeDeposits()
    {
        Rng r = stream(o_.seed, 80, uint64_t(e_));
        // Zero deposits is a valid request: the lists of days and uses are then empty and no row
        // is written. Without the option the table follows the document count.
        const int count = o_.deposits >= 0 && e_ == 0 ? o_.deposits : docs_;
        const std::vector<int64_t> days = documentDays(r, count, o_.today, o_.days);
        // Scaled: exactly the given number of uses, spread unevenly over the deposits.
        const bool scaledUp = o_.depositUses >= 0 && e_ == 0;
        const std::vector<int> useCounts = scaledUp ? spreadLines(r, o_.depositUses, count) : std::vector<int>();
        Insert h(out_, t("BCARDeposit"),
                 "roworder,DocNo,DocDate,ArCode,ARName,SaleCode,MyDescription,TaxRate,BeforeTaxAmount,TaxAmount,"
                 "TotalAmount,NetAmount,BillBalance,IsCancel,CreatorCode,CreateDateTime");
        Insert u(out_, t("BCARDepositUse"),
                 "roworder,DocNo,DocDate,ArCode,DepositNo,MyDescription,Amount,NetAmount,LineNumber,IsCancel");
        Numbers numbers;
        int64_t useRow = 0;
        for (int d = 0; d < count; ++d) {
            const Stamp date = documentStamp(r, days[size_t(d)]);
            const std::string docno = numbers.next("DR", date.day);
            const Party &c = (!lomar_.empty() && r.percent(25)) ? *r.pick(lomar_) : r.pick(customers_);
            const bool noAmount = r.permille(10);
            // Between 5000 and 500000 baht, in steps of 100, before tax.
            const Money amount = baht(r.range(50, 5000) * 100);
            Money used = 0;
            // Ordinarily a deposit dated today has no use yet, and of the older ones a quarter
            // stay unused while the others get one to three uses. When scaled, the share from
            // spreadLines() holds, whatever the date.
            const int uses = scaledUp ? useCounts[size_t(d)] : date.day >= o_.today ? 0
                                                           : r.percent(25)          ? 0
                                                                                    : int(r.range(1, 3));
            const bool useUp = r.percent(30);
            Money left = amount;
            for (int k = 0; k < uses; ++k) {
                const int64_t day = capDay(date.day + r.range(1, 240), o_.today);
                Money part = left;
                // Only the last use of a deposit meant to be used up takes the whole remainder;
                // the other uses take a share of what is still left. From 1000 baht a share of 40
                // percent takes 400, and a closing use then takes the 600.
                if (k != uses - 1 || !useUp) {
                    // The more uses are planned, the smaller each share, so that something is left
                    // for the later ones. With four uses the range is 11 to 21 percent; with a
                    // hundred or more it is a fixed one percent.
                    const int64_t share = scaledUp ? r.range(100 / (uses + 1) / 2 + 1, 100 / (uses + 1) + 1) : r.range(10, 60);
                    part = roundToSatang(left * share / 100);
                }
                // Ends the uses of this deposit once a share rounds to nothing, so no use of zero
                // is written.
                if (part <= 0)
                    break;
                left -= part;
                used += part;
                u.row().i(++useRow).s(invoiceOnOrAfter(day)).dt({day, 0}).s(c.code).s(docno).s("ตัดเงินมัดจำ").m(part).m(part).i(k).i(0).end();
            }
            h.row().i(d + 1).s(docno).dt(date).s(c.code).s(c.name).s("S-01").s("รับเงินมัดจำค่าสินค้า งวดที่ " + std::to_string(r.range(1, 4))).m(baht(7));
            // One deposit in a hundred has NULL in all five amount columns, even if uses were
            // written for it. The two branches must fill the same number of columns.
            if (noAmount)
                h.null().null().null().null().null();
            else
                h.m(amount).m(percentOf(amount, 7)).m(amount + percentOf(amount, 7)).m(amount + percentOf(amount, 7)).m(amount - used);
            h.i(r.percent(3) ? 1 : 0).s("U004").dt(date).end();
        }
    }

    std::string invoiceOnOrBefore(int64_t day) const
    {
        // Finds the first invoice after the day and steps back one. With invoices on days 10, 20
        // and 20, day 20 gives the last of them and day 9 gives an empty text.
        auto it = std::upper_bound(arDocs_.begin(), arDocs_.end(), day,
                                   [](int64_t d, const ArDoc &a) { return d < a.day; });
        return it == arDocs_.begin() ? std::string() : std::prev(it)->docno;
    }
    std::string invoiceOnOrAfter(int64_t day) const
    {
        // Finds the first invoice of that day or later. A day past the end gets the newest invoice
        // instead, and IV-NONE appears only if there are no invoices at all, so a deposit use has
        // some number in any case.
        auto it = std::lower_bound(arDocs_.begin(), arDocs_.end(), day,
                                   [](const ArDoc &a, int64_t d) { return a.day < d; });
        if (it == arDocs_.end())
            return arDocs_.empty() ? std::string("IV-NONE") : arDocs_.back().docno;
        return it->docno;
    }

    struct ArDoc {
        std::string docno;
        int64_t day;
    };

    // The options, the master lists and the output are held by reference. They belong to main()
    // and must outlive this object.
    const Options &o_;
    int e_;
    const std::vector<Item> &items_;
    const std::vector<Party> &customers_, &suppliers_;
    Out &out_;
    std::string db_;
    int docs_ = 0;
    long long lines_ = 0;
    std::vector<const Item *> moving_, kerrowItems_;
    std::vector<const Party *> lomar_, otherSuppliers_;
    std::vector<StoredPo> pos_;
    // Runs parallel to pos_: entry i tells whether order i went to Kerrow. writeExchange() reads
    // both by the same index.
    std::vector<bool> kerrowFlag_;
    std::vector<ArDoc> arDocs_;
};

// ---------------------------------------------------------------------------------------
// Exchange side: tokens, and the newest Kerrow orders uploaded, the older ones answered:
// as ordered, with a quantity changed, with a price changed, without a line, with a line
// Kerrow added.

// How Kerrow answered an older order.
enum class Answer {
    AsOrdered,
    Quantity,
    Price,
    LineMissing,
    LineAdded
};

void writeExchange(const Options &o, const Erp &main, Out &out)
{
    // Expects the main ERP with its orders already built. Only the kept orders are read, not the
    // SQL, so this works in a run that leaves the ERP tables out.
    const std::string kr = o.prefix + "kr_report", zel = o.prefix + "zel";
    for (const char *table : {"zel_purchaseorder", "zel_purchaseordersub", "kr_saleorder", "kr_saleordersub", "slack_token"})
        out.put("TRUNCATE TABLE " + kr + "." + table + ";\n");
    out.put("TRUNCATE TABLE " + zel + ".line_token;\n");
    out.put("START TRANSACTION;\n");
    {
        Insert l(out, zel + ".line_token", "id,token_text");
        l.row().i(1).s(o.lineToken).end();
    }
    {
        // Another bot first: only the row named VelbrookBot may be used.
        Insert s(out, kr + ".slack_token", "id,bot_name,bot_url");
        s.row().i(1).s("KerrowOpsBot").s("http://127.0.0.1:8089/slack/kerrow-ops").end();
        s.row().i(2).s("VelbrookBot").s(o.slackUrl).end();
    }
    std::vector<const StoredPo *> chosen;
    const auto &pos = main.purchaseOrders();
    // Walks back from the newest order and stops at ten. The index is tested before it is lowered,
    // as an unsigned one cannot go below zero.
    for (size_t i = pos.size(); i-- > 0 && chosen.size() < 10;) {
        const StoredPo &po = pos[i];
        // An order without an open line must not be chosen: the code below takes the first and the
        // last open line without asking whether there is one.
        const bool live = std::any_of(po.lines.begin(), po.lines.end(), [](const Line &l) { return !l.cancelled; });
        if (main.kerrowFlags()[i] && !po.cancelled && live)
            chosen.push_back(&po);
    }
    // Back to oldest first, so that the ids, upload times and sale order numbers rise with the
    // order date.
    std::reverse(chosen.begin(), chosen.end());
    Insert h(out, kr + ".zel_purchaseorder",
             "id,roworder,docno,docdate,ordertoarcode,mydescription,postatus,totalamount,discountamount,netamount,"
             "sorefno,status,kr_saleorder,zel_user,zel_update");
    Insert s(out, kr + ".zel_purchaseordersub",
             "id,docno,docdate,mydescription,itemcode,itemname,qty,price,discountamount,amount,sorefno,apcode,roworder");
    Insert so(out, kr + ".kr_saleorder",
              "id,docno,docdate,arcode,duedate,salecode,mydescription,sostatus,sumofitemamount,afterdiscount,"
              "beforetaxamount,taxamount,totalamount,netamount");
    Insert sos(out, kr + ".kr_saleordersub",
               "id,roworder,docno,docdate,arcode,mydescription,itemcode,itemname,qty,price,discountamount,amount,"
               "netamount,unitcode,sostatus");
    int lineId = 0, soId = 0, soLineId = 0;
    Numbers soNumbers;
    // Besides today's fresh uploads, the newest older order still waits (late by now) and the
    // one before it was changed in the ERP after Kerrow answered it: its first line's quantity
    // and its last line differ from what was uploaded.
    const size_t n = chosen.size();
    // With ten orders chosen, index 7 is the late one and index 6 the changed one, as today's two
    // stand at 8 and 9. If too few were chosen the index becomes n, which the loop never reaches,
    // so the case drops out.
    const size_t lateOne = n >= 3 ? n - 3 : n, changedOne = n >= 4 ? n - 4 : n;
    std::vector<size_t> waiting;
    const Answer answers[] = {Answer::AsOrdered, Answer::Quantity, Answer::Price, Answer::LineMissing, Answer::LineAdded};
    size_t answeredSoFar = 0;
    // An order counts as answered if it is older than today and not the late one. Only answered
    // orders get a sale order; the others are remembered in waiting, as their upload time is set
    // again at the end.
    for (size_t k = 0; k < chosen.size(); ++k) {
        const StoredPo &po = *chosen[k];
        // Orders of today are fresh uploads; Kerrow has answered the older ones.
        const bool answered = po.date.day < o.today && k != lateOne;
        if (!answered)
            waiting.push_back(k);
        std::string soNo;
        const int64_t soDay = capDay(po.date.day + 1, o.today);
        if (answered)
            soNo = soNumbers.next("SO", soDay);
        // Uploads follow at five-minute steps from 13:00: the third order, with k = 2, gets 13:10.
        const Stamp uploaded{po.date.day, (13 * 3600 + int64_t(k) * 300) * 1000};
        std::vector<const Line *> live;
        for (const Line &l : po.lines)
            if (!l.cancelled)
                live.push_back(&l);
        // Needs two open lines, because the upload leaves out the last and must still hold one.
        const bool changed = k == changedOne && live.size() >= 2;
        // What was uploaded before the ERP changed: one more of the first line, no last line.
        const Money sentNet = changed ? po.net + live.front()->price - live.back()->amount : po.net;
        h.row().i(int64_t(k) + 1).i(po.roworder).s(po.docno).d(po.date.day).s(po.ordertoarcode).s(po.description).i(po.postatus).m(po.total).m(po.discount).m(sentNet).sn(po.sorefno).i(answered ? 1 : 0).sn(soNo).s("admin").dt(uploaded).end();
        // Goes round the five answers. The counter moves on only for answered orders that were not
        // changed, so waiting orders and the changed one do not use up a turn: the sixth such
        // order is as ordered again.
        const Answer how = !answered || changed ? Answer::AsOrdered : answers[answeredSoFar++ % std::size(answers)];
        Money sum = 0, disc = 0;
        int soLine = 0;
        // Writes one line of Kerrow's sale order and adds it to the sums for its header. sum is
        // kept before line discounts and disc beside it, so the header has to be written after the
        // last line.
        const auto soRow = [&](const Item &item, Money qty, Money price, Money discount) {
            const Money amount = times(qty, price) - discount;
            sum += amount + discount;
            disc += discount;
            sos.row().i(++soLineId).i(++soLine).s(soNo).d(soDay).s("AR-VB001").s("ตามใบสั่งซื้อ " + po.docno).s(item.code).s(item.name).m(qty).m(price).m(discount).m(amount).m(amount).i(item.unit == "คิว" ? 3 : 1).i(1).end();
        };
        for (const Line *lp : live) {
            const Line &l = *lp;
            const bool first = lp == live.front(), last = lp == live.back();
            // For the changed order this writes the older state: one unit more of the first line,
            // its amount raised by one price, and no last line. A first line of 5 units in the ERP
            // thus appears here with 6.
            if (!(changed && last))
                s.row().i(++lineId).s(po.docno).d(po.date.day).s(po.description).s(l.item->code).s(l.item->name).m(changed && first ? l.qty + kUnit : l.qty).m(l.price).m(l.discount).m(changed && first ? l.amount + l.price : l.amount).sn(po.sorefno.substr(0, 20)).s(kKerrow).i(l.roworder).end();
            // Leaves the last line out of the answer only when another remains, so a sale order is
            // not left empty.
            if (!answered || (how == Answer::LineMissing && last && live.size() >= 2))
                continue;
            // One unit less than ordered but at least half a unit: 10 becomes 9 and 1 becomes 0.5.
            // This line and the one with the changed price are answered without their line
            // discount.
            if (first && how == Answer::Quantity)
                soRow(*l.item, std::max<Money>(l.qty - kUnit, kUnit / 2), l.price, 0);
            else if (first && how == Answer::Price)
                soRow(*l.item, l.qty, l.price + baht(25), 0);
            else
                soRow(*l.item, l.qty, l.price, l.discount);
        }
        // The extra line comes after the ordered ones: two units of the first line's item at the
        // same price, so the item then stands twice in the answer.
        if (answered && how == Answer::LineAdded)
            soRow(*live.front()->item, baht(2), live.front()->price, 0);
        if (answered) {
            // As ordered the net is the order's own; otherwise what Kerrow's lines come to, the
            // order's header discount and the VAT taken as on the order.
            const Money after = sum - disc;
            // For a changed answer the header discount comes off first and seven percent tax is
            // added. Lines of 1000 baht with 20 off come to 980 + 68.60 = 1048.60.
            const Money net = how == Answer::AsOrdered
                                  ? po.net
                                  : (after - po.discount) + percentOf(after - po.discount, 7);
            const Money tax = net - after;
            // Delivery is due 7 to 19 days after the sale order, in steps of three days by
            // position: k = 0 gives 7 and k = 4 gives 19.
            so.row().i(++soId).s(soNo).d(soDay).s("AR-VB001").d(soDay + 7 + int64_t(k % 5) * 3).s("S-07").s("ขายคอนกรีตผสมเสร็จตามใบสั่งซื้อ " + po.docno + " ของ Velbrook").i(1).m(sum).m(after).m(after).m(tax).m(net).m(net).end();
        }
    }
    // Finished by hand because the updates below must find their rows and the COMMIT must follow
    // them all. Left to the destructors, the last batches would come out after the COMMIT.
    h.finish();
    s.finish();
    so.finish();
    sos.finish();
    // The waiting orders by the server's own clock, whatever day the sandbox runs: the late
    // one two days ago, today's a few hours and minutes ago.
    int fresh = 0;
    for (const size_t k : waiting) {
        // The late order is set back 3180 minutes, which is two days and five hours. The first of
        // the others gets 190 minutes and any further one 25. fresh is raised only for orders that
        // are not the late one.
        const int minutes = k == lateOne ? 2 * 24 * 60 + 5 * 60 : fresh++ == 0 ? 3 * 60 + 10
                                                                               : 25;
        // The id is the position plus one, as given when the header row was written. The text of
        // the statement is the same in each run, but the time it stores depends on when the server
        // runs it.
        out.put("UPDATE " + kr + ".zel_purchaseorder SET zel_update = NOW() - INTERVAL " + std::to_string(minutes)
                + " MINUTE WHERE id = " + std::to_string(k + 1) + ";\n");
    }
    out.put("COMMIT;\n");
}

// ---------------------------------------------------------------------------------------

[[noreturn]] void usage(const char *why)
{
    if (why)
        std::fprintf(stderr, "gen_sample_data: %s\n", why);
    // Without a reason this is the answer to --help: it goes to standard output and ends with
    // status 0. With a reason it goes to the error output, so it does not mix with the SQL, and
    // the status is 2.
    std::fprintf(why ? stderr : stdout,
                 "usage: gen_sample_data [--items N] [--documents N] [--lines N] [--seed S] [--today YYYY-MM-DD]\n"
                 "                       [--only erp|exchange] [--line-token TEXT] [--slack-url URL]\n"
                 "                       [--db-prefix P] [--stats] [--days N] [--main-erp-only]\n"
                 "                       [--deposits N] [--deposit-uses N] [--gr-lines N] [--ir-lines N]\n");
    std::exit(why ? 2 : 0);
}

long long number(const char *text, long long lo, long long hi)
{
    char *end = nullptr;
    // strtoll() reports overflow only through errno and does not clear it, so an old value would
    // pass for an error of this call.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    // Rejects overflow, anything left after the digits, as in 12x, and values outside the limits.
    // Callers rely on those limits when they narrow the result to int.
    if (errno || !end || *end || v < lo || v > hi)
        usage("bad number");
    return v;
}

Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h")
            usage(nullptr);
        if (a == "--stats") {
            o.stats = true;
            continue;
        }
        if (a == "--main-erp-only") {
            o.secondErp = false;
            continue;
        }
        // The options without a value are dealt with above; from here on each option takes the
        // next argument, which ++i also steps over.
        if (i + 1 >= argc)
            usage(("missing value for " + a).c_str());
        const char *v = argv[++i];
        if (a == "--items")
            o.items = int(number(v, 1, 10000000));
        else if (a == "--documents")
            o.documents = int(number(v, 1, 10000000));
        else if (a == "--lines")
            o.lines = number(v, 0, 1000000000);
        else if (a == "--days")
            o.days = int(number(v, 1, 100000));
        else if (a == "--deposits")
            o.deposits = int(number(v, 0, 100000000));
        else if (a == "--deposit-uses")
            o.depositUses = number(v, 0, 1000000000);
        else if (a == "--gr-lines")
            o.grLines = number(v, 1, 1000000000);
        else if (a == "--ir-lines")
            o.irLines = number(v, 0, 1000000000);
        else if (a == "--seed")
            o.seed = uint64_t(number(v, 0, INT64_MAX));
        else if (a == "--today") {
            int y, m, d;
            char tail;
            // The fourth field is there to catch extra characters: a plain date fills three, while
            // something after the day fills the fourth and is refused.
            if (std::sscanf(v, "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 || m < 1 || m > 12 || d < 1 || d > 31)
                usage("--today wants YYYY-MM-DD");
            o.today = daysFromCivil(y, unsigned(m), unsigned(d));
        } else if (a == "--only") {
            const std::string w = v;
            if (w != "erp" && w != "exchange")
                usage("--only wants erp or exchange");
            // Sets both switches, so if --only is given twice the last one counts.
            o.erp = w == "erp";
            o.exchange = w == "exchange";
        } else if (a == "--line-token")
            o.lineToken = v;
        else if (a == "--slack-url")
            o.slackUrl = v;
        else if (a == "--db-prefix") {
            // The prefix becomes part of database names, which are written without quotes, so only
            // characters that need none are let through. The cast matters because isalnum() is
            // undefined for a negative char.
            o.prefix = v;
            for (const char c : o.prefix)
                if (!(std::isalnum((unsigned char)c) || c == '_'))
                    usage("--db-prefix takes letters, digits and _");
        } else
            usage(("unknown option " + a).c_str());
    }
    constexpr int kLinesPerDocument = 4, kLineTables = 6;
    // The order of the three tests counts: first the default of 40 documents if neither is given,
    // then documents from lines, then lines from documents. 40 documents make 40 * 4 * 6 = 960
    // lines, and 2400 lines make 100 documents.
    if (o.documents < 0 && o.lines < 0)
        o.documents = 40;
    if (o.documents < 0)
        o.documents = int(std::max(1LL, o.lines / (kLinesPerDocument * kLineTables)));
    if (o.lines < 0)
        o.lines = (long long)o.documents * kLinesPerDocument * kLineTables;
    return o;
}

}  // namespace

int main(int argc, char **argv)
{
    const Options o = parse(argc, argv);
    const auto started = std::chrono::steady_clock::now();
    // Static because the stream goes on using the buffer until the program ends. setvbuf() has to
    // come before the first output.
    static char stdoutBuffer[1 << 16];
    std::setvbuf(stdout, stdoutBuffer, _IOFBF, sizeof stdoutBuffer);

    Out out;
    // The connection is set to utf8mb4 for the Thai text. Strict mode makes a value that does not
    // fit an error instead of cutting it. The unique and foreign key checks are off while loading
    // and come on again at the end.
    out.put("-- Zel sample data (deterministic for the same arguments)\n"
            "SET NAMES utf8mb4;\n"
            "SET SESSION sql_mode = 'STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION';\n"
            "SET SESSION unique_checks = 0, foreign_key_checks = 0, autocommit = 0;\n");

    const std::vector<Item> items = makeItems(o.items, o.seed);
    const std::vector<Party> customers = makeCustomers(o.items, o.seed);
    const std::vector<Party> suppliers = makeSuppliers(o.items, o.seed);
    // The main ERP is built in each run, even with --only exchange, because the exchange side
    // mirrors its orders. The second one is built only when ERP data is wanted and --main-erp-only
    // is not given.
    for (int e = 0; e < 2; ++e) {
        if ((!o.erp || !o.secondErp) && e > 0)
            break;
        Erp erp(o, e, items, customers, suppliers, out);
        erp.buildPurchaseOrders();
        if (o.erp)
            erp.write();
        if (e == 0 && o.exchange)
            writeExchange(o, erp, out);
    }
    out.put("SET SESSION unique_checks = 1, foreign_key_checks = 1;\n");
    out.flush();
    // Data may still sit in the buffer of the stream, so a full disk or a closed pipe can show
    // first here. Without this check the program would report success for output that was cut
    // short.
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "gen_sample_data: write failed: %s\n", std::strerror(errno));
        return 1;
    }
    // The statistics go to the error output and leave the SQL as it is. They hold the time taken,
    // so unlike the data they differ from run to run.
    if (o.stats) {
        long long total = 0;
        for (const auto &[table, n] : g_counts) {
            std::fprintf(stderr, "%10lld  %s\n", n, table.c_str());
            total += n;
        }
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::fprintf(stderr, "%10lld  rows in %.2f s\n", total, secs);
    }
    return 0;
}
