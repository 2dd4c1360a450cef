#pragma once
class QDateEdit;
class QCalendarWidget;

namespace zel {

// Qt's own texts in the program's dialogs (message box buttons, the save dialog, its
// overwrite question) in Thai, from the translation built into the program. Call once
// after the application object exists; false when the translation could not be loaded.
bool installThaiTexts();

// Thai month and day names in a date box's calendar, its year in the era of the
// program's date style (dateStyle()); the box keeps its own display format.
void useThaiCalendar(QDateEdit *box);
void useThaiCalendar(QCalendarWidget *calendar);

}  // namespace zel
