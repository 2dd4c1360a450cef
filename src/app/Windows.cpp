#include "app/Windows.h"

#include "app/MainU.h"
#include "invoice_upload/LomarSOu.h"
#include "reports/ReportBalanceU.h"

namespace zel {

void registerWindows()
{
    TMainForm::registerWindow(Command::Lomar, [](QWidget *p) -> QDialog * { return new TLomarSOForm(p); });
    TMainForm::registerWindow(Command::ReportBalance, [](QWidget *p) -> QDialog * { return new TReportBalanceForm(p); });
}

} // namespace zel
