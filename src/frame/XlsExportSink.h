#pragma once
#include "frame/ExportSink.h"
#include "xls/XlsWriter.h"

namespace zel {

// The .xls file as an export sink: one sheet, the captions as its header row, a group
// row as one cell "caption: value", the footer in bold below the rows.
class XlsExportSink : public ExportSink {
public:
    explicit XlsExportSink(const QString &path, const QString &sheetName = QStringLiteral("Sheet1"));

    void columns(const QList<ExportField> &fields) override;
    void groupRow(int level, const QString &caption, const ExportRow &sample) override;
    void row(const ExportRow &row) override;
    void footer(const QList<QVariant> &totals) override;
    void finish() override;  // throws zel::Error when the file cannot be written

private:
    XlsWriter writer_;
    QString sheet_;
    QList<XlsColumn> sheetColumns_;
    QList<QVariant> cells_;
};

} // namespace zel
