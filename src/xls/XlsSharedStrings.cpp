#include "xls/XlsSharedStrings.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>

namespace zel::biff {

namespace {
constexpr int MarkEvery = 8;  // smallest EXTSST bucket
constexpr int MaxBuckets = 128;
// What the table keeps in memory: the strings it still knows, in each of two generations
// (a large export's codes and notes are mostly new; names, units and stores come back well
// within these), the records before they are spilled and the EXTSST marks before they are.
constexpr quint32 MaxKept = 1 << 15;
constexpr size_t MaxKeptChars = 1 << 19;
constexpr qsizetype SpillRecordsAt = 1 << 16;
constexpr size_t MarksHeld = 1 << 12;
constexpr qsizetype MarkBytes = 6;
constexpr qsizetype HeadBytes = 12;  // SST's record header, total and unique counts
}

SharedStrings::SharedStrings(const QString &path) : spill_(path), markSpill_(path)
{
    recStart_ = rec_.begin(Sst);
    rec_.u32(0);  // total and unique counts, filled in by close()
    rec_.u32(0);
}

quint32 SharedStrings::Known::find(const QString &s, quint32 hash) const
{
    if (entries.empty())
        return 0;
    const size_t mask = entries.size() - 1;
    const size_t n = size_t(s.size());
    for (size_t i = hash & mask; entries[i].id != 0; i = (i + 1) & mask) {
        if (entries[i].hash != hash)
            continue;
        const char16_t *p = chars.data() + entries[i].at;
        if ((size_t(p[0]) | (size_t(p[1]) << 16)) == n && std::memcmp(p + 2, s.utf16(), n * sizeof(char16_t)) == 0)
            return entries[i].id;
    }
    return 0;
}

void SharedStrings::Known::add(const QString &s, quint32 hash, quint32 id)
{
    if ((count + 1) * 2 > entries.size())
        grow();
    const size_t n = size_t(s.size());
    // Room for the whole generation at once: pages only count once written, and a vector
    // that doubles would hold up to twice the bound.
    if (chars.capacity() < MaxKeptChars)
        chars.reserve(MaxKeptChars);
    const quint32 at = quint32(chars.size());
    chars.push_back(char16_t(n & 0xFFFF));
    chars.push_back(char16_t(n >> 16));
    chars.insert(chars.end(), s.utf16(), s.utf16() + n);
    const size_t mask = entries.size() - 1;
    size_t i = hash & mask;
    while (entries[i].id != 0)
        i = (i + 1) & mask;
    entries[i] = {hash, id + 1, at};
    ++count;
}

void SharedStrings::Known::grow()
{
    std::vector<Slot> old(std::max<size_t>(entries.size() * 2, 1024));
    old.swap(entries);
    const size_t mask = entries.size() - 1;
    for (const Slot &o : old) {
        if (o.id == 0)
            continue;
        size_t i = o.hash & mask;
        while (entries[i].id != 0)
            i = (i + 1) & mask;
        entries[i] = o;
    }
}

void SharedStrings::Known::clear()
{
    std::fill(entries.begin(), entries.end(), Slot());
    chars.clear();
    count = 0;
}

quint32 SharedStrings::intern(const QString &s)
{
    const quint32 h = quint32(qHash(QStringView(s)));
    if (const quint32 known = known_.find(s, h))
        return known - 1;
    if (const quint32 older = older_.find(s, h)) {
        keep(s, h, older - 1);  // met again: kept on
        return older - 1;
    }
    const quint32 id = count_++;
    append(s, id);
    keep(s, h, id);
    return id;
}

void SharedStrings::keep(const QString &s, quint32 hash, quint32 id)
{
    const size_t n = size_t(s.size());
    if (n + 2 > MaxKeptChars)
        return;
    // Full: this generation becomes the older one, and the older one is let go.
    if (known_.count == MaxKept || known_.chars.size() + n + 2 > MaxKeptChars) {
        std::swap(known_, older_);
        known_.clear();
    }
    known_.add(s, hash, id);
}

void SharedStrings::continueRecord()
{
    rec_.end(recStart_);
    if (rec_.size() >= SpillRecordsAt)
        spillRecords();
    recStart_ = rec_.begin(Continue);
}

// The finished records go to the temporary file; the head stays here for close() to fill in.
void SharedStrings::spillRecords()
{
    const char *p = rec_.data();
    qsizetype n = rec_.size();
    if (spilled_ == 0) {
        std::memcpy(head_, p, HeadBytes);
        p += HeadBytes;
        n -= HeadBytes;
        spilled_ = HeadBytes;
    }
    spill_.append(p, n);
    spilled_ += n;
    rec_.clear();
}

void SharedStrings::addMark(const Mark &m)
{
    marks_.push_back(m);
    if (marks_.size() < MarksHeld)
        return;
    for (const Mark &k : marks_) {
        char b[MarkBytes];
        Buffer::put32(b, k.pos);
        Buffer::put16(b + 4, k.offset);
        markSpill_.append(b, MarkBytes);
    }
    marksSpilled_ += quint32(marks_.size());
    marks_.clear();
}

SharedStrings::Mark SharedStrings::mark(quint32 k)
{
    if (k >= marksSpilled_)
        return marks_[k - marksSpilled_];
    uchar b[MarkBytes];
    markSpill_.copy(qint64(k) * MarkBytes, MarkBytes, [&](const char *p, qsizetype n) { std::memcpy(b, p, size_t(n)); });
    return {quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24, quint16(b[4] | b[5] << 8)};
}

void SharedStrings::append(const QString &s, quint32 id)
{
    const qsizetype n = s.size();
    const bool wide = Buffer::needsWide(s.constData(), n);
    const int charSize = wide ? 2 : 1;

    // The length and flags must not be split from the first character.
    if (room() < 3 + charSize)
        continueRecord();
    if (id % MarkEvery == 0)
        addMark({quint32(spilled_ + rec_.size()), quint16(rec_.size() - recStart_)});

    rec_.u16(quint16(n));
    rec_.u8(wide ? 1 : 0);
    qsizetype done = 0;
    for (;;) {
        // Whole characters only: a 16-bit one is never cut between records.
        const qsizetype take = std::min<qsizetype>(n - done, room() / charSize);
        rec_.chars(s.constData() + done, take, wide);
        done += take;
        if (done == n)
            break;
        // A CONTINUE in the middle of a string starts with the flags byte again.
        continueRecord();
        rec_.u8(wide ? 1 : 0);
    }
}

void SharedStrings::close()
{
    rec_.end(recStart_);
    if (spilled_ > 0) {
        Buffer::put32(head_ + 4, total_);
        Buffer::put32(head_ + 8, uniqueCount());
    } else {
        rec_.patch32(4, total_);
        rec_.patch32(8, uniqueCount());
    }
}

void SharedStrings::writeTo(const Put &put)
{
    if (spilled_ > 0) {
        put(head_, HeadBytes);
        spill_.copy(0, spilled_ - HeadBytes, put);
    }
    put(rec_.data(), rec_.size());
}

void SharedStrings::writeExtSst(Buffer &out, quint32 sstPos)
{
    // Buckets of a multiple of eight strings, at most 128 of them.
    const quint32 n = uniqueCount();
    quint32 perBucket = std::max<quint32>(MarkEvery, (n + MaxBuckets - 1) / MaxBuckets);
    perBucket = std::min<quint32>((perBucket + MarkEvery - 1) / MarkEvery * MarkEvery, 0xFFF8);
    const quint32 maxEntries = (MaxRecordData - 2) / 8;
    const qsizetype at = out.begin(ExtSst);
    out.u16(quint16(perBucket));
    for (quint32 first = 0, k = 0; first < n && k < maxEntries; first += perBucket, ++k) {
        const Mark m = mark(first / MarkEvery);
        out.u32(sstPos + m.pos);
        out.u16(m.offset);
        out.u16(0);
    }
    out.end(at);
}

}  // namespace zel::biff
