#pragma once
#include "data/DbQuery.h"

namespace zel {

// The ERP accounts of the construction customer Lomar, highest row order first.
class FindARCode {
public:
    FindARCode();

    DbQuery QryARCode;

    void open(DbConnection &erp);
    // Code of the given row of the list; empty when there is no such row.
    QString codeAt(int row) const;
};

} // namespace zel
