#include "app/Windows.h"

#include "app/MainU.h"
#include "reports/ReportBalanceU.h"

namespace zel {

void registerWindows()
{
    TMainForm::registerWindow(Command::ReportBalance, [](QWidget *p) -> QDialog * { return new TReportBalanceForm(p); });
}

} // namespace zel
