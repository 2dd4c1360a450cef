/*
 * Expands the command table once with a registering macro, so that each entry's window class
 * becomes a factory making a new window for the given parent.
 */
#include "app/Windows.h"

#include "app/Commands.h"
#include "app/MainU.h"
#include "invoice_upload/LomarSOu.h"
#include "purchase_orders/POU.h"
#include "reports/DepositU.h"
#include "reports/GrNoIrU.h"
#include "reports/ReportBalanceU.h"

namespace zel {

void registerWindows()
{
#define ZEL_REGISTER_WINDOW(command, caption, objectName, place, window) \
    TMainForm::registerWindow(Command::command, [](QWidget *p) -> QDialog * { return new window(p); });
    ZEL_COMMANDS(ZEL_REGISTER_WINDOW)
#undef ZEL_REGISTER_WINDOW
}

}  // namespace zel
