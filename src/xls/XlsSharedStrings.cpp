#include "xls/XlsSharedStrings.h"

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
    auto it = ids_.constFind(s);
    if (it != ids_.constEnd())
        return it.value();
    const quint32 id = quint32(ids_.size());
    append(s);
    ids_.insert(s, id);
    return id;
}

void SharedStrings::continueRecord()
{
    rec_.end(recStart_);
    recStart_ = rec_.begin(Continue);
}

void SharedStrings::append(const QString &s)
{
    const qsizetype n = s.size();
    const bool wide = Buffer::needsWide(s.constData(), n);
    const int charSize = wide ? 2 : 1;

    // The length and flags must not be split from the first character.
    if (room() < 3 + charSize)
        continueRecord();
    if (ids_.size() % MarkEvery == 0)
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

void SharedStrings::writeTo(Buffer &out, quint32 streamPos)
{
    rec_.end(recStart_);
    rec_.patch32(4, total_);
    rec_.patch32(8, uniqueCount());
    out.raw(rec_.bytes.constData(), rec_.size());

    // Buckets of a multiple of eight strings, at most 128 of them.
    const quint32 n = uniqueCount();
    quint32 perBucket = std::max<quint32>(MarkEvery, (n + MaxBuckets - 1) / MaxBuckets);
    perBucket = std::min<quint32>((perBucket + MarkEvery - 1) / MarkEvery * MarkEvery, 0xFFF8);
    const quint32 maxEntries = (MaxRecordData - 2) / 8;
    const qsizetype at = out.begin(ExtSst);
    out.u16(quint16(perBucket));
    for (quint32 first = 0, k = 0; first < n && k < maxEntries; first += perBucket, ++k) {
        const Mark &m = marks_[first / MarkEvery];
        out.u32(streamPos + m.pos);
        out.u16(m.offset);
        out.u16(0);
    }
    out.end(at);
}

} // namespace zel::biff
