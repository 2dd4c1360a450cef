#include "app/Windows.h"

#include "app/MainU.h"
#include "reports/ReportBalanceU.h"

namespace zel {

void registerWindows()
{
    TMainForm::registerWindow(QStringLiteral("รายงานยอดคงเหลือสินค้า"),
                              [](QWidget *parent) -> QDialog * { return new TReportBalanceForm(parent); });
}

} // namespace zel
