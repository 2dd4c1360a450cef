#include "xls/XlsSharedStrings.h"

#include <QHashFunctions>

#include <algorithm>

namespace zel::biff {

namespace {
constexpr int MarkEvery = 8;      // smallest EXTSST bucket
constexpr int MaxBuckets = 128;
}

SharedStrings::SharedStrings()
{
    recStart_ = rec_.begin(Sst);
    rec_.u32(0);  // total and unique counts, filled in by writeTo()
    rec_.u32(0);
}

quint32 SharedStrings::intern(const QString &s)
{
    if ((keys_.size() + 1) * 2 > slots_.size())
        grow();
    const quint32 h = quint32(qHash(QStringView(s)));
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        Slot &slot = slots_[i];
        if (slot.id == 0) {
            const quint32 id = quint32(keys_.size());
            append(s, id);
            keys_.push_back(s);
            slot = {h, id + 1};
            return id;
        }
        if (slot.hash == h && keys_[slot.id - 1] == s)
            return slot.id - 1;
    }
}

void SharedStrings::grow()
{
    std::vector<Slot> old(std::max<size_t>(slots_.size() * 2, 1024));
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot &o : old) {
        if (o.id == 0)
            continue;
        size_t i = o.hash & mask;
        while (slots_[i].id != 0)
            i = (i + 1) & mask;
        slots_[i] = o;
    }
}

void SharedStrings::continueRecord()
{
    rec_.end(recStart_);
    recStart_ = rec_.begin(Continue);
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
        marks_.push_back({quint32(rec_.size()), quint16(rec_.size() - recStart_)});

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
    rec_.patch32(4, total_);
    rec_.patch32(8, uniqueCount());
}

void SharedStrings::writeExtSst(Buffer &out, quint32 sstPos) const
{
    // Buckets of a multiple of eight strings, at most 128 of them.
    const quint32 n = uniqueCount();
    quint32 perBucket = std::max<quint32>(MarkEvery, (n + MaxBuckets - 1) / MaxBuckets);
    perBucket = std::min<quint32>((perBucket + MarkEvery - 1) / MarkEvery * MarkEvery, 0xFFF8);
    const quint32 maxEntries = (MaxRecordData - 2) / 8;
    const qsizetype at = out.begin(ExtSst);
    out.u16(quint16(perBucket));
    for (quint32 first = 0, k = 0; first < n && k < maxEntries; first += perBucket, ++k) {
        const Mark &m = marks_[first / MarkEvery];
        out.u32(sstPos + m.pos);
        out.u16(m.offset);
        out.u16(0);
    }
    out.end(at);
}

} // namespace zel::biff
