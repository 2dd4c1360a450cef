#pragma once
#include "xls/BiffRecords.h"

#include <QHash>
#include <QString>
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

    quint32 uniqueCount() const { return quint32(ids_.size()); }
    quint32 totalCount() const { return total_; }

    // Appends SST (with its CONTINUE records) and EXTSST; streamPos is where SST starts
    // in the workbook stream, which EXTSST refers to.
    void writeTo(Buffer &out, quint32 streamPos);

private:
    void append(const QString &s);
    int room() const { return MaxRecordData - int(rec_.size() - recStart_ - 4); }
    void continueRecord();

    struct Mark {
        quint32 pos;     // of the string, from the start of the table
        quint16 offset;  // of the string inside its record, header included
    };

    QHash<QString, quint32> ids_;
    Buffer rec_;
    qsizetype recStart_ = 0;
    quint32 total_ = 0;
    std::vector<Mark> marks_;  // every eighth string, for EXTSST
};

} // namespace zel::biff
