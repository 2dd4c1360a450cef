#pragma once
#include "xls/BiffRecords.h"
#include "xls/XlsFile.h"

#include <QString>
#include <vector>

namespace zel::biff {

// The workbook's shared-string table, encoded as strings arrive: SST and CONTINUE
// records are built in place and, past a few records, go on to an unnamed temporary file,
// so memory stays bounded however many strings a workbook holds. A string is stored once
// while the table still knows it: the lookup keeps the strings last met up to a bound (a
// report's names, units and stores come back well within it), and a string that comes
// back after it was let go is stored again (a reader takes either entry).
class SharedStrings {
public:
    explicit SharedStrings(const QString &path);  // path: the workbook, for messages

    // Index of the string in the table, adding it if new; counts one more cell using it.
    quint32 index(const QString &s)
    {
        ++total_;
        return intern(s);
    }
    // Index without counting a use (captions repeated on every continuation sheet).
    quint32 intern(const QString &s);
    void countUse() { ++total_; }

    quint32 uniqueCount() const { return count_; }
    quint32 totalCount() const { return total_; }

    // Ends the table; size() and writeTo() then give it whole, SST with its CONTINUE records.
    void close();
    qint64 size() const { return spilled_ + rec_.size(); }
    void writeTo(const Put &put);
    // Appends EXTSST; sstPos is where SST starts in the workbook stream.
    void writeExtSst(Buffer &out, quint32 sstPos);

private:
    void append(const QString &s, quint32 id);
    int room() const { return MaxRecordData - int(rec_.size() - recStart_ - 4); }
    void continueRecord();
    void spillRecords();

    struct Mark {
        quint32 pos;     // of the string, from the start of the table
        quint16 offset;  // of the string inside its record, header included
    };
    void addMark(const Mark &m);
    Mark mark(quint32 k);

    // The strings the table still knows, in two generations: the one being filled and the
    // one before it, whose strings move on to the new one as they come back. Open addressing
    // with the hash kept beside the index: most strings of a large export are new, and a
    // probe that compares hashes first seldom touches a string.
    struct Slot {
        quint32 hash = 0;
        quint32 id = 0;  // index + 1; 0 is a free slot
        quint32 at = 0;  // where its length and characters start in chars
    };
    struct Known {
        std::vector<Slot> entries;
        std::vector<char16_t> chars;  // each string's length (two units), then its characters
        quint32 count = 0;
        quint32 find(const QString &s, quint32 hash) const;  // id + 1, or 0
        void add(const QString &s, quint32 hash, quint32 id);
        void grow();
        void clear();
    };
    void keep(const QString &s, quint32 hash, quint32 id);
    Known known_, older_;

    quint32 count_ = 0;
    quint32 total_ = 0;
    Buffer rec_;  // the records not yet spilled, the current one last
    qsizetype recStart_ = 0;
    qint64 spilled_ = 0;  // bytes of the table in the temporary file (its head kept below)
    char head_[12] = {};  // the SST record's header and counts, once spilled
    SpillFile spill_;
    std::vector<Mark> marks_;  // every eighth string; the earlier ones in markSpill_
    quint32 marksSpilled_ = 0;
    SpillFile markSpill_;
};

}  // namespace zel::biff
