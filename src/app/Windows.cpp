#include "app/Windows.h"

#include "app/MainU.h"
#include "invoice_upload/LomarSOu.h"
#include "purchase_orders/POU.h"
#include "reports/DepositU.h"
#include "reports/GrNoIrU.h"
#include "reports/ReportBalanceU.h"

namespace zel {

void registerWindows()
{
    TMainForm::registerWindow(Command::Lomar, [](QWidget *p) -> QDialog * { return new TLomarSOForm(p); });
    TMainForm::registerWindow(Command::Kerrow, [](QWidget *p) -> QDialog * { return new TPOForm(p); });
    TMainForm::registerWindow(Command::Deposit, [](QWidget *p) -> QDialog * { return new TDepositForm(p); });
    TMainForm::registerWindow(Command::GrNoIr, [](QWidget *p) -> QDialog * { return new TGrNoIrForm(p); });
    TMainForm::registerWindow(Command::ReportBalance, [](QWidget *p) -> QDialog * { return new TReportBalanceForm(p); });
}

} // namespace zel
