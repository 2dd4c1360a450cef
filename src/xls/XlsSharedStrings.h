#pragma once
#include "xls/BiffRecords.h"

#include <QString>
#include <deque>
#include <vector>

namespace zel::biff {

// The workbook's shared-string table, encoded as strings arrive: SST and CONTINUE
// records are built in place, so only the encoded bytes and the lookup stay in memory.
class SharedStrings {
public:
    SharedStrings();

    // Index of the string in the table, adding it if new; counts one more cell using it.
    quint32 index(const QString &s)
    {
        ++total_;
        return intern(s);
    }
    // Index without counting a use (captions repeated on every continuation sheet).
    quint32 intern(const QString &s);
    void countUse() { ++total_; }

    quint32 uniqueCount() const { return quint32(keys_.size()); }
    quint32 totalCount() const { return total_; }

    // SST with its CONTINUE records, complete once close() was called.
    void close();
    const Buffer &records() const { return rec_; }
    // Appends EXTSST; sstPos is where SST starts in the workbook stream.
    void writeExtSst(Buffer &out, quint32 sstPos) const;

private:
    void append(const QString &s, quint32 id);
    int room() const { return MaxRecordData - int(rec_.size() - recStart_ - 4); }
    void continueRecord();

    struct Mark {
        quint32 pos;     // of the string, from the start of the table
        quint16 offset;  // of the string inside its record, header included
    };

    // Open addressing with the hash kept beside the index: most strings of a large export
    // are new, and a probe that compares hashes first seldom touches a string.
    struct Slot {
        quint32 hash = 0;
        quint32 id = 0;  // index + 1; 0 is a free slot
    };
    void grow();
    std::vector<Slot> slots_;
    std::deque<QString> keys_;  // shares the callers' strings; no copies as it grows
    Buffer rec_;
    qsizetype recStart_ = 0;
    quint32 total_ = 0;
    std::vector<Mark> marks_;  // every eighth string, for EXTSST
};

} // namespace zel::biff
