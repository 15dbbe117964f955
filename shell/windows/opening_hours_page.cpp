/*
 * Shows a week of opening hours as a check box and one text field a day, and writes what the user
 * changes into hours_. The constructor builds the controls and has ShowHours fill them; after that
 * a toggle or a finished edit goes the other way, a day's text through TakeDay. Changed is emitted
 * only once hours_ holds a value that differs from its previous one.
 */
#include "shell/windows/opening_hours_page.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Index 0 is Monday. The literal for Saturday is split because a hex escape takes in every hex
// digit after it: unsplit, the b, a and d of "bado" would be read as part of \xA1.
constexpr const char* DayNames[OpeningHours::DaysInWeek] = {"Lunes",
                                                            "Martes",
                                                            "Mi\xC3\xA9rcoles",
                                                            "Jueves",
                                                            "Viernes",
                                                            "S\xC3\xA1"
                                                            "bado",
                                                            "Domingo"};

QString DayName(int day) { return QString::fromUtf8(DayNames[day]); }

// The places: the check box on top, then a row a day.
constexpr int FirstRowY = 23;
// Rows are 15 pixels high with a gap of one: day 6 starts at 23 + 6 * 16 = 119.
constexpr int RowStep = 16;

}  // namespace

OpeningHoursPage::OpeningHoursPage(OpeningHours& hours, QWidget* parent) : QWidget(parent), hours_(hours) {
  followBox_ = new QCheckBox(QStringLiteral("Seguir el horario de la tienda"), this);
  followBox_->setObjectName(QStringLiteral("FollowHoursBox"));
  followBox_->setGeometry(8, 4, 313, 17);
  connect(followBox_, &QCheckBox::toggled, this, [this](bool on) {
    // ShowHours also fires this signal when it changes the tick; the values are equal then, so
    // filling the page does not count as a change.
    if (hours_.Follow == on) return;
    hours_.Follow = on;
    emit Changed();
  });
  QFont bold = font();
  bold.setBold(true);
  for (int day = 0; day < OpeningHours::DaysInWeek; ++day) {
    auto* label = new QLabel(DayName(day), this);
    label->setObjectName(QStringLiteral("DayLabel%1").arg(day + 1));
    label->setGeometry(8, FirstRowY + day * RowStep, 68, RowStep - 1);
    label->setFont(bold);
    auto* field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("DayHours%1").arg(day + 1));
    field->setGeometry(80, FirstRowY + day * RowStep, 233, RowStep - 1);
    field->setMaxLength(200);
    field->setAccessibleName(QStringLiteral("Horario del ") + DayName(day).toLower());
    field->setAccessibleDescription(
        QStringLiteral("Tramos como 10:00-14:00,17:00-20:30; vac\u00EDo si ese d\u00EDa se cierra"));
    label->setBuddy(field);
    // The day is captured by value, as the loop variable is gone when the signal comes.
    connect(field, &QLineEdit::editingFinished, this, [this, day] { TakeDay(day); });
    dayLabels_[static_cast<std::size_t>(day)] = label;
    dayFields_[static_cast<std::size_t>(day)] = field;
  }
  ShowHours();
}

// setText does not emit editingFinished, so filling the fields does not run TakeDay.
void OpeningHoursPage::ShowHours() {
  followBox_->setChecked(hours_.Follow);
  for (int day = 0; day < OpeningHours::DaysInWeek; ++day)
    DayField(day)->setText(
        QString::fromStdString(FormatDayRanges(hours_.Days[static_cast<std::size_t>(day)])));
}

void OpeningHoursPage::TakeDay(int day) {
  // The box below takes the focus from the field, which can emit editingFinished again while
  // exec() runs; this stops a second box.
  if (refusing_) return;
  QLineEdit* field = DayField(day);
  const QString typed = field->text();
  // Blanks around and between the ranges are no part of them.
  const QString text = typed.simplified().remove(QLatin1Char(' '));
  auto& ranges = hours_.Days[static_cast<std::size_t>(day)];
  const auto read = ParseDayRanges(text.toStdString());
  if (!read) {
    // The day keeps its ranges; the field shows them again before the box,
    // whose opening takes the keyboard from it.
    field->setText(QString::fromStdString(FormatDayRanges(ranges)));
    refusing_ = true;
    // Both texts go into one arg() call, so a "%1" that the user typed is not itself replaced.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tandemia"),
                    QStringLiteral("El horario del %1 no se entiende: \u00AB%2\u00BB.\n\n"
                                   "Escriba cada tramo como HH:MM-HH:MM, acabando despu\u00E9s de empezar, y "
                                   "separe los tramos con comas: por ejemplo 10:00-14:00,17:00-20:30. Un "
                                   "horario que pasa de medianoche se escribe en dos d\u00EDas: 22:00-24:00 "
                                   "y, al d\u00EDa siguiente, 00:00-02:00. D\u00E9jelo vac\u00EDo si ese "
                                   "d\u00EDa se cierra.\n\nEl %1 sigue con el horario que ten\u00EDa.")
                        .arg(DayName(day).toLower(), typed),
                    QMessageBox::NoButton, window());
    // Typed text such as "<b>" is shown as it stands, not read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::WindowModal);
    QPushButton* ok = box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    refusing_ = false;
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    return;
  }
  // An accepted text is rewritten in the standard form even when the ranges are the same.
  field->setText(QString::fromStdString(FormatDayRanges(*read)));
  if (*read == ranges) return;
  ranges = *read;
  emit Changed();
}
