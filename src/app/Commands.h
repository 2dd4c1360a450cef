#pragma once

namespace zel {

// The main window's commands, one row each: the command, its caption, its object name, where
// it sits in the ribbon (a large Button of its own, or an entry of the ReportsMenu), and the
// window class it opens. Rows keep the ribbon's order. A new window is one row here and its
// header among the includes of Windows.cpp.
#define ZEL_COMMANDS(ROW)                                                              \
    ROW(Lomar, "Lomar", "BtnLomar", Button, TLomarSOForm)                              \
    ROW(Kerrow, "Kerrow คอนกรีต", "BtnKerrow", Button, TPOForm)                         \
    ROW(Deposit, "รายงานยอดคงเหลือใบรับมัดจำ", "ActDeposit", ReportsMenu, TDepositForm)   \
    ROW(GrNoIr, "รายงานรับสินค้าแล้วแต่ยังตั้งหนี้ไม่ครบ", "ActGrNoIr", ReportsMenu, TGrNoIrForm) \
    ROW(ReportBalance, "รายงานยอดคงเหลือสินค้า", "ActReportBalance", ReportsMenu, TReportBalanceForm)

#define ZEL_COMMAND_ENUMERATOR(command, caption, objectName, place, window) command,
enum class Command { ZEL_COMMANDS(ZEL_COMMAND_ENUMERATOR) };
#undef ZEL_COMMAND_ENUMERATOR

#define ZEL_COMMAND_VALUE(command, caption, objectName, place, window) Command::command,
inline constexpr Command kAllCommands[] = {ZEL_COMMANDS(ZEL_COMMAND_VALUE)};
#undef ZEL_COMMAND_VALUE

enum class RibbonPlace {
    Button,
    ReportsMenu
};

// A row of the table as the ribbon reads it; caption in UTF-8.
struct CommandRow {
    Command command;
    const char *caption;
    const char *objectName;
    RibbonPlace place;
};

#define ZEL_COMMAND_ROW(command, caption, objectName, place, window) \
    CommandRow{Command::command, caption, objectName, RibbonPlace::place},
inline constexpr CommandRow kCommandRows[] = {ZEL_COMMANDS(ZEL_COMMAND_ROW)};
#undef ZEL_COMMAND_ROW

}  // namespace zel
