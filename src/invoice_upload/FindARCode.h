#pragma once
#include "data/DbConnection.h"
#include "data/ResultTable.h"

namespace zel {

// The ERP accounts of the construction customer Lomar, highest row order first.
class FindARCode {
public:
    ResultTable QryARCode(DbConnection &erp) const;
    // Code of the given row of the list; empty when there is no such row.
    static QString codeAt(const ResultTable &list, int row);
};

}  // namespace zel
